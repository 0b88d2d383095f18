#include "TBitmapFont.h"

#include "MyUtilsImages.h"
#include "MyUtilsSystem.h"
#include "MyUtilsUtf8.h"
#include "TAppGuiModule.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

std::vector<TBitmapFont*> TBitmapFont::BitmapFonts;

struct TBitmapFont::PageTexture
{
    explicit PageTexture(SDL_Texture* loaded) : texture(loaded) { Live().push_back(this); }
    ~PageTexture()
    {
        Release();
        Live().erase(std::remove(Live().begin(), Live().end(), this), Live().end());
    }
    PageTexture(const PageTexture&) = delete;
    PageTexture& operator=(const PageTexture&) = delete;

    void Release()
    {
        // Once SDL is shut down its renderers, and with them their textures, are gone already.
        if (texture && SDL_WasInit(SDL_INIT_VIDEO))
            SDL_DestroyTexture(texture);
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

// A number by the rule of atoi (leading blanks, an optional sign, the digits up to the first other
// character, 0 when there are none), held to the range of int.
int ReadNumber(const char* text)
{
    if (!text)
        return 0;
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int ReadAttribute(const rapidxml::xml_node<>* node, const char* name)
{
    const rapidxml::xml_attribute<>* attribute = node ? node->first_attribute(name) : nullptr;
    return attribute ? ReadNumber(attribute->value()) : 0;
}

// A comma-separated list into four fields: every number followed by a comma goes to the next of the
// first three, numbers followed by a comma beyond the third are skipped, and the number after the
// last comma goes to the fourth.
void ReadFourNumbers(const char* text, int fields[4])
{
    int next = 0;
    const char* piece = text;
    for (const char* comma = std::strchr(piece, ','); comma; comma = std::strchr(piece, ','))
    {
        if (next < 3)
            fields[next++] = ReadNumber(piece);
        piece = comma + 1;
    }
    fields[3] = ReadNumber(piece);
}

bool ReadWholeFile(const std::string& path, std::vector<char>& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    content.push_back('\0');
    return !in.bad();
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The first kerning amount of glyph towards the glyph of the following character, 0 when none.
int KerningTowards(const TBitmapFont::TGlyph& glyph, const TBitmapFont::TGlyph* next)
{
    if (!next)
        return 0;
    for (const TBitmapFont::TGlyph::TKerning& pair : glyph.kernings)
        if (pair.second_id == next->id)
            return pair.amount;
    return 0;
}

struct DecodedCharacter
{
    int code;
    const TBitmapFont::TGlyph* glyph;
};

} // namespace

TBitmapFont::TBitmapFont(SDL_Renderer* renderer, const std::string& name, const std::string& XMLfilename)
    : mName(name), mXML(XMLfilename)
{
    if (!MyUtils::FileExists(XMLfilename, true, false))
        return;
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
        if (loaded->mXML != mXML)
            continue;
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
bool TBitmapFont::ReadDescription(SDL_Renderer* renderer)
{
    std::vector<char> content;
    if (!ReadWholeFile(mXML, content))
    {
        std::printf("TBitmapFont: cannot read the font description %s\n", mXML.c_str());
        return false;
    }
    rapidxml::xml_document<> document;
    try
    {
        document.parse<0>(content.data());
    }
    catch (const rapidxml::parse_error& error)
    {
        std::printf("TBitmapFont: the font description %s is not well-formed XML: %s at byte %ld\n", mXML.c_str(),
                    error.what(), static_cast<long>(error.where<char>() - content.data()));
        return false;
    }

    const rapidxml::xml_node<>* font = document.first_node("font");
    if (!font)
        return false;

    const rapidxml::xml_node<>* info = font->first_node("info");
    if (const rapidxml::xml_attribute<>* padding = info ? info->first_attribute("padding") : nullptr)
    {
        int fields[4] = {0, 0, 0, 0}; // top, right, bottom, left
        ReadFourNumbers(padding->value(), fields);
        mPaddingTop = fields[0];
        mPaddingRight = fields[1];
        mPaddingBottom = fields[2];
        mPaddingLeft = fields[3];
    }
    if (const rapidxml::xml_attribute<>* color = info ? info->first_attribute("backgroundColor") : nullptr)
    {
        int fields[4] = {0, 0, 0, 0}; // red, green, blue, alpha
        ReadFourNumbers(color->value(), fields);
        mBackgroundColor = SDL_Color{static_cast<Uint8>(fields[0] & 0xFF), static_cast<Uint8>(fields[1] & 0xFF),
                                     static_cast<Uint8>(fields[2] & 0xFF), static_cast<Uint8>(fields[3] & 0xFF)};
    }

    const rapidxml::xml_node<>* common = font->first_node("common");
    mLineHeight = ReadAttribute(common, "lineHeight");
    mBase = ReadAttribute(common, "base");

    const rapidxml::xml_node<>* pages = font->first_node("pages");
    const rapidxml::xml_node<>* page = pages ? pages->first_node("page") : nullptr;
    const rapidxml::xml_attribute<>* pageFile = page ? page->first_attribute("file") : nullptr;
    if (!pageFile && page)
        pageFile = page->first_attribute("pack");
    SDL_Texture* loaded = pageFile ? MyUtils::LoadTexture(renderer, FolderOf(mXML) + pageFile->value()) : nullptr;
    mPage = std::make_shared<PageTexture>(loaded);
    mGlyphStore = std::make_shared<GlyphStore>();

    const rapidxml::xml_node<>* chars = font->first_node("chars");
    if (!chars)
        return false;
    for (const rapidxml::xml_node<>* c = chars->first_node("char"); c; c = c->next_sibling("char"))
    {
        auto glyph = std::make_unique<TGlyph>();
        glyph->id = ReadAttribute(c, "id");
        glyph->x = ReadAttribute(c, "x");
        glyph->y = ReadAttribute(c, "y");
        glyph->width = ReadAttribute(c, "width");
        glyph->height = ReadAttribute(c, "height");
        glyph->xoffset = ReadAttribute(c, "xoffset");
        glyph->yoffset = ReadAttribute(c, "yoffset");
        glyph->xadvance = ReadAttribute(c, "xadvance");
        mMaxHeight = std::max(mMaxHeight, glyph->height);
        mMaxWidth = std::max(mMaxWidth, glyph->width);
        mGlyphChars.push_back(glyph.get());
        mGlyphStore->push_back(std::move(glyph));
    }

    if (const rapidxml::xml_node<>* kernings = font->first_node("kernings"))
    {
        for (const rapidxml::xml_node<>* k = kernings->first_node("kerning"); k; k = k->next_sibling("kerning"))
        {
            const int firstId = ReadAttribute(k, "first");
            auto found = std::find_if(mGlyphChars.begin(), mGlyphChars.end(),
                                      [firstId](const TGlyph* glyph) { return glyph->id == firstId; });
            TGlyph* first = found == mGlyphChars.end() ? nullptr : *found;
            if (!first || !k->first_attribute("second") || !k->first_attribute("amount"))
                continue;
            first->kernings.push_back(TGlyph::TKerning{ReadAttribute(k, "second"), ReadAttribute(k, "amount")});
        }
    }
    return true;
}

const TBitmapFont::TGlyph* TBitmapFont::FindGlyph(int char_code) const
{
    for (const TGlyph* glyph : mGlyphChars)
        if (glyph->id == char_code)
            return glyph;
    return nullptr;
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

    // Decode every character (the newlines too), measuring each line as it goes.
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    std::vector<DecodedCharacter> decoded;
    const char* at = text.c_str();
    const char* const end = at + text.size();
    while (at < end)
    {
        const char* next = at;
        const int code = MyUtils::GetUTF8CodePoint(at, &next);
        if (next <= at)
            next = at + 1; // a byte that begins no sequence: step over it
        decoded.push_back(DecodedCharacter{code, code > 0 && code != '\n' ? FindGlyph(code) : nullptr});
        at = std::min(next, end);
    }

    std::vector<int> lineWidths(static_cast<size_t>(lines), 0);
    int lineHeight = mLineHeight;
    size_t line = 0;
    for (size_t i = 0; i < decoded.size(); ++i)
    {
        if (decoded[i].code == '\n')
        {
            ++line;
            continue;
        }
        const TGlyph* glyph = decoded[i].glyph;
        if (!glyph)
            continue;
        int& width = lineWidths[line];
        // Every glyph counts with its advance, except one followed by no glyph, which counts with its width.
        width += glyph->width;
        if (i > 0 && decoded[i - 1].glyph)
            width += decoded[i - 1].glyph->xadvance - decoded[i - 1].glyph->width;
        if (i + 1 < decoded.size() && decoded[i + 1].code > 0)
            width += KerningTowards(*glyph, decoded[i + 1].glyph);
        lineHeight = std::max(lineHeight, glyph->yoffset < 1 ? glyph->height : glyph->height + glyph->yoffset);
    }

    const int textureWidth = *std::max_element(lineWidths.begin(), lineWidths.end()) + 5;
    const int textureHeight = mLineHeight * (lines - 1) + lineHeight;
    if (widthOut)
        *widthOut = textureWidth;
    if (heightOut)
        *heightOut = textureHeight;

    SDL_Texture* layer = kivra_sdl2::TAppGuiModule::CreateLayer(nullptr, textureWidth, textureHeight, true,
                                                                mBackgroundColor.r, mBackgroundColor.g,
                                                                mBackgroundColor.b, 32);
    if (!layer)
        return nullptr;

    std::vector<int> lineStarts(lineWidths.size(), 0);
    for (size_t i = 0; i < lineWidths.size(); ++i)
    {
        const int spare = textureWidth - lineWidths[i];
        switch (textAlignment)
        {
        case CENTER_UP:
        case CENTER_CENTER:
        case CENTER_DOWN: lineStarts[i] = static_cast<int>(std::lround(spare / 2.0)); break;
        case RIGHT_UP:
        case RIGHT_CENTER:
        case RIGHT_DOWN: lineStarts[i] = spare; break;
        default: lineStarts[i] = 0; break;
        }
    }

    SDL_Texture* previousTarget = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, layer);
    SDL_Texture* page = GlyphTexture();
    line = 0;
    int penX = lineStarts[0];
    int penY = 0;
    for (size_t i = 0; i < decoded.size(); ++i)
    {
        if (decoded[i].code == '\n')
        {
            ++line;
            penX = lineStarts[line];
            penY += mLineHeight;
            continue;
        }
        const TGlyph* glyph = decoded[i].glyph;
        if (!glyph)
            continue;
        const SDL_Rect from{glyph->x, glyph->y, glyph->width, glyph->height};
        const SDL_Rect to{penX + glyph->xoffset + mPaddingLeft, penY + glyph->yoffset + mPaddingTop, glyph->width,
                          glyph->height};
        SDL_RenderCopy(renderer, page, &from, &to);
        penX += glyph->xadvance;
        if (i + 1 < decoded.size() && decoded[i + 1].code > 0)
            penX += KerningTowards(*glyph, decoded[i + 1].glyph);
    }
    SDL_SetRenderTarget(renderer, previousTarget);
    return layer;
}

TBitmapFont* TBitmapFont::FindBitmapFont(const std::string& fontName)
{
    for (TBitmapFont* font : BitmapFonts)
        if (font->mName == fontName)
            return font;
    return nullptr;
}

void TBitmapFont::CleanupBitmapFonts()
{
    std::vector<TBitmapFont*> fonts;
    fonts.swap(BitmapFonts);
    for (TBitmapFont* font : fonts)
        delete font;
}

void TBitmapFont::DestroyPageTextures()
{
    for (PageTexture* page : PageTexture::Live())
        page->Release();
}

bool TBitmapFont::IsRegistered() const
{
    return std::find(BitmapFonts.begin(), BitmapFonts.end(), this) != BitmapFonts.end();
}

SDL_Texture* TBitmapFont::GlyphTexture() const
{
    return mPage ? mPage->texture : nullptr;
}
