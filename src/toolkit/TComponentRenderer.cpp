#include "TComponentRenderer.h"

#include <atomic>

namespace kivra_sdl2
{

namespace
{
std::atomic<TComponentRenderer::RendererSource> gRendererSource{nullptr};
std::atomic<TComponentRenderer::LayerMaker> gLayerMaker{nullptr};
} // namespace

void TComponentRenderer::Connect(RendererSource renderer, LayerMaker layer)
{
    gRendererSource = renderer;
    gLayerMaker = layer;
}

SDL_Renderer* TComponentRenderer::Renderer()
{
    const RendererSource source = gRendererSource.load();
    return source ? source() : nullptr;
}

SDL_Texture* TComponentRenderer::CreateLayer(int width, int height, SDL_Color clear)
{
    const LayerMaker maker = gLayerMaker.load();
    return maker ? maker(width, height, clear) : nullptr;
}

} // namespace kivra_sdl2
