#include "TTurnedLayer.h"

#include "TDrawProfile.h"
#include "TFrameRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kivra_sdl2
{
namespace
{

// Positions in the layer in 2^-32 texels.
constexpr double kUnit = 4294967296.0;

// The four texels around a sample mixed: across by `across` 256ths of the right ones, then down by
// `down` 256ths of the lower pair, each mix rounded (as TSmoothScale mixes). `upper` and `lower` hold two
// texels each, left first.
inline uint32_t MixFour(const uint32_t* upper, const uint32_t* lower, uint32_t across, uint32_t down)
{
#if defined(__SSE2__)
    // 16 bits a lane: 255 * 256 + 128 fits.
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const auto weights = [](uint32_t weight) {
        return _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - weight)),
                                  _mm_set1_epi16(static_cast<short>(weight)));
    };
    const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower)), zero);
    const __m128i acrossWeights = weights(across);
    const __m128i topProducts = _mm_mullo_epi16(top, acrossWeights);
    const __m128i bottomProducts = _mm_mullo_epi16(bottom, acrossWeights);
    // (The upper pair's mix in the low half, the lower pair's in the high half.)
    const __m128i sums =
        _mm_add_epi16(_mm_unpacklo_epi64(topProducts, bottomProducts), _mm_unpackhi_epi64(topProducts, bottomProducts));
    const __m128i rows = _mm_srli_epi16(_mm_add_epi16(sums, half), 8);
    const __m128i products = _mm_mullo_epi16(rows, weights(down));
    const __m128i mixed = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(products, _mm_srli_si128(products, 8)), half), 8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed)));
#else
    const auto mix = [](uint32_t a, uint32_t b, uint32_t weight) { return (a * (256 - weight) + b * weight + 128) >> 8; };
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const auto channel = [shift](uint32_t texel) { return (texel >> shift) & 0xFFu; };
        const uint32_t top = mix(channel(upper[0]), channel(upper[1]), across);
        const uint32_t bottom = mix(channel(lower[0]), channel(lower[1]), across);
        result |= mix(top, bottom, down) << shift;
    }
    return result;
#endif
}

// The sample at (u, v), in 256ths of texels from the first texel's centre.
// `inside`: every sample of the caller lies between the layer's edge texels.
inline uint32_t Sample(const uint32_t* in, int pitch, int w, int h, int64_t u, int64_t v, bool inside)
{
    const int64_t left = u >> 8, top = v >> 8;
    const uint32_t across = static_cast<uint32_t>(u & 255), down = static_cast<uint32_t>(v & 255);
    if (inside || (left >= 0 && top >= 0 && left + 1 < w && top + 1 < h))
    {
        const uint32_t* upper = in + top * pitch + left;
        const uint32_t* lower = upper + pitch;
        uint64_t upperPair = 0, lowerPair = 0;
        std::memcpy(&upperPair, upper, sizeof upperPair);
        std::memcpy(&lowerPair, lower, sizeof lowerPair);
        // Nothing to mix between transparent texels (the layer's empty places).
        if ((upperPair | lowerPair) == 0)
            return 0;
        return MixFour(upper, lower, across, down);
    }
    // At the layer's edge its edge texels repeat.
    const int64_t x0 = std::clamp<int64_t>(left, 0, w - 1), x1 = std::clamp<int64_t>(left + 1, 0, w - 1);
    const int64_t y0 = std::clamp<int64_t>(top, 0, h - 1), y1 = std::clamp<int64_t>(top + 1, 0, h - 1);
    const uint32_t upper[2] = {in[y0 * pitch + x0], in[y0 * pitch + x1]};
    const uint32_t lower[2] = {in[y1 * pitch + x0], in[y1 * pitch + x1]};
    return MixFour(upper, lower, across, down);
}

} // namespace

