/*
 * Loads bitmap fonts from an XML description and its page picture, and draws texts with them into
 * new textures. The constructor first tries to share the page and glyphs of a registered font with
 * the same description path and otherwise reads the files; a font with a complete description
 * enters the static registry. RenderText lays the text out, makes a layer of that size and copies
 * one rectangle of the page for each character it draws. Pages are also tracked in a list of their
 * own, so that DestroyPageTextures can release them before the renderer goes while the fonts live
 * on.
 */
#include "TBitmapFont.h"

#include "AssetFiles.h"
#include "BitmapFontData.h"
#include "TRenderTargetGuard.h"
#include "MyUtilsImages.h"
#include "MyUtilsSystem.h"
#include "TComponentRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

// Holds plain pointers, so the vector itself deletes no font when the program ends;
// CleanupBitmapFonts has to do it.
std::vector<TBitmapFont*> TBitmapFont::BitmapFonts;

struct TBitmapFont::PageTexture
{
    // A null texture is accepted: a font whose page could not be loaded still gets a page object,
    // with nothing to draw from.
    explicit PageTexture(SDL_Texture* loaded) : texture(loaded) { Live().push_back(this); }
    ~PageTexture()
    {
        Release();
        Live().erase(std::remove(Live().begin(), Live().end(), this), Live().end());
    }
    // A copy would destroy the same texture a second time and would be missing from Live().
    PageTexture(const PageTexture&) = delete;
    PageTexture& operator=(const PageTexture&) = delete;

    void Release()
    {
        // Once SDL is shut down its renderers, and with them their textures, are gone already.
        if (texture && SDL_WasInit(SDL_INIT_VIDEO))
            SDL_DestroyTexture(texture);
        // Cleared so that the destructor, which releases once more after DestroyPageTextures,
        // finds nothing left to destroy.
        texture = nullptr;
    }

    // Every page alive, so that all of them can be released before their renderer goes.
    static std::vector<PageTexture*>& Live()
    {
        static std::vector<PageTexture*> pages;
        return pages;
    }

    SDL_Texture* texture;
};

namespace
{

bool ReadWholeFile(const std::string& path, std::vector<char>& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The parser is handed content.data() without a length, so the text needs a terminator; an
    // empty file becomes an empty string.
    content.push_back('\0');
    return !in.bad();
}

// The size of a loaded page; false when it cannot be asked.
bool PageSize(SDL_Texture* page, int& width, int& height)
{
    return SDL_QueryTexture(page, nullptr, nullptr, &width, &height) == 0;
}

} // namespace

TBitmapFont::TBitmapFont(SDL_Renderer* renderer, const std::string& name, const std::string& XMLfilename)
    : mName(name), mXML(XMLfilename)
{
    if (!MyUtils::FileExists(XMLfilename, true, false))
        return;
    // A sharing font leaves here without being registered, so CleanupBitmapFonts will not delete
    // it.
    if (ShareWithLoadedFont())
        return;
    if (ReadDescription(renderer))
        BitmapFonts.push_back(this);
}

TBitmapFont::~TBitmapFont()
{
    // A registered font deleted by its creator must not stay behind in the registry.
    BitmapFonts.erase(std::remove(BitmapFonts.begin(), BitmapFonts.end(), this), BitmapFonts.end());
}

bool TBitmapFont::ShareWithLoadedFont()
{
    for (const TBitmapFont* loaded : BitmapFonts)
    {
        // Paths are compared as written, so two spellings of the same file are loaded separately.
        if (loaded->mXML != mXML)
            continue;
        // Holding the page and the glyph store by shared pointer keeps the copied mGlyphChars
        // valid even when the registered font is deleted first.
        mPage = loaded->mPage;
        mGlyphStore = loaded->mGlyphStore;
        mGlyphChars = loaded->mGlyphChars;
        mMaxHeight = loaded->mMaxHeight;
        mMaxWidth = loaded->mMaxWidth;
        mLineHeight = loaded->mLineHeight;
        mBase = loaded->mBase;
        mBackgroundColor = loaded->mBackgroundColor;
        mPaddingTop = loaded->mPaddingTop;
        mPaddingBottom = loaded->mPaddingBottom;
        mPaddingLeft = loaded->mPaddingLeft;
        mPaddingRight = loaded->mPaddingRight;
        return true;
    }
    return false;
}

