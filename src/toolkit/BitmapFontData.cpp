/*
 * Turns the XML description of a bitmap font into metrics and a page name, and measures texts with
 * those metrics without drawing. ReadDescription passes one Description and one BoundsCheck
 * through the readers in turn; kernings come after glyphs because each pair is attached to a glyph
 * already read. Numbers outside their bounds are noted on the way and refuse the description at
 * the end, while a bad page name refuses it at once. LayOutText pairs decoded characters with
 * glyphs, then sums each line. The layout points at the caller's glyphs, so these must outlive it.
 */
#include "BitmapFontData.h"

#include "AssetFiles.h"
#include "MyUtilsUtf8.h"

#include <algorithm>
#include <cstring>

namespace BitmapFontData
{
namespace
{
using Node = rapidxml::xml_node<>;
using AssetFiles::LeadingInt;
using AssetFiles::MaxOffset;
using AssetFiles::MaxPictureSide;

// Accepts a null node, so callers can pass on the result of first_node untested. The returned
// pointer belongs to the parsed document and must not be kept beyond it.
const char* AttributeText(const Node* node, const char* name)
{
    const rapidxml::xml_attribute<>* attribute = node ? node->first_attribute(name) : nullptr;
    return attribute ? attribute->value() : nullptr;
}

int ReadAttribute(const Node* node, const char* name)
{
    return LeadingInt(AttributeText(node, name));
}

// A comma-separated list into four fields: every number followed by a comma goes to the next of the
// first three, numbers followed by a comma beyond the third are skipped, and the number after the
// last comma goes to the fourth.
void ReadFourNumbers(const char* text, int fields[4])
{
    int next = 0;
    const char* piece = text;
    // Traced: "1,2,3,4" fills the fields in order; "1,2" sets field 0 to 1 and field 3 to 2 and
    // leaves the middle two as the caller set them; "7" alone sets only field 3.
    for (const char* comma = std::strchr(piece, ','); comma; comma = std::strchr(piece, ','))
    {
        if (next < 3)
            fields[next++] = LeadingInt(piece);
        piece = comma + 1;
    }
    fields[3] = LeadingInt(piece);
}

// Collects the first value found outside its bounds, for the refusal.
class BoundsCheck
{
public:
    void Size(const char* what, int value) { Check(what, value, 0, MaxPictureSide); }
    // Offsets may point either way from zero, hence the symmetric range; sizes and page positions
    // start at 0.
    void Offset(const char* what, int value) { Check(what, value, -MaxOffset, MaxOffset); }
    void Context(std::string where) { mWhere = std::move(where); }
    bool Failed() const { return !mWhy.empty(); }
    const std::string& Why() const { return mWhy; }

private:
    void Check(const char* what, int value, int low, int high)
    {
        // Once a check has failed, later ones leave the message alone, so it names the first bad
        // value in reading order.
        if (Failed() || AssetFiles::Within(value, low, high))
            return;
        // For glyph 65 with a width of -3 this gives "glyph 65: width -3 outside 0.." followed by
        // the upper limit.
        mWhy = mWhere + what + " " + std::to_string(value) + " outside " + std::to_string(low) + ".." +
               std::to_string(high);
    }
    // Prefix of the message, in force until the next Context call; still empty while the info and
    // common nodes are read.
    std::string mWhere;
    // Empty doubles as "nothing failed", which works because a message built by Check is never
    // empty.
    std::string mWhy;
};

void ReadInfo(const Node* font, Description& description, BoundsCheck& bounds)
{
    const Node* info = font->first_node("info");
    if (const char* padding = AttributeText(info, "padding"))
    {
        int fields[4] = {0, 0, 0, 0}; // top, right, bottom, left
        ReadFourNumbers(padding, fields);
        description.paddingTop = fields[0];
        description.paddingRight = fields[1];
        description.paddingBottom = fields[2];
        description.paddingLeft = fields[3];
        // The values are already stored when they are checked, so a refused description may hold
        // numbers outside the bounds and must not be used.
        for (int field : fields)
            bounds.Offset("padding", field);
    }
    if (const char* colour = AttributeText(info, "backgroundColor"))
    {
        int fields[4] = {0, 0, 0, 0}; // red, green, blue, alpha
        ReadFourNumbers(colour, fields);
        description.hasBackgroundColor = true;
        // Colour parts are not bounds-checked; only their low byte counts, so 256 becomes 0 and -1
        // becomes 255.
        description.backgroundColor =
            SDL_Color{static_cast<Uint8>(fields[0] & 0xFF), static_cast<Uint8>(fields[1] & 0xFF),
                      static_cast<Uint8>(fields[2] & 0xFF), static_cast<Uint8>(fields[3] & 0xFF)};
    }
}

void ReadCommon(const Node* font, Description& description, BoundsCheck& bounds)
{
    const Node* common = font->first_node("common");
    description.lineHeight = ReadAttribute(common, "lineHeight");
    description.base = ReadAttribute(common, "base");
    bounds.Offset("lineHeight", description.lineHeight);
    bounds.Offset("base", description.base);
    // The page size, when the description gives it.
    bounds.Size("page width", ReadAttribute(common, "scaleW"));
    // Both page sides are only checked, not stored in the description.
    bounds.Size("page height", ReadAttribute(common, "scaleH"));
}

// The first page's file name; false when it names something other than a plain file beside the
// description.
bool ReadPageFile(const Node* font, Description& description, std::string& why)
{
    const Node* pages = font->first_node("pages");
    const Node* page = pages ? pages->first_node("page") : nullptr;
    const char* file = AttributeText(page, "file");
    // "pack" is consulted only when "file" is absent; a "file" that is present but empty still
    // wins.
    if (!file)
        file = AttributeText(page, "pack");
    // Naming no page is no error: pageFile keeps its empty default.
    if (!file)
        return true;
    if (!AssetFiles::IsPlainName(file))
    {
        why = std::string("the page \"") + file + "\" is not a plain file name in the font's folder";
        return false;
    }
    description.pageFile = file;
    return true;
}

void ReadGlyphs(const Node* chars, Description& description, BoundsCheck& bounds)
{
    // Stops after the first glyph with a bad value. That glyph is still appended, which does no
    // harm because ReadDescription then refuses the whole description.
    for (const Node* c = chars->first_node("char"); c && !bounds.Failed(); c = c->next_sibling("char"))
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
        // Set before the checks so that a failure names this glyph; the id itself has no bounds.
        bounds.Context("glyph " + std::to_string(glyph->id) + ": ");
        bounds.Size("x", glyph->x);
        bounds.Size("y", glyph->y);
        bounds.Size("width", glyph->width);
        bounds.Size("height", glyph->height);
        bounds.Offset("xoffset", glyph->xoffset);
        bounds.Offset("yoffset", glyph->yoffset);
        bounds.Offset("xadvance", glyph->xadvance);
        description.glyphs.push_back(std::move(glyph));
    }
}

void ReadKernings(const Node* font, Description& description, BoundsCheck& bounds)
{
    const Node* kernings = font->first_node("kernings");
    if (!kernings)
        return;
    // If a glyph has already failed, this loop does not start, and the glyph's message stays.
    for (const Node* k = kernings->first_node("kerning"); k && !bounds.Failed(); k = k->next_sibling("kerning"))
    {
        const int firstId = ReadAttribute(k, "first");
        // With duplicate ids the first glyph gets the pair, the same one FindGlyph returns later.
        auto found = std::find_if(description.glyphs.begin(), description.glyphs.end(),
                                  [firstId](const std::unique_ptr<TGlyph>& glyph) { return glyph->id == firstId; });
        // A pair without its first glyph or a needed attribute is skipped, not refused. The second
        // id is not looked up: a pair towards an absent glyph simply never matches.
        if (found == description.glyphs.end() || !k->first_attribute("second") || !k->first_attribute("amount"))
            continue;
        const TGlyph::TKerning pair{ReadAttribute(k, "second"), ReadAttribute(k, "amount")};
        bounds.Context("kerning " + std::to_string(firstId) + "-" + std::to_string(pair.second_id) + ": ");
        bounds.Offset("amount", pair.amount);
        (*found)->kernings.push_back(pair);
    }
}
} // namespace

