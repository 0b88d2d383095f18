#pragma once
// A label drawn with a bitmap font: the text is rendered once into a cached texture (again only when
// the text or the alignment changes) and each frame that texture is placed inside the label's
// rectangle by one of the nine alignments, optionally shrunk to fit. A label drawn at an angle keeps
// its text turned in an upright picture (TTurnedCopy), turned again only when the text, the angle or
// the place changes.
//
// The font is looked up by name in the process-wide bitmap-font registry and loaded from the name
// followed by ".fnt" when it is not there yet, so labels with one font share it. A font whose
// description is missing is not registered: the label shows nothing and every further label of that
// name tries to load it again.
//
// Built, changed and drawn on the draw thread; there is no lock.

#include "TAlignment.h"
#include "TBitmapFont.h"
#include "TGuiComponent.h"
#include "TTurnedCopy.h"

#include <SDL.h>

#include <memory>
#include <string>

class TGlyphLabel : public TGuiComponent
{
public:
    // bitmapFontXML: the description's path without ".fnt"; it is also the font's registry name.
    TGlyphLabel(SDL_Renderer* renderer, int x, int y, int width, int height, const std::string& defaultText,
                const std::string& bitmapFontXML, const std::string& ComponentName);
    // Destroys the cached texture; registered fonts stay in the registry.
    ~TGlyphLabel() override;

    // Rendered at the next draw, and only when it differs from the text on display.
    void SetText(const std::string& newText);
    std::string GetText() const { return mNewText; }
    // Always renders again at the next draw.
    void SetAlignment(TAlignment align);
    // Shrinks a text larger than the rectangle to fit it (keeping its proportions), never enlarges.
    void SetResizeOnlyDown(bool resizeOnlyDown);
    // The registered font of that name, null when there is none; the text is not rendered again.
    void SetFont(const std::string& name);
    TBitmapFont* Font() const { return mFont; }

    // Renders the text now when it changed; owners call it to learn the text's size before drawing.
    void UpdateCachedTextures();
    // The size of the rendered text (0 x 0 before the first rendering).
    int TextureWidth() const { return mTextureW; }
    int TextureHeight() const { return mTextureH; }

    void draw() override;

    // Pixel access on surfaces of 1 to 4 bytes per pixel; other sizes read 0 and write nothing.
    static Uint32 getpixel(SDL_Surface* surface, int x, int y);
    static void putpixel(SDL_Surface* surface, int x, int y, Uint32 pixel, bool skip_transparent);

private:
    // The rectangle the text is drawn into this frame.
    SDL_Rect PlacedRect() const;

    std::string mText;
    std::string mNewText;
    TBitmapFont* mFont = nullptr;
    TAlignment mAlign = CENTER_CENTER;
    int mDrawXOfset = 0;
    int mDrawYOfset = 0;
    bool mResize = false;
    bool mResizeOnlyDown = false;
    bool mSomethingChanged = true;
    float mResizeFactorX = 1.0f;
    float mResizeFactorY = 1.0f;
    bool mAutosizeX = false;
    bool mAutosizeY = false;
    int mTextureW = 0;
    int mTextureH = 0;
    // The text turned at the label's angle.
    kivra_sdl2::TTurnedCopy mTurned;
    // A font this label loaded that the registry did not take (it shares the glyphs of a font loaded
    // under another name); it lives as long as the label.
    std::unique_ptr<TBitmapFont> mOwnedFont;
};

// '0'-'9' give 0 to 9, 'A'-'Z' give 10 upward, any other character its code minus 87 ('a' is 10).
int hexCharToInt(char a);