// Reads the description and loads the page; true when the font is complete enough to be registered.
// A damaged description, or one outside the bounds of AssetFiles, is reported and loads nothing.
bool TBitmapFont::ReadDescription(SDL_Renderer* renderer)
{
    std::vector<char> content;
    if (!ReadWholeFile(mXML, content))
    {
        std::printf("TBitmapFont: cannot read the font description %s\n", mXML.c_str());
        return false;
    }
    BitmapFontData::Description description;
    std::string why;
    const BitmapFontData::ReadResult result = BitmapFontData::ReadDescription(content.data(), description, why);
    if (result == BitmapFontData::ReadResult::Refused)
    {
        std::printf("TBitmapFont: the font description %s is refused: %s\n", mXML.c_str(), why.c_str());
        return false;
    }
    if (result == BitmapFontData::ReadResult::NoFont)
        return false;

    SDL_Texture* loaded = nullptr;
    if (!description.pageFile.empty())
        loaded = MyUtils::LoadTexture(renderer, AssetFiles::FolderOf(mXML) + description.pageFile);
    int pageWidth = 0, pageHeight = 0;
    // A page of exactly MaxPictureSide passes; one whose size cannot be asked skips the test and
    // is kept.
    if (loaded && PageSize(loaded, pageWidth, pageHeight) &&
        (pageWidth > AssetFiles::MaxPictureSide || pageHeight > AssetFiles::MaxPictureSide))
    {
        std::printf("TBitmapFont: the font description %s is refused: its page is %dx%d, more than %d a side\n",
                    mXML.c_str(), pageWidth, pageHeight, AssetFiles::MaxPictureSide);
        // No PageTexture owns the picture yet, so this exit has to destroy it itself. No member
        // has been set either, which leaves the font empty.
        SDL_DestroyTexture(loaded);
        return false;
    }

    mPaddingTop = description.paddingTop;
    mPaddingRight = description.paddingRight;
    mPaddingBottom = description.paddingBottom;
    mPaddingLeft = description.paddingLeft;
    if (description.hasBackgroundColor)
        mBackgroundColor = description.backgroundColor;
    mLineHeight = description.lineHeight;
    mBase = description.base;
    mPage = std::make_shared<PageTexture>(loaded);
    mGlyphStore = std::make_shared<GlyphStore>(std::move(description.glyphs));
    for (const std::unique_ptr<TGlyph>& glyph : *mGlyphStore)
    {
        mMaxHeight = std::max(mMaxHeight, glyph->height);
        mMaxWidth = std::max(mMaxWidth, glyph->width);
        // Plain pointers into the store, in the store's order; the store must not drop a glyph
        // while any font still holds them.
        mGlyphChars.push_back(glyph.get());
    }
    // A font that was read but is not complete keeps its page and glyphs, yet stays out of the
    // registry and belongs to its creator.
    return result == BitmapFontData::ReadResult::Complete;
}

const TBitmapFont::TGlyph* TBitmapFont::FindGlyph(int char_code) const
{
    return BitmapFontData::FindGlyph(mGlyphChars, char_code);
}

