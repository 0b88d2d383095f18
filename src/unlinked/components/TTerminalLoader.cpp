/*
 * Shows a logo and a line of status text while something loads. The constructor loads the texture
 * and font once and gives the text to a child label; SetDisplayMessage fills that label, and so
 * does drawLogic while the log mode is on. Drawing places the loader relative to its parent,
 * paints the logo and leaves the children to the base class.
 */
#include "TTerminalLoader.h"

#include "MyUtilsImages.h"
#include "TLogManager.h"

namespace
{
const int kStatusFontSize = 34;
const SDL_Color kStatusColor{255, 255, 255, 255};
} // namespace

TTerminalLoader::TTerminalLoader(SDL_Renderer* renderer, int x, int y, int w, int h, const std::string& name)
    : TGuiComponent(renderer, x, y, w, h, name)
{
    mLogoTexture = MyUtils::GetTexture(GetRenderer(), "Loading.png");
    mpFont = TTF_OpenFont((MyUtils::ImageDir() + "/AppFont.ttf").c_str(), kStatusFontSize);
    // Top and height use the same h / 4, so the label ends exactly at the bottom edge: h = 1080
    // gives y = 810 and height 270.
    mStatusLabel = new Tlabel(renderer, 0, h - h / 4, w, h / 4, "", mpFont, kStatusColor, "statusLabelXOTHLoader");
    AddComponent(mStatusLabel);
    mStatusLabel->SetAlignment(CENTER_CENTER);
}

TTerminalLoader::~TTerminalLoader()
{
    // The label keeps the font pointer but never uses it again once the loader goes.
    if (mpFont)
        TTF_CloseFont(mpFont);
    mpFont = nullptr;
}

void TTerminalLoader::SetDisplayMessage(const std::string& message)
{
    mStatusLabel->SetText(message);
}

void TTerminalLoader::drawLogic()
{
    if (mBehaviorMode == TAKE_LAST_LOG)
        mStatusLabel->SetText(kivra_sdl2::logman::GetLastLog());
}

void TTerminalLoader::draw()
{
    // Computed anew from the original offset on each draw, so a moving parent carries the loader
    // along without the shifts adding up.
    if (mpParent)
    {
        mDestRect.x = mOrigPosX + mpParent->getX();
        mDestRect.y = mOrigPosY + mpParent->getY();
    }
    if (mLogoTexture)
    {
        int lw = 0, lh = 0;
        SDL_QueryTexture(mLogoTexture, nullptr, nullptr, &lw, &lh);
        // Centred in the loader's own area, wherever the loader stands.
        const SDL_Rect logo{mDestRect.x + (mDestRect.w - lw) / 2, mDestRect.y + (mDestRect.h - lh) / 2, lw, lh};
        // The texture is shared through the cache, so the alpha is set before each copy and not
        // once at construction.
        SDL_SetTextureAlphaMod(mLogoTexture, static_cast<Uint8>(mAlpha & 0xFF));
        SDL_RenderCopy(GetRenderer(), mLogoTexture, nullptr, &logo);
    }
    TGuiComponent::draw();
}