void TurnPicture(const uint32_t* in, int inPitch, int w, int h, double degrees, double radius, bool smooth,
                 uint32_t* out, int outPitch, const SDL_Rect& part)
{
    if (w <= 0 || h <= 0 || radius <= 0.0)
        return;
    const double radians = degrees * M_PI / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double middleX = w / 2.0, middleY = h / 2.0;
    // A destination pixel's centre, turned back about the middle, is the point of the layer it shows:
    // (dx, dy) from the middle shows (c dx + s dy, -s dx + c dy) from the middle.
    const int64_t stepU = std::llround(c * kUnit), stepV = std::llround(-s * kUnit);
    const int64_t lowest = std::llround(-0.5 * kUnit);
    const int64_t rightmost = std::llround((w - 0.5) * kUnit), bottommost = std::llround((h - 0.5) * kUnit);
    // A circle that keeps a texel off the layer's edges: each of its pixels mixes four texels of the layer.
    const bool inside = radius + 2.0 < std::min(middleX, middleY);
    for (int y = std::max(0, part.y); y < std::min(h, part.y + part.h); ++y)
    {
        const double dy = y + 0.5 - middleY;
        if (std::abs(dy) >= radius)
            continue;
        const double halfChord = std::sqrt(radius * radius - dy * dy);
        const int first = std::max({0, part.x, static_cast<int>(std::ceil(middleX - halfChord - 0.5))});
        const int end = std::min({w, part.x + part.w, static_cast<int>(std::floor(middleX + halfChord - 0.5)) + 1});
        if (first >= end)
            continue;
        const double dx = first + 0.5 - middleX;
        // From the first texel's centre (-0.5), in 2^-32 texels.
        int64_t u = std::llround((c * dx + s * dy + middleX - 0.5) * kUnit);
        int64_t v = std::llround((-s * dx + c * dy + middleY - 0.5) * kUnit);
        uint32_t* row = out + static_cast<ptrdiff_t>(y - part.y) * outPitch;
        if (!smooth)
        {
            // Each pixel takes the texel its centre lies in.
            const int64_t half = int64_t(1) << 31;
            for (int x = first; x < end; ++x, u += stepU, v += stepV)
            {
                const int64_t left = (u + half) >> 32, top = (v + half) >> 32;
                const bool within = left >= 0 && top >= 0 && left < w && top < h;
                row[x - part.x] = within ? in[top * inPitch + left] : 0u;
            }
            continue;
        }
        if (inside)
        {
            for (int x = first; x < end; ++x, u += stepU, v += stepV)
                row[x - part.x] = Sample(in, inPitch, w, h, u >> 24, v >> 24, true);
            continue;
        }
        for (int x = first; x < end; ++x, u += stepU, v += stepV)
        {
            // A centre outside the turned layer is a pixel the turned copy does not draw.
            if (u < lowest || v < lowest || u > rightmost || v > bottommost)
                row[x - part.x] = 0;
            else
                row[x - part.x] = Sample(in, inPitch, w, h, u >> 24, v >> 24, false);
        }
    }
}

TTurnedLayer::~TTurnedLayer()
{
    Release();
}

void TTurnedLayer::Release()
{
    if (mPicture)
        SDL_DestroyTexture(mPicture);
    mPicture = nullptr;
    mPictureRenderer = nullptr;
    mLayer.clear();
    mW = mH = 0;
    mTurnedOnce = false;
}

