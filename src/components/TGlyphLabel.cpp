/*
 * Renders a string with a bitmap font into a cached texture and copies that into the label's
 * rectangle. SetText and SetAlignment only record what is wanted; UpdateCachedTextures compares it
 * with the last rendering and rebuilds the texture. draw calls it before PlacedRect, which needs
 * the new text size and any autosized rectangle. The font in mFont belongs either to the registry
 * or to the label itself, through mOwnedFont.
 */
#include "TGlyphLabel.h"

#include "MyUtilsImages.h"

#include <algorithm>

namespace
{
// Left column 0, centre column 1, right column 2; rows likewise from the top.
int Column(TAlignment alignment)
{
    // Alignments count row by row from the top left, three to a row: value 5 gives column 5 % 3 =
    // 2 and row 5 / 3 = 1.
    return static_cast<int>(alignment) % 3;
}

int Row(TAlignment alignment)
{
    return static_cast<int>(alignment) / 3;
}

// The start moved into the free space for the column or row `place`, cut towards zero.
float Place(int place, float start, float freeSpace)
{
    // From start 10 with 5 free pixels, the centre gives 12.5, cut to 12, and the far side 15.
    switch (place)
    {
    case 1:
        return static_cast<float>(static_cast<int>(start + freeSpace / 2.0f));
    case 2:
        return static_cast<float>(static_cast<int>(start + freeSpace));
    default:
        return start;
    }
}

bool InsideSurface(const SDL_Surface* surface, int x, int y)
{
    return surface && surface->pixels && x >= 0 && y >= 0 && x < surface->w && y < surface->h;
}
} // namespace

TGlyphLabel::TGlyphLabel(SDL_Renderer* renderer, int x, int y, int width, int height, const std::string& defaultText,
                         const std::string& bitmapFontXML, const std::string& ComponentName)
    : TGuiComponent(renderer, x, y, width, height, ComponentName)
{
    mAlpha = 255;
    mFont = TBitmapFont::FindBitmapFont(bitmapFontXML);
    if (!mFont)
    {
        // Whether the registry took the font is known only after loading, so a unique_ptr holds it
        // until then. It is released to the registry, moved to mOwnedFont, or freed at the end of
        // this block with mFont still null.
        auto font = std::make_unique<TBitmapFont>(renderer, bitmapFontXML, bitmapFontXML + ".fnt");
        if (font->IsRegistered())
            mFont = font.release(); // the registry frees it
        else if (font->GlyphCount() > 0)
        {
            mOwnedFont = std::move(font);
            mFont = mOwnedFont.get();
        }
        // A font without glyphs (missing or unreadable description) shows nothing: it is dropped.
    }
    SetText(defaultText);
}

TGlyphLabel::~TGlyphLabel()
{
    mTurned.Release();
    if (mpTargetTexture)
        SDL_DestroyTexture(mpTargetTexture);
    mpTargetTexture = nullptr;
}

void TGlyphLabel::SetText(const std::string& newText)
{
    mNewText = newText;
}

void TGlyphLabel::SetAlignment(TAlignment align)
{
    mAlign = align;
    mSomethingChanged = true;
}

void TGlyphLabel::SetResizeOnlyDown(bool resizeOnlyDown)
{
    // Autosizing would make the rectangle follow the text and leave nothing to fit, so it goes
    // off. With false the text is still scaled to the rectangle, but small texts are enlarged too.
    mResize = true;
    mResizeOnlyDown = resizeOnlyDown;
    mAutosizeX = false;
    mAutosizeY = false;
}

void TGlyphLabel::SetFont(const std::string& name)
{
    mFont = TBitmapFont::FindBitmapFont(name);
}

