// The jackpot-win clip and captions of a layout; see TJackpotWinClip.h.
#include "TJackpotWinClip.h"

#include "TVideoControl2.h"
#include "Tlabel.h"

void TJackpotWinClip::Rewind()
{
    if (!video)
        return;
    video->Hide();
    video->FreeVideo(true);
    video->LoadVideo(path, true, 30, false);
    video->LoopVideo();
}

bool TJackpotWinClip::MayEnd() const
{
    if (!video || video->IsPlaying())
        return true;
    // A clip that is not playing lets the win end only if a caption is already on screen. While a
    // loaded clip can still play the answer is false, so the win waits for it to start.
    const bool presented = (caption && caption->isVisible()) || (amount && amount->isVisible());
    return presented && (!video->IsLoaded() || video->CannotPlay());
}

void TJackpotWinClip::End()
{
    if (amount)
    {
        // Emptied before hiding, so the next win does not open with this amount.
        amount->SetText("");
        amount->updateCachedTextures();
        amount->Hide();
    }
    if (caption)
        caption->Hide();
    Rewind();
}

void TJackpotWinClip::HideCaptions(SDL_Color shadow)
{
    for (Tlabel* label : {caption, amount})
        if (label)
        {
            label->SetShadow(true, 5, shadow);
            label->Hide();
        }
}
