#pragma once
// The artwork that every build generates into the build folder (tools/artwork): the "billboard" set
// as the image folder's tree and the "tests" set under "TESTS/".

#include <SDL.h>

#include <set>
#include <string>

inline std::string GeneratedArtwork(const std::string& relative = std::string())
{
    return std::string(KIVRA_BINARY_DIR) + "/artwork/" + relative;
}

// The colour of number n (37: the double zero) in the generated artwork.
inline SDL_Color NumberColour(int n)
{
    static const std::set<int> red = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
    const bool zero = n == 0 || n == 37;
    return SDL_Color{static_cast<Uint8>(red.count(n) ? 200 : 0), static_cast<Uint8>(zero ? 160 : 0),
                     static_cast<Uint8>(40 + 5 * n), 255};
}

// The number whose picture in the generated artwork has this colour (within a small tolerance), -1 for
// any other colour.
inline int NumberOfColour(int r, int g, int b)
{
    const int n = (b - 40 + 2) / 5;
    if (n < 0 || n > 37)
        return -1;
    const SDL_Color expected = NumberColour(n);
    const auto near = [](int a, int e) { return a - e <= 6 && e - a <= 6; };
    return near(r, expected.r) && near(g, expected.g) && near(b, expected.b) ? n : -1;
}