ReadResult ReadDescription(char* text, Description& description, std::string& why)
{
    rapidxml::xml_document<> document;
    // The parsed nodes point into text, but what goes into the description is copied as numbers
    // and strings, so it can outlive both.
    if (!AssetFiles::ParseXml(document, text, why))
        return ReadResult::Refused;
    const Node* font = document.first_node("font");
    if (!font)
        return ReadResult::NoFont;

    BoundsCheck bounds;
    ReadInfo(font, description, bounds);
    ReadCommon(font, description, bounds);
    // Tested before the collected bounds, so a bad page name is the reason given even when a
    // number was out of range too.
    if (!ReadPageFile(font, description, why))
        return ReadResult::Refused;
    const Node* chars = font->first_node("chars");
    description.hasChars = chars != nullptr;
    if (chars)
    {
        ReadGlyphs(chars, description, bounds);
        ReadKernings(font, description, bounds);
    }
    // Comes before the NoChars result: a bad line height refuses the description even when it has
    // no glyphs.
    if (bounds.Failed())
    {
        why = bounds.Why();
        return ReadResult::Refused;
    }
    return chars ? ReadResult::Complete : ReadResult::NoChars;
}

const TGlyph* FindGlyph(const std::vector<TGlyph*>& glyphs, int code)
{
    for (const TGlyph* glyph : glyphs)
        if (glyph->id == code)
            return glyph;
    return nullptr;
}

