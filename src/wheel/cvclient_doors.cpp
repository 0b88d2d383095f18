// Door actions: raised as named actions of the application, after the game-state lock is given back.

#include "TGameStatus.h"

#include "TApplication.h"

namespace cvclientdrv
{

void RaiseDoorActions(uint8_t before, uint8_t after)
{
    kivra_sdl2::TApplication* app = kivra_sdl2::pApp;
    if (!app)
        return;
    for (const char* name : DoorActions(before, after))
        app->GenerateAction(name, nullptr, kivra_sdl2::ACTION_ANY);
}

} // namespace cvclientdrv
