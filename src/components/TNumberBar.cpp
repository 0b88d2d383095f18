/*
 * Keeps the latest numbers in a row or column of cells, the newest entering at cell 0, and shows
 * them from one prepared texture. AddNumber moves the contents one cell on, recolours them and
 * calls UpdateGraphics, which renders the filled cells into that texture; draw only copies it. A
 * cell keeps the colour picture that Colour gave it, so the pictures must be set before numbers
 * are added. EnableTagLabel enlarges the texture to make room for a tag next to each cell.
 */
#include "TNumberBar.h"

#include "MyUtilsImages.h"
#include "TGlyphLabel.h"
#include "TRenderTargetGuard.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace
{
enum TNumberColour
{
    COLOUR_NONE = 0,
    COLOUR_GREEN = 1,
    COLOUR_BLACK = 2,
    COLOUR_RED = 3
};

// Clears the renderer's current target to transparent; the draw colour stays.
void ClearToTransparent(SDL_Renderer* renderer)
{
    Uint8 r, g, b, a;
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
}

// Half of the value, rounded down (also below zero).
int HalfDown(int value)
{
    // Plain division cuts towards zero, so -3 / 2 would be -1; here -3 gives -((1 + 3) / 2) = -2.
    return value >= 0 ? value / 2 : -((1 - value) / 2);
}
} // namespace

TNumberBar::TNumberBar(SDL_Renderer* renderer, int x, int y, int w, int h, int Count, int NormalGap, int FirstGap,
                       int NormalBtnW, int NormalBtnH, int FirstBtnW, int FirstBtnH, bool Vertical,
                       std::string XMLFilename, std::string ComponentName)
    : TGuiComponent(renderer, x, y, w, h, std::move(ComponentName)), mVertical(Vertical),
      mNumbersToDraw(std::max(Count, 0)), mNormalGapWidth(NormalGap), mFirstGapWidth(FirstGap), mTargetWidth(w),
      mTargetHeight(h)
{
    mButtons.resize(static_cast<size_t>(mNumbersToDraw));
    for (int i = 0; i < mNumbersToDraw; ++i)
    {
        TButton& cell = mButtons[static_cast<size_t>(i)];
        cell.w = i == 0 ? FirstBtnW : NormalBtnW;
        cell.h = i == 0 ? FirstBtnH : NormalBtnH;
        // The first cell has its own size and gap. With widths 60 and 40 and gaps 10 and 5, the
        // cells start at 0, 60 + 10 = 70 and 70 + 45 = 115.
        const int along = i == 0 ? 0 : (Vertical ? FirstBtnH : FirstBtnW) + FirstGap +
                                           (i - 1) * ((Vertical ? NormalBtnH : NormalBtnW) + NormalGap);
        if (Vertical)
        {
            cell.y = along;
            cell.x = HalfDown(w - cell.w);
        }
        else
        {
            cell.x = along;
            cell.y = HalfDown(h - cell.h);
        }
    }
    // One label writes the numbers of all cells; UpdateGraphics moves it from cell to cell.
    mpLabel = new TGlyphLabel(renderer, 0, 0, NormalBtnW, NormalBtnH, "", MyUtils::ImageDir() + XMLFilename,
                              "TNumberBar::mpLabel");
    mAlpha = 255;
    NewTexture(w, h);
}

TNumberBar::~TNumberBar()
{
    delete mpLabel;
    delete mpTagLabel;
    if (mpTargetTexture)
        SDL_DestroyTexture(mpTargetTexture);
    mpTargetTexture = nullptr;
}

void TNumberBar::NewTexture(int w, int h)
{
    if (mpTargetTexture)
        SDL_DestroyTexture(mpTargetTexture);
    mpTargetTexture = nullptr;
    SDL_Renderer* renderer = GetRenderer();
    // The texture stays null here, and UpdateGraphics and draw then return at once: a bar without
    // a size shows nothing.
    if (!renderer || w <= 0 || h <= 0)
        return;
    mpTargetTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!mpTargetTexture)
        return;
    // A bar shown before its first number shows nothing rather than whatever the new texture holds.
    {
        kivra_sdl2::TRenderTargetGuard onBar(renderer, mpTargetTexture);
        ClearToTransparent(renderer);
    }
    SDL_SetTextureBlendMode(mpTargetTexture, SDL_BLENDMODE_BLEND);
}

