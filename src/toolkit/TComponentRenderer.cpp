/*
 * Passes requests for the renderer, for layers and for drawing into textures on to the three
 * functions that Connect installs, and falls back to null or to drawing at once.
 */
#include "TComponentRenderer.h"

#include <atomic>

namespace kivra_sdl2
{

namespace
{
std::atomic<TComponentRenderer::RendererSource> gRendererSource{nullptr};
std::atomic<TComponentRenderer::LayerMaker> gLayerMaker{nullptr};
std::atomic<TComponentRenderer::LaterDrawing> gLaterDrawing{nullptr};
} // namespace

void TComponentRenderer::Connect(RendererSource renderer, LayerMaker layer, LaterDrawing later)
{
    gRendererSource = renderer;
    gLayerMaker = layer;
    gLaterDrawing = later;
}

SDL_Renderer* TComponentRenderer::Renderer()
{
    // Read once into a local, so that the test and the call use the same function even if Connect
    // runs in between.
    const RendererSource source = gRendererSource.load();
    return source ? source() : nullptr;
}

SDL_Texture* TComponentRenderer::CreateLayer(int width, int height, SDL_Color clear)
{
    const LayerMaker maker = gLayerMaker.load();
    return maker ? maker(width, height, clear) : nullptr;
}

void TComponentRenderer::DrawLater(SDL_Renderer* renderer, SDL_Texture* texture, std::function<void()> draw)
{
    if (!texture || !draw)
        return;
    // The drawing may run after this call has returned, so whatever it captures has to live until
    // then.
    if (const LaterDrawing later = gLaterDrawing.load())
        later(renderer, texture, std::move(draw));
    else
        draw();
}

} // namespace kivra_sdl2