int KerningTowards(const TGlyph& glyph, const TGlyph* next)
{
    if (!next)
        return 0;
    // The first matching pair decides when the same pair is listed twice.
    for (const TGlyph::TKerning& pair : glyph.kernings)
        if (pair.second_id == next->id)
            return pair.amount;
    return 0;
}

TextLayout LayOutText(const std::string& text, const std::vector<TGlyph*>& glyphs, int lineHeight)
{
    TextLayout layout;
    const char* at = text.c_str();
    const char* const end = at + text.size();
    while (at < end)
    {
        const char* next = at;
        // next starts at the current position, so a decoder that does not move it is noticed below
        // and the loop still advances.
        const int code = MyUtils::GetUTF8CodePoint(at, &next);
        if (next <= at)
            next = at + 1; // a byte that begins no sequence (or a zero byte): step over it
        layout.characters.push_back(Character{code, code > 0 && code != '\n' ? FindGlyph(glyphs, code) : nullptr});
        // A sequence cut off by the end of the text could carry next past it, so the position is
        // held at end.
        at = std::min(next, end);
    }

    // Sums in 64 bits: the metrics are bounded, the number of characters is not.
    layout.lineWidths.assign(1, 0);
    // Starting from the line height gives an empty text one full line: width 5, height lineHeight.
    long long tallest = lineHeight;
    const std::vector<Character>& chars = layout.characters;
    for (size_t i = 0; i < chars.size(); ++i)
    {
        if (chars[i].code == '\n')
        {
            layout.lineWidths.push_back(0);
            continue;
        }
        const TGlyph* glyph = chars[i].glyph;
        if (!glyph)
            continue;
        long long& width = layout.lineWidths.back();
        // Every glyph counts with its advance, except one followed by no glyph, which counts with its width.
        width += glyph->width;
        // Replaces the previous glyph's width by its advance, now that a glyph follows. With
        // widths 8 and 6 and a first advance of 10, the sum goes 8, then 8 + 6 + 2 = 16, which is
        // 10 + 6. A newline has no glyph, so nothing carries over to the next line.
        if (i > 0 && chars[i - 1].glyph)
            width += chars[i - 1].glyph->xadvance - chars[i - 1].glyph->width;
        if (i + 1 < chars.size() && chars[i + 1].code > 0)
            width += KerningTowards(*glyph, chars[i + 1].glyph);
        // A positive yoffset pushes the glyph down and adds to its reach: height 20 with yoffset 5
        // counts 25, with yoffset -3 it counts 20.
        tallest = std::max<long long>(tallest, glyph->yoffset < 1 ? glyph->height
                                                                  : static_cast<long long>(glyph->height) + glyph->yoffset);
    }
    // lineWidths holds at least one entry from the start, so max_element has something to point
    // at.
    layout.width = *std::max_element(layout.lineWidths.begin(), layout.lineWidths.end()) + 5;
    // Three lines at line height 30 with a tallest reach of 34 give 30 × 2 + 34 = 94. The tallest
    // glyph is taken from the whole text, not just the last line.
    layout.height = static_cast<long long>(lineHeight) * static_cast<long long>(layout.lineWidths.size() - 1) + tallest;
    return layout;
}
} // namespace BitmapFontData
