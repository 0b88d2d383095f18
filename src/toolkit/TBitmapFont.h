#pragma once
// Bitmap fonts: one glyph page image holding every character and an XML description giving each
// character's rectangle on the page, its drawing offsets, its advance and its kerning pairs. Texts
// (several lines, aligned left, centred or right) are rendered into new textures.
//
// Loaded fonts are kept in a process-wide registry that owns them; CleanupBitmapFonts frees them.
// A font that did not enter the registry (missing or unreadable description, no "font" root or no
// "chars", or one that shares the glyphs of an earlier font of the same description) belongs to its
// creator, who deletes it; IsRegistered tells which case applies.
//
// Everything here runs on the draw thread; nothing is locked.

#include "TAlignment.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

class TBitmapFont
{
public:
    struct TGlyph
    {
        struct TKerning
        {
            int second_id; // the code point of the following character
            int amount;    // pixels added to the pen movement between the two
        };

        int id = 0; // Unicode code point
        int x = 0, y = 0, width = 0, height = 0; // rectangle on the glyph page
        int xoffset = 0, yoffset = 0;            // from the pen position to where the rectangle is drawn
        int xadvance = 0;
        std::vector<TKerning> kernings; // pairs beginning with this character, in file order
    };

    // Reads the description and its glyph page (on renderer). A missing file leaves the font empty
    // and unregistered, silently; an unreadable one is reported on standard output and leaves it
    // empty and unregistered as well.
    TBitmapFont(SDL_Renderer* renderer, const std::string& name, const std::string& XMLfilename);
    ~TBitmapFont();
    TBitmapFont(const TBitmapFont&) = delete;
    TBitmapFont& operator=(const TBitmapFont&) = delete;

    // The first glyph with that code point, or null.
    const TGlyph* FindGlyph(int char_code) const;

    // A new texture (the caller's) holding the text, lines split at newlines, each line placed by
    // the column of the alignment. widthOut and heightOut (each may be null) receive its size, 0
    // first. Null for an empty text or when the texture cannot be created.
    SDL_Texture* RenderText(SDL_Renderer* renderer, const std::string& text, int* widthOut, int* heightOut,
                            TAlignment textAlignment) const;

    // The first registered font of that name, or null.
    static TBitmapFont* FindBitmapFont(const std::string& fontName);
    // Deletes every registered font and empties the registry.
    static void CleanupBitmapFonts();
    // Destroys the glyph pages of all fonts still alive; call it before the renderer they were
    // loaded on is destroyed. The fonts stay usable for lookups but draw nothing afterwards.
    static void DestroyPageTextures();

    // The registry, in order of loading.
    static std::vector<TBitmapFont*> BitmapFonts;

    bool IsRegistered() const;

    SDL_Texture* GlyphTexture() const;
    const std::string& Name() const { return mName; }
    const std::string& XMLFilename() const { return mXML; }
    const SDL_Color& BackgroundColor() const { return mBackgroundColor; }
    int PaddingTop() const { return mPaddingTop; }
    int PaddingLeft() const { return mPaddingLeft; }
    int PaddingBottom() const { return mPaddingBottom; }
    int PaddingRight() const { return mPaddingRight; }
    int LineHeight() const { return mLineHeight; }
    int Baseline() const { return mBase; }
    int MaxGlyphHeight() const { return mMaxHeight; }
    int MaxGlyphWidth() const { return mMaxWidth; }
    size_t GlyphCount() const { return mGlyphChars.size(); }

private:
    // The glyph page, shared by every font of the same description.
    struct PageTexture;
    // The glyphs themselves, shared likewise; mGlyphChars points into them.
    using GlyphStore = std::vector<std::unique_ptr<TGlyph>>;

    bool ShareWithLoadedFont();
    bool ReadDescription(SDL_Renderer* renderer);

    std::vector<TGlyph*> mGlyphChars;
    std::shared_ptr<PageTexture> mPage;
    std::shared_ptr<GlyphStore> mGlyphStore;
    std::string mName;
    std::string mXML;
    int mMaxHeight = 0, mMaxWidth = 0;
    int mBase = 0, mLineHeight = 0;
    int mPaddingTop = 0, mPaddingBottom = 0, mPaddingLeft = 0, mPaddingRight = 0;
    SDL_Color mBackgroundColor{0, 0, 0, 255};
};