void TGlyphLabel::UpdateCachedTextures()
{
    // A null texture also gets past this test, so a label that had no font renders its unchanged
    // text once SetFont has found one.
    if (!mSomethingChanged && mText == mNewText && mpTargetTexture)
        return;
    mText = mNewText;
    if (mpTargetTexture)
        SDL_DestroyTexture(mpTargetTexture);
    mpTargetTexture = nullptr;
    // (A new text's texture may get the address of the one destroyed.)
    mTurned.Forget();
    mSomethingChanged = false;
    if (mText.empty() || !mFont)
        return;
    mpTargetTexture = mFont->RenderText(GetRenderer(), mText, &mTextureW, &mTextureH, mAlign);
    if (mAutosizeX)
        mDestRect.w = mTextureW;
    if (mAutosizeY)
        mDestRect.h = mTextureH;
}

SDL_Rect TGlyphLabel::PlacedRect() const
{
    float x = static_cast<float>(mDestRect.x);
    float y = static_cast<float>(mDestRect.y);
    if (mpParent)
    {
        x = static_cast<float>(static_cast<int>(mpParent->getX() + mOrigPosX * mResizeFactorX));
        y = static_cast<float>(static_cast<int>(mpParent->getY() + mOrigPosY * mResizeFactorY));
    }
    float areaW = static_cast<float>(mDestRect.w);
    float areaH = static_cast<float>(mDestRect.h);
    float textW = static_cast<float>(mTextureW);
    float textH = static_cast<float>(mTextureH);

    if (mResize)
    {
        if (textW > 0.0f && textH > 0.0f)
        {
            // The tighter side decides: a 200 x 40 text in a 100 x 50 rectangle gives min(0.5,
            // 1.25) = 0.5. It is drawn 100 x 20, which leaves 30 pixels of height to the
            // alignment.
            double scale = std::min(static_cast<double>(areaW) / textW, static_cast<double>(areaH) / textH);
            if (mResizeOnlyDown && scale > 1.0)
                scale = 1.0;
            textW = static_cast<float>(textW * scale);
            textH = static_cast<float>(textH * scale);
        }
    }
    else
    {
        // A text larger than the rectangle is drawn at full size from the rectangle's edge.
        areaW = std::max(areaW, textW);
        areaH = std::max(areaH, textH);
    }

    x = Place(Column(mAlign), x, areaW - textW);
    y = Place(Row(mAlign), y, areaH - textH);
    return SDL_Rect{static_cast<int>(x) + mDrawXOfset, static_cast<int>(y) + mDrawYOfset, static_cast<int>(textW),
                    static_cast<int>(textH)};
}

void TGlyphLabel::draw()
{
    if (!mVisible)
        return;
    UpdateCachedTextures();
    if (mText.empty() || !mpTargetTexture)
        return;
    const SDL_Rect to = PlacedRect();
    SDL_SetTextureAlphaMod(mpTargetTexture, static_cast<Uint8>(mAlpha & 0xFF));
    // An upright text is copied directly. Otherwise the kept turned picture is tried first, and
    // when Draw returns false SDL turns the texture for this frame.
    if (mAngle <= 0.0)
        SDL_RenderCopy(GetRenderer(), mpTargetTexture, nullptr, &to);
    else if (!mTurned.Draw(GetRenderer(), mpTargetTexture, to, mAngle))
        SDL_RenderCopyEx(GetRenderer(), mpTargetTexture, nullptr, &to, mAngle, nullptr, SDL_FLIP_NONE);
}

Uint32 TGlyphLabel::getpixel(SDL_Surface* surface, int x, int y)
{
    if (!InsideSurface(surface, x, y))
        return 0;
    // Rows lie pitch bytes apart, which can be more than the width times the pixel size, so y is
    // multiplied by pitch and not by the width.
    const int bytes = surface->format->BytesPerPixel;
    return MyUtils::GetPixel(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bytes, bytes);
}

void TGlyphLabel::putpixel(SDL_Surface* surface, int x, int y, Uint32 pixel, bool)
{
    if (!InsideSurface(surface, x, y))
        return;
    const int bytes = surface->format->BytesPerPixel;
    MyUtils::SetPixel(static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * bytes, bytes, &pixel);
}

int hexCharToInt(char a)
{
    if (a >= '0' && a <= '9')
        return a - '0';
    if (a >= 'A' && a <= 'Z')
        return a - 55;
    return a - 87;
}