SDL_Texture* TBitmapFont::RenderText(SDL_Renderer* renderer, const std::string& text, int* widthOut, int* heightOut,
                                     TAlignment textAlignment) const
{
    if (widthOut)
        *widthOut = 0;
    if (heightOut)
        *heightOut = 0;
    if (text.empty())
        return nullptr;

    const BitmapFontData::TextLayout layout = BitmapFontData::LayOutText(text, mGlyphChars, mLineHeight);
    if (!layout.Fits())
    {
        std::printf("TBitmapFont: a text of %zu bytes in %s would be %lldx%lld, more than %d a side: not drawn\n",
                    text.size(), mName.c_str(), layout.width, layout.height, BitmapFontData::MaxTextSide);
        return nullptr;
    }
    const int textureWidth = static_cast<int>(layout.width);
    const int textureHeight = static_cast<int>(layout.height);
    // The size is reported before the layer is made, so a null result can come with a non-zero
    // size.
    if (widthOut)
        *widthOut = textureWidth;
    if (heightOut)
        *heightOut = textureHeight;

    // The layer comes from the connected LayerMaker, not from the renderer argument. SDL refuses a
    // texture of another renderer, so the argument has to be the renderer that both the layer and
    // the page were made on.
    SDL_Texture* layer = kivra_sdl2::TComponentRenderer::CreateLayer(textureWidth, textureHeight, mBackgroundColor);
    if (!layer)
        return nullptr;

    // Line widths fit in the texture, so the starts are ints; the pen may still wander (negative
    // advances), so it moves in 64 bits and glyphs far outside the texture are not drawn.
    std::vector<long long> lineStarts(layout.lineWidths.size(), 0);
    for (size_t i = 0; i < layout.lineWidths.size(); ++i)
    {
        const long long spare = textureWidth - layout.lineWidths[i];
        switch (textAlignment)
        {
        case CENTER_UP:
        case CENTER_CENTER:
        case CENTER_DOWN: lineStarts[i] = std::llround(static_cast<double>(spare) / 2.0); break;
        case RIGHT_UP:
        case RIGHT_CENTER:
        case RIGHT_DOWN: lineStarts[i] = spare; break;
        default: lineStarts[i] = 0; break;
        }
    }

    // Has to live through all the copies below; the previous target comes back when the function
    // returns.
    kivra_sdl2::TRenderTargetGuard onLayer(renderer, layer);
    SDL_Texture* page = GlyphTexture();
    const std::vector<BitmapFontData::Character>& chars = layout.characters;
    size_t line = 0;
    // The layout must give a width for every line, empty ones included: a text with two newlines
    // reads lineStarts[0] to lineStarts[2].
    long long penX = lineStarts[0];
    long long penY = 0;
    for (size_t i = 0; i < chars.size(); ++i)
    {
        if (chars[i].code == '\n')
        {
            ++line;
            penX = lineStarts[line];
            penY += mLineHeight;
            continue;
        }
        const TGlyph* glyph = chars[i].glyph;
        // A character without a glyph draws nothing and does not move the pen.
        if (!glyph)
            continue;
        const long long left = penX + glyph->xoffset + mPaddingLeft;
        const long long top = penY + glyph->yoffset + mPaddingTop;
        // Tested in 64 bits before the casts to int below, so a pen that has run far away cannot
        // overflow them. The pen still advances for a glyph that is skipped here.
        if (AssetFiles::Within(left, -AssetFiles::MaxPictureSide, textureWidth) &&
            AssetFiles::Within(top, -AssetFiles::MaxPictureSide, textureHeight))
        {
            const SDL_Rect from{glyph->x, glyph->y, glyph->width, glyph->height};
            const SDL_Rect to{static_cast<int>(left), static_cast<int>(top), glyph->width, glyph->height};
            SDL_RenderCopy(renderer, page, &from, &to);
        }
        // With the pen at 10, an xoffset of 1 and a left padding of 2 the glyph is drawn at 13; an
        // advance of 8 and a kerning of -1 then put the pen at 17. Offset and padding never add to
        // the pen.
        penX += glyph->xadvance;
        if (i + 1 < chars.size() && chars[i + 1].code > 0)
            penX += BitmapFontData::KerningTowards(*glyph, chars[i + 1].glyph);
    }
    return layer;
}

TBitmapFont* TBitmapFont::FindBitmapFont(const std::string& fontName)
{
    // When several registered fonts have the same name, the one loaded first is found.
    for (TBitmapFont* font : BitmapFonts)
        if (font->mName == fontName)
            return font;
    return nullptr;
}

void TBitmapFont::CleanupBitmapFonts()
{
    std::vector<TBitmapFont*> fonts;
    // Emptied before the deletes, because each destructor erases its font from BitmapFonts and
    // would upset a loop running over it. Pointers obtained from FindBitmapFont are dangling
    // afterwards.
    fonts.swap(BitmapFonts);
    for (TBitmapFont* font : fonts)
        delete font;
}

void TBitmapFont::DestroyPageTextures()
{
    // Release leaves the list itself alone, so the loop stays valid; a page shared by several
    // fonts is listed, and released, once.
    for (PageTexture* page : PageTexture::Live())
        page->Release();
}

bool TBitmapFont::IsRegistered() const
{
    return std::find(BitmapFonts.begin(), BitmapFonts.end(), this) != BitmapFonts.end();
}

SDL_Texture* TBitmapFont::GlyphTexture() const
{
    // Null for a font that loaded nothing, for one whose page picture failed to load, and after
    // DestroyPageTextures.
    return mPage ? mPage->texture : nullptr;
}