void TNumberBar::EnableTagLabel(std::string XMLFilename, TBarAlignment align)
{
    if (mButtons.empty())
        return;
    mTagAlign = align;
    delete mpTagLabel;
    mpTagLabel = new TGlyphLabel(GetRenderer(), 0, 0, mButtons[0].w, mButtons[0].h, "",
                                 MyUtils::ImageDir() + XMLFilename, "TNumberBar::mpTagLabel");
    const bool beside = align == LEFT || align == RIGHT;
    // The tags get as much room as the bar itself. The new texture is empty, so UpdateGraphics has
    // to render the present numbers again; it also reads the new size for draw.
    NewTexture(beside ? 2 * mDestRect.w : mDestRect.w, beside ? mDestRect.h : 2 * mDestRect.h);
    UpdateGraphics();
}

int TNumberBar::GetColorFromNumber(int Number)
{
    if (Number < 0 || Number > 37)
        return COLOUR_NONE;
    // 37 stands for the double zero, which UpdateGraphics writes as 00.
    if (Number == 0 || Number == 37)
        return COLOUR_GREEN;
    // Red: the odd numbers of 1 to 10 and 19 to 28, the even numbers of 11 to 18 and 29 to 36.
    const bool oddIsRed = (Number <= 10) || (Number >= 19 && Number <= 28);
    // 12 is even and lies where odd is not red: false == false gives red. For 11 it is true ==
    // false, which gives black.
    return ((Number % 2 == 1) == oddIsRed) ? COLOUR_RED : COLOUR_BLACK;
}

void TNumberBar::Colour(TButton& button, SDL_Texture* red, SDL_Texture* black, SDL_Texture* green)
{
    // An empty text reads as 0 and gets the green picture. That is never seen, because
    // UpdateGraphics skips cells without text.
    switch (GetColorFromNumber(std::atoi(button.text.c_str())))
    {
    case COLOUR_GREEN:
        button.texture = green;
        button.offset = 0;
        break;
    case COLOUR_BLACK:
        button.texture = black;
        // Black and red move to opposite sides of the centre line, and green stays on it.
        // UpdateGraphics leaves the offset out for the first cell.
        button.offset = -mOffsetInPix;
        break;
    case COLOUR_RED:
        button.texture = red;
        button.offset = mOffsetInPix;
        break;
    default:
        button.texture = nullptr;
        break;
    }
}

int TNumberBar::AddNumber(int Number, int Tag)
{
    if (mButtons.empty())
        return 0;
    // Runs from the far end so that each cell is read before it is overwritten; the oldest number
    // drops out. The pictures are chosen again, not copied, because cell 0 uses a set of its own.
    // The empty test above keeps size() - 1 from wrapping round.
    for (size_t i = mButtons.size() - 1; i >= 1; --i)
    {
        mButtons[i].text = mButtons[i - 1].text;
        mButtons[i].tag = mButtons[i - 1].tag;
        Colour(mButtons[i], mRedImage, mBlackImage, mGreenImage);
    }
    mButtons[0].tag = Tag;
    mButtons[0].text = std::to_string(Number);
    Colour(mButtons[0], mRedImageL, mBlackImageL, mGreenImageL);
    UpdateGraphics();
    return 0;
}

void TNumberBar::ClearAll()
{
    // Only the cells are emptied; the bar's texture keeps its picture until the next
    // UpdateGraphics.
    for (TButton& button : mButtons)
    {
        button.text.clear();
        button.tag = 0;
        button.offset = 0;
        button.texture = nullptr;
    }
}

