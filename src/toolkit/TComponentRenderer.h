#pragma once
// The renderer that components and fonts draw with, the transparent layers that fonts draw their
// text into, and drawing into a texture that may wait until its pixels are used. The toolkit lies
// below the framework, so it asks through this seam: the framework's GUI module connects itself when
// it is made and when a renderer is set for the components; until then there is neither a renderer
// nor a layer, and drawing into a texture runs at once.

#include <SDL.h>

#include <functional>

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
    // Drawing into `texture` that runs before anything uses the texture's pixels, or never when
    // nothing does (the frame recorder's DrawLater). `draw` sets its target, draws the texture's
    // pixels (all, or those that differ from what the last drawing that ran left) and puts the target
    // it found back.
    using LaterDrawing = void (*)(SDL_Renderer* renderer, SDL_Texture* texture, std::function<void()> draw);

    static void Connect(RendererSource renderer, LayerMaker layer, LaterDrawing later);
    static SDL_Renderer* Renderer();
    static SDL_Texture* CreateLayer(int width, int height, SDL_Color clear);
    // Hands the drawing into the texture to the connected LaterDrawing; without one it runs now.
    static void DrawLater(SDL_Renderer* renderer, SDL_Texture* texture, std::function<void()> draw);
};

} // namespace kivra_sdl2