bool TTurnedLayer::Take(SDL_Renderer* renderer)
{
    SDL_Texture* layer = renderer ? SDL_GetRenderTarget(renderer) : nullptr;
    int w = 0, h = 0;
    if (!layer || SDL_QueryTexture(layer, nullptr, nullptr, &w, &h) != 0 || w <= 0 || h <= 0)
        return false;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    SDL_ScaleMode scale = SDL_ScaleModeLinear;
    if (SDL_GetTextureScaleMode(layer, &scale) != 0 || SDL_RenderReadPixels(renderer, nullptr, kFormat, pixels.data(), w * 4) != 0)
        return false;
    if (w != mW || h != mH)
    {
        Release();
        mW = w;
        mH = h;
    }
    mLayer.swap(pixels);
    mSmooth = scale != SDL_ScaleModeNearest;
    // The turned pixels that can show lie within the circle of the layer's visible texels, with the
    // reach of the four texels a pixel mixes.
    const TTextureExtent visible = TTextureExtent::OfPixels(mLayer.data(), w * 4, kFormat, w, h);
    const double middleX = w / 2.0, middleY = h / 2.0;
    mRadius = visible.Nothing() ? 0.0 : std::min(visible.radius + 1.5, std::hypot(middleX, middleY));
    const int left = std::max(0, static_cast<int>(std::floor(middleX - mRadius)));
    const int top = std::max(0, static_cast<int>(std::floor(middleY - mRadius)));
    const int right = std::min(w, static_cast<int>(std::ceil(middleX + mRadius)));
    const int bottom = std::min(h, static_cast<int>(std::ceil(middleY + mRadius)));
    const SDL_Rect square{left, top, std::max(0, right - left), std::max(0, bottom - top)};
    if (!SDL_RectEquals(&square, &mSquare) && mPicture)
    {
        SDL_DestroyTexture(mPicture);
        mPicture = nullptr;
    }
    mSquare = square;
    mTurnedOnce = false;
    return true;
}

bool TTurnedLayer::MakePicture(SDL_Renderer* renderer)
{
    if (mPicture)
        SDL_DestroyTexture(mPicture);
    mPicture = SDL_CreateTexture(renderer, kFormat, SDL_TEXTUREACCESS_STREAMING, mSquare.w, mSquare.h);
    mPictureRenderer = mPicture ? renderer : nullptr;
    if (!mPicture)
        return false;
    SDL_SetTextureBlendMode(mPicture, SDL_BLENDMODE_BLEND);
    mTurnedOnce = false;
    return true;
}

bool TTurnedLayer::TurnTo(double degrees)
{
    // Turned straight into the texture's own buffer (an upload through SDL_UpdateTexture would have
    // the frame recorder look at every pixel for where the visible ones lie, which is known here).
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(mPicture, nullptr, &pixels, &pitch) != 0)
        return false;
    for (int y = 0; y < mSquare.h; ++y)
        std::memset(static_cast<char*>(pixels) + static_cast<ptrdiff_t>(y) * pitch, 0, static_cast<size_t>(mSquare.w) * 4);
    TurnPicture(mLayer.data(), mW, mW, mH, degrees, mRadius, mSmooth, static_cast<uint32_t*>(pixels), pitch / 4,
                mSquare);
    SDL_UnlockTexture(mPicture);
    // Nothing shows outside the circle about the square's middle (a pixel's corners a pixel farther
    // than its centre, the square's middle half a pixel from the layer's at most).
    TTextureExtent extent = TTextureExtent::Whole(mSquare.w, mSquare.h);
    extent.radius = std::min(mRadius + 1.5, std::hypot(mSquare.w / 2.0, mSquare.h / 2.0));
    TFrameRecorder::Instance().Holds(mPicture, extent, nullptr);
    mTurnedAt = degrees;
    mTurnedOnce = true;
    return true;
}

bool TTurnedLayer::Draw(SDL_Renderer* renderer, const SDL_Rect& destination, double degrees)
{
    if (mLayer.empty() || !renderer)
        return false;
    if (mSquare.w <= 0 || mSquare.h <= 0)
        return true; // nothing visible to turn
    if ((!mPicture || mPictureRenderer != renderer) && !MakePicture(renderer))
        return false;
    if (!mTurnedOnce || degrees != mTurnedAt)
    {
        TProfiledStep step(renderer, "layer turned on the processor and uploaded", M_PI * mRadius * mRadius);
        if (!TurnTo(degrees))
            return false;
    }
    const SDL_Rect at{destination.x + mSquare.x, destination.y + mSquare.y, mSquare.w, mSquare.h};
    return SDL_RenderCopy(renderer, mPicture, nullptr, &at) == 0;
}

} // namespace kivra_sdl2
