#pragma once
// A loading screen: a logo centred in the component's area and a one-line status text along its
// bottom quarter, showing either a fixed message or, continuously, the newest log line.
// Built and drawn on the draw thread.

#include "TGuiComponent.h"
#include "Tlabel.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

class TTerminalLoader : public TGuiComponent
{
public:
    enum ELoaderInfoLabelBehavior
    {
        FIXED = 0,         // the status line keeps the text set with SetDisplayMessage
        TAKE_LAST_LOG = 1, // the status line shows the newest log line
    };

    // Takes the logo "Loading.png" from the shared texture cache and opens the status font
    // "AppFont.ttf" of the image folder at 34 points for the status line.
    TTerminalLoader(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& name);
    // Closes the status font (the logo stays the cache's).
    ~TTerminalLoader() override;

    void SetDisplayMessage(const std::string& message);
    void SetBehavior(ELoaderInfoLabelBehavior mode) { mBehaviorMode = mode; }
    ELoaderInfoLabelBehavior GetBehavior() const { return mBehaviorMode; }
    Tlabel* StatusLabel() const { return mStatusLabel; }

    // In TAKE_LAST_LOG mode the status text becomes the newest log line; nothing else runs here.
    void drawLogic() override;
    // The logo at its own size, centred, then the status line.
    void draw() override;

private:
    SDL_Texture* mLogoTexture = nullptr;
    TTF_Font* mpFont = nullptr;
    Tlabel* mStatusLabel = nullptr;
    ELoaderInfoLabelBehavior mBehaviorMode = FIXED;
};
