/*
 * Gives the screen module one function per edition flavour that makes that edition's panel when it
 * is called; no panel is created here. The functions capture nothing, and the caller gets a new
 * panel whose screen is built only by its own load.
 */
#include "Layouts.h"

#include "TApplication.h"
#include "TBillboardPanelDRENT2.h"
#include "TBillboardPanelQUORVEL.h"
#include "TBillboardPanelVULDEK.h"
#include "TScreenBillboard.h"

void RegisterLayouts()
{
    TScreenBillboard::SetLayoutFactory(
        kivra_sdl2::QUORVEL_FLAVOUR,
        [](SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& name) -> TGuiComponent* {
            return new TBillboardPanelQUORVEL(renderer, x, y, w, h, name);
        });
    // The artwork of VULDEK, TAVRUNE and MIRVANO is keyed on a colour.
    const TScreenBillboard::LayoutDrawing keyed{true};
    TScreenBillboard::SetLayoutFactory(
        kivra_sdl2::VULDEK_FLAVOUR,
        [](SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& name) -> TGuiComponent* {
            return new TBillboardPanelVULDEK(renderer, x, y, w, h, name);
        },
        keyed);
    // Three flavours share one panel class, so the keyed flag is worked out for each: false for
    // DRENT2, true for TAVRUNE and MIRVANO.
    for (kivra_sdl2::TFlavour flavour :
         {kivra_sdl2::DRENT2_FLAVOUR, kivra_sdl2::TAVRUNE_FLAVOUR, kivra_sdl2::MIRVANO_FLAVOUR})
        TScreenBillboard::SetLayoutFactory(
            flavour,
            [](SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& name) -> TGuiComponent* {
                return new TBillboardPanelDRENT2(renderer, x, y, w, h, name);
            },
            TScreenBillboard::LayoutDrawing{flavour != kivra_sdl2::DRENT2_FLAVOUR});
}
