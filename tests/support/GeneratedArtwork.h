#pragma once
// The artwork that every build generates into the build folder (tools/artwork): the "billboard" set
// as the image folder's tree and the "tests" set under "TESTS/".

#include <string>

inline std::string GeneratedArtwork(const std::string& relative = std::string())
{
    return std::string(KIVRA_BINARY_DIR) + "/artwork/" + relative;
}
