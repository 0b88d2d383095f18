// The bitmap-font description reader on any bytes, and the layout of texts made of the font's own
// characters: what is read stays within its bounds, and no measurement overflows.
#include "AssetFiles.h"
#include "BitmapFontData.h"
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using BitmapFontData::TGlyph;

// UTF-8 bytes of a code point (up to four bytes, as the decoder reads them); nothing for others.
std::string Encode(int code)
{
    std::string bytes;
    if (code < 0 || code > 0x1FFFFF)
        return bytes;
    if (code < 0x80)
        bytes += static_cast<char>(code);
    else if (code < 0x800)
        bytes += {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
    else if (code < 0x10000)
        bytes += {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                  static_cast<char>(0x80 | (code & 0x3F))};
    else
        bytes += {static_cast<char>(0xF0 | (code >> 18)), static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
                  static_cast<char>(0x80 | ((code >> 6) & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
    return bytes;
}

void CheckGlyph(const TGlyph& g)
{
    using AssetFiles::MaxOffset;
    using AssetFiles::MaxPictureSide;
    using AssetFiles::Within;
    FUZZ_CHECK(Within(g.x, 0, MaxPictureSide) && Within(g.y, 0, MaxPictureSide));
    FUZZ_CHECK(Within(g.width, 0, MaxPictureSide) && Within(g.height, 0, MaxPictureSide));
    FUZZ_CHECK(Within(g.xoffset, -MaxOffset, MaxOffset) && Within(g.yoffset, -MaxOffset, MaxOffset));
    FUZZ_CHECK(Within(g.xadvance, -MaxOffset, MaxOffset));
    for (const TGlyph::TKerning& pair : g.kernings)
        FUZZ_CHECK(Within(pair.amount, -MaxOffset, MaxOffset));
}

void LayOut(const std::string& text, const std::vector<TGlyph*>& glyphs, int lineHeight)
{
    const BitmapFontData::TextLayout layout = BitmapFontData::LayOutText(text, glyphs, lineHeight);
    FUZZ_CHECK(!layout.lineWidths.empty());
    if (layout.Fits())
        FUZZ_CHECK(layout.width <= BitmapFontData::MaxTextSide && layout.height <= BitmapFontData::MaxTextSide);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    BitmapFontData::Description description;
    std::string why;
    const BitmapFontData::ReadResult result = BitmapFontData::ReadDescription(text.data(), description, why);
    if (result == BitmapFontData::ReadResult::Refused)
    {
        FUZZ_CHECK(!why.empty());
        return 0;
    }
    FUZZ_CHECK(description.pageFile.empty() || AssetFiles::IsPlainName(description.pageFile));
    if (result != BitmapFontData::ReadResult::Complete)
        return 0;

    std::vector<TGlyph*> glyphs;
    std::string all, repeated;
    for (const auto& glyph : description.glyphs)
    {
        CheckGlyph(*glyph);
        glyphs.push_back(glyph.get());
        all += Encode(glyph->id);
    }
    // Every character once, on two lines, and many times on one line: the widest the font allows.
    LayOut(all + "\n" + all, glyphs, description.lineHeight);
    while (!all.empty() && repeated.size() < 4096)
        repeated += all;
    LayOut(repeated, glyphs, description.lineHeight);
    LayOut(std::string(1000, '\n'), glyphs, description.lineHeight);
    return 0;
}
