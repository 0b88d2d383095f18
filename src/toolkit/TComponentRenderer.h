#pragma once
// The renderer that components and fonts draw with, and the transparent layers that fonts draw
// their text into. The toolkit lies below the framework, so it asks through this seam: the
// framework's GUI module connects itself when it is made and when a renderer is set for the
// components; until then there is neither a renderer nor a layer.

#include <SDL.h>

namespace kivra_sdl2
{

class TComponentRenderer
{
public:
    // The renderer to draw with now (may be null).
    using RendererSource = SDL_Renderer* (*)();
    // A transparent render-target layer of width x height, alpha blended, owned by the caller, that
    // takes the clear colour where the edition keys its artwork on a colour; null when none is made.
    using LayerMaker = SDL_Texture* (*)(int width, int height, SDL_Color clear);

    static void Connect(RendererSource renderer, LayerMaker layer);
    static SDL_Renderer* Renderer();
    static SDL_Texture* CreateLayer(int width, int height, SDL_Color clear);
};

} // namespace kivra_sdl2
