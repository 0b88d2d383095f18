#include "TTextureStorage.h"

#include "TDrawBatches.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kivra_sdl2
{

namespace
{
// The formats SDL's GL renderer uploads as BGRA words (the ones it draws from a stand-in texture of ARGB8888
// included).
bool UploadsBgraWords(Uint32 format)
{
    return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888 ||
           format == SDL_PIXELFORMAT_RGBA8888 || format == SDL_PIXELFORMAT_BGRA8888;
}

// Whether SDL made the texture from the surface's own pixels, as they are: a surface of the texture's
// format and size, whose pixels lie in memory, without a colour key (which SDL turns into transparency).
bool UploadedAsItIs(const SDL_Surface* surface, Uint32 format, int w, int h)
{
    return surface->format && surface->format->format == format && surface->w == w && surface->h == h &&
           !SDL_MUSTLOCK(surface) && surface->pixels && surface->pitch % 4 == 0 &&
           !SDL_HasColorKey(const_cast<SDL_Surface*>(surface)) &&
           (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888);
}

// Whether the texture holds the surface's R, G, B, A bytes as they are (SDL uploads such a surface
// unchanged into a texture of its format): they can be turned into B, G, R, A words on the processor.
bool HoldsBytesOf(const SDL_Surface* surface, Uint32 format, int w, int h)
{
    return format == SDL_PIXELFORMAT_ABGR8888 && surface->format && surface->format->format == format &&
           surface->w == w && surface->h == h && !SDL_MUSTLOCK(surface) && surface->pixels &&
           !SDL_HasColorKey(const_cast<SDL_Surface*>(surface));
}

// The texture's storage, bound, made again in B, G, R, A order from the surface's R, G, B, A bytes, a
// band of rows at a time (no copy of the whole picture is made).
void UploadSwapped(const SDL_Surface* surface, int w, int h)
{
    const int kBandRows = 64;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    std::vector<uint32_t> band(static_cast<size_t>(w) * kBandRows);
    for (int top = 0; top < h; top += kBandRows)
    {
        const int rows = std::min(kBandRows, h - top);
        for (int y = 0; y < rows; ++y)
        {
            const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const Uint8*>(surface->pixels) +
                                                                 static_cast<size_t>(top + y) * surface->pitch);
            uint32_t* to = band.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < w; ++x)
            {
                const uint32_t p = from[x];
                to[x] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
            }
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, w, rows, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, band.data());
    }
}

// GL's pixel store, set for rows of whole pixels one after the other, and put back as SDL left it.
class PlainRows
{
public:
    PlainRows()
    {
        for (size_t i = 0; i < kCount; ++i)
        {
            glGetIntegerv(kNames[i], &mSaved[i]);
            glPixelStorei(kNames[i], kPlain[i]);
        }
    }
    ~PlainRows()
    {
        for (size_t i = 0; i < kCount; ++i)
            glPixelStorei(kNames[i], mSaved[i]);
    }
    PlainRows(const PlainRows&) = delete;
    PlainRows& operator=(const PlainRows&) = delete;

private:
    static constexpr size_t kCount = 6;
    static constexpr GLenum kNames[kCount] = {GL_UNPACK_ROW_LENGTH,  GL_UNPACK_ALIGNMENT, GL_UNPACK_SKIP_ROWS,
                                              GL_UNPACK_SKIP_PIXELS, GL_PACK_ROW_LENGTH,  GL_PACK_ALIGNMENT};
    static constexpr GLint kPlain[kCount] = {0, 4, 0, 0, 0, 4};
    GLint mSaved[kCount] = {};
};
} // namespace

void TTextureStorage::LikeWindow(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Surface* from)
{
    Uint32 format = 0;
    int w = 0, h = 0;
    if (!texture || SDL_QueryTexture(texture, &format, nullptr, &w, &h) != 0 || w <= 0 || h <= 0 ||
        !(UploadsBgraWords(format) || (from && format == SDL_PIXELFORMAT_ABGR8888)))
        return;
    // Binding the texture makes its renderer's context current; SDL binds again when it draws.
    if (SDL_GL_BindTexture(texture, nullptr, nullptr) != 0)
        return;
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    if (name != 0 && TDrawBatches::OnLlvmpipe(renderer))
    {
        PlainRows rows;
        std::vector<uint32_t> held;
        const void* pixels = nullptr;
        if (from && HoldsBytesOf(from, format, w, h))
        {
            UploadSwapped(from, w, h);
            SDL_GL_UnbindTexture(texture);
            return;
        }
        if (from && UploadedAsItIs(from, format, w, h))
        {
            glPixelStorei(GL_UNPACK_ROW_LENGTH, from->pitch / 4);
            pixels = from->pixels;
        }
        else if (from)
        {
            held.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
            glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, held.data());
            pixels = held.data();
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    }
    SDL_GL_UnbindTexture(texture);
}

bool TTextureStorage::IsLikeWindow(SDL_Texture* texture)
{
    if (SDL_GL_BindTexture(texture, nullptr, nullptr) != 0)
        return false;
    GLint internal = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    SDL_GL_UnbindTexture(texture);
    return internal == GL_RGBA;
}

} // namespace kivra_sdl2
