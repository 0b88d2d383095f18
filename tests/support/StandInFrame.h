#pragma once
// What a frame of the GUI module does for the framework, without drawing anything: under the draw
// lock it runs the deferred draw calls, draw actions and draw tasks while the application runs, and
// clears the main loop's logic flag. 1 once the application terminates, else 0.

#include <SDL.h>

#include "TApplication.h"

inline int StandInFrame(kivra_sdl2::TApplication& app)
{
    app.lockDrawMutex();
    if (app.status() == kivra_sdl2::TApplication::APP_TERMINATE)
    {
        app.unlockDrawMutex();
        return 1;
    }
    if (app.status() == kivra_sdl2::TApplication::APP_RUNNING)
    {
        app.ExecuteDeferredDrawMethods(nullptr);
        app.ExecuteActions(kivra_sdl2::ACTION_DRAW);
        app.ProcessTasks(kivra_sdl2::TASK_DRAW);
    }
    app.SetComponentLogicCalled(false);
    app.unlockDrawMutex();
    SDL_Delay(1);
    return 0;
}
