#pragma once
// GL functions beyond GL 1.1, looked up by name.

#include <SDL.h>

namespace kivra_sdl2
{

// Points `function` at the GL function of that name, null where the driver has none (a GL context must
// be current; GLX gives the same functions to every context).
template <typename Function> void LookUpGl(Function* function, const char* name)
{
    *function = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
}

} // namespace kivra_sdl2