void TNumberBar::ReverseOrder()
{
    const size_t n = mButtons.size();
    for (size_t i = 0; i < n / 2; ++i)
    {
        // Place and size stay with the cell, and only the contents change places. AddNumber still
        // inserts at cell 0 afterwards.
        TButton& a = mButtons[i];
        TButton& b = mButtons[n - 1 - i];
        std::swap(a.text, b.text);
        std::swap(a.tag, b.tag);
        std::swap(a.texture, b.texture);
        std::swap(a.offset, b.offset);
    }
    UpdateGraphics();
}

void TNumberBar::UpdateGraphics()
{
    if (!mpTargetTexture)
        return;
    SDL_Renderer* renderer = GetRenderer();
    SDL_SetTextureBlendMode(mpTargetTexture, SDL_BLENDMODE_NONE);
    kivra_sdl2::TRenderTargetGuard onBar(renderer, mpTargetTexture);
    ClearToTransparent(renderer);

    for (size_t i = 0; i < mButtons.size(); ++i)
    {
        const TButton& button = mButtons[i];
        if (button.text.empty())
            continue;
        SDL_Rect cell{button.x, button.y, button.w, button.h};
        // A left or top tag stands before its cell, so the cell moves on by its own size: one 40
        // wide at x = 0 goes to 40, and its tag gets 0 to 40.
        if (mpTagLabel && mTagAlign == LEFT)
            cell.x += cell.w;
        if (mpTagLabel && mTagAlign == TOP)
            cell.y += cell.h;
        if (i >= 1)
        {
            if (mVertical)
                cell.x += button.offset;
            else
                cell.y += button.offset;
        }
        if (button.texture)
            SDL_RenderCopy(renderer, button.texture, nullptr, &cell);
        mpLabel->setDestRect(cell);
        mpLabel->SetText(button.text == "37" ? "00" : button.text);
        mpLabel->draw();
        if (mpTagLabel)
            DrawTag(button, cell);
    }

    onBar.Restore();
    SDL_SetTextureBlendMode(mpTargetTexture, SDL_BLENDMODE_BLEND);
    SDL_QueryTexture(mpTargetTexture, nullptr, nullptr, &mTargetWidth, &mTargetHeight);
}

void TNumberBar::DrawTag(const TButton& button, const SDL_Rect& cell)
{
    mpTagLabel->SetText(std::to_string(button.tag) + "x");
    // Rendered now because centring needs the size. The tag is copied unscaled, so one larger than
    // the cell hangs over on both sides.
    mpTagLabel->UpdateCachedTextures();
    SDL_Texture* tag = mpTagLabel->GetTargetTexture();
    int tw = 0, th = 0;
    if (tag)
        SDL_QueryTexture(tag, nullptr, nullptr, &tw, &th);
    SDL_Rect place{cell.x + HalfDown(cell.w - tw), cell.y + HalfDown(cell.h - th), tw, th};
    switch (mTagAlign)
    {
    case LEFT:
        place.x -= cell.w;
        break;
    case RIGHT:
        place.x += cell.w;
        break;
    case TOP:
        place.y -= cell.h;
        break;
    case BOTTOM:
        place.y += cell.h;
        break;
    }
    if (tag)
        SDL_RenderCopy(GetRenderer(), tag, nullptr, &place);
}

void TNumberBar::draw()
{
    if (!mpTargetTexture)
        return;
    if (mpParent)
    {
        mDestRect.x = mOrigPosX + mpParent->getX();
        mDestRect.y = mOrigPosY + mpParent->getY();
    }
    SDL_SetTextureAlphaMod(mpTargetTexture, static_cast<Uint8>(mAlpha & 0xFF));
    // The size is that of the texture: mDestRect keeps the size without tags, and using it would
    // squeeze a bar with tags to half.
    const SDL_Rect place{mDestRect.x, mDestRect.y, mTargetWidth, mTargetHeight};
    SDL_RenderCopy(GetRenderer(), mpTargetTexture, nullptr, &place);
}
