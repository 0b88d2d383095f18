// Image helpers of the GUI module: layers, copies of parts of a texture, frames of an image strip.

#include "TAppGuiModule.h"

#include "TRenderTargetGuard.h"

#include <atomic>

namespace kivra_sdl2
{

namespace
{
// Atomic, so the flag can be set on another thread than the one that creates layers. A change
// reaches only layers created afterwards; existing ones keep the colour they were cleared to.
std::atomic<bool> gKeyedLayers{false};
} // namespace

void TAppGuiModule::SetKeyedLayers(bool keyed)
{
    gKeyedLayers = keyed;
}

bool TAppGuiModule::KeyedLayers()
{
    return gKeyedLayers.load();
}

SDL_Texture* TAppGuiModule::CreateLayer(SDL_Texture*, int width, int height, int, int tR, int tG, int tB, int)
{
    SDL_Renderer* renderer = mpGUIRendererStatic;
    SDL_Texture* layer =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!layer)
        return nullptr;
    SDL_SetTextureBlendMode(layer, SDL_BLENDMODE_NONE);

    Uint8 r, g, b, a;
    // The draw colour is renderer state that outlives this call, so it is saved here and put back
    // after the clear; otherwise the next drawing would inherit the layer's colour at alpha 0.
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    {
        TRenderTargetGuard onLayer(renderer, layer);
        if (KeyedLayers())
            SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(tR), static_cast<Uint8>(tG), static_cast<Uint8>(tB),
                                   0);
        else
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
    }
    SDL_SetRenderDrawColor(renderer, r, g, b, a);

    SDL_SetTextureBlendMode(layer, SDL_BLENDMODE_BLEND);
    return layer;
}

SDL_Texture* TAppGuiModule::SubImage(SDL_Texture* source, int x, int y, int w, int h)
{
    if (!source)
        return nullptr;
    SDL_Texture* copy = CreateLayer(nullptr, w, h, 0, 0, 0, 0, 16);
    if (!copy)
        return nullptr;
    SDL_Renderer* renderer = mpGUIRendererStatic;
    SDL_BlendMode sourceBlend = SDL_BLENDMODE_NONE;
    SDL_GetTextureBlendMode(source, &sourceBlend);

    // The mode belongs to the caller's texture, hence the restore after the copy. With blending
    // on, half-transparent pixels would be mixed with the cleared layer instead of being carried
    // over.
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE); // copy the pixels as they are
    TRenderTargetGuard onCopy(renderer, copy);
    const SDL_Rect from{x, y, w, h};
    SDL_RenderCopy(renderer, source, &from, nullptr);
    SDL_SetTextureBlendMode(source, sourceBlend);
    return copy;
}

bool TAppGuiModule::SlideRect(int sourceW, int sourceH, int SlideWidth, int SlideHeight, int SlideIndex,
                              SDL_Rect* slide)
{
    // Rejecting sizes of zero here also protects the divisions below.
    if (SlideIndex < 0 || SlideWidth <= 0 || SlideHeight <= 0)
        return false;
    const bool horizontal = SlideHeight == sourceH;
    const bool vertical = !horizontal && SlideWidth == sourceW;
    // Whole frames only: a 320x32 strip with 32x32 slides has 320 / 32 = 10 frames, so index 9
    // gives x = 288 and index 10 fails. A 100 pixel wide strip has 3, the rest being ignored. When
    // neither side matches, the count is 0 and every index fails.
    const int count = horizontal ? sourceW / SlideWidth : vertical ? sourceH / SlideHeight : 0;
    if (SlideIndex >= count)
        return false;
    if (slide)
        *slide = horizontal ? SDL_Rect{SlideIndex * SlideWidth, 0, SlideWidth, SlideHeight}
                            : SDL_Rect{0, SlideIndex * SlideHeight, SlideWidth, SlideHeight};
    return true;
}

SDL_Texture* TAppGuiModule::GetSlideFromImage(SDL_Texture* pSourceImage, int SlideWidth, int SlideHeight,
                                              int SlideIndex)
{
    if (!pSourceImage)
        return nullptr;
    // Should the query fail, both sizes stay 0, no orientation matches and SlideRect refuses.
    int w = 0, h = 0;
    SDL_QueryTexture(pSourceImage, nullptr, nullptr, &w, &h);
    SDL_Rect slide;
    if (!SlideRect(w, h, SlideWidth, SlideHeight, SlideIndex, &slide))
        return nullptr;
    return SubImage(pSourceImage, slide.x, slide.y, slide.w, slide.h);
}

} // namespace kivra_sdl2
