#pragma once
// The jackpot-win presentation of a layout: the full-screen clip (made by the panel's
// CreateJackpotClip) and the two captions over it, "JACKPOT WON" and the amount, which the layout
// places and fonts itself. All three are children of the layout's panel; the group only points at
// them. The layout hands the group to its panel through CreateJackpotClip, whose FollowJackpotWin
// shows and ends the win; a layout without the group shows no win clip.

#include <SDL.h>

#include <string>

class Tlabel;
class TVideoControl2;

struct TJackpotWinClip
{
    TVideoControl2* video = nullptr;
    Tlabel* caption = nullptr;
    Tlabel* amount = nullptr;
    // The clip loaded for the next win.
    std::string path;

    // The clip hidden and loaded afresh (from path) for the next win.
    void Rewind();
    // Whether a win on show may end now that it is no longer reported: once its clip plays, or at
    // once when the clip is missing or cannot play (else the captions would stay for good).
    bool MayEnd() const;
    // The captions emptied and hidden, the clip rewound.
    void End();
    // The captions there are: hidden, with a 5-pixel shadow in the colour.
    void HideCaptions(SDL_Color shadow);
};
