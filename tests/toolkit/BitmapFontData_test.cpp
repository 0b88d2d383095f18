/*
 * Feeds small font descriptions, built as XML text in memory, to ReadDescription and checks the
 * result, the reason given and the page name kept. Glyphs made by hand go to LayOutText to check
 * its measures. Read and Font serve the parsing tests, which start each case with a fresh
 * description and reason, so nothing carries over from the case before.
 */
#include "BitmapFontData.h"

#include "AssetFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{

BitmapFontData::ReadResult Read(const std::string& xml, BitmapFontData::Description& description, std::string& why)
{
    // The parser gets a writable, zero-terminated copy. It is destroyed on return, so whatever the
    // description keeps must not point into it.
    std::vector<char> text(xml.begin(), xml.end());
    text.push_back('\0');
    return BitmapFontData::ReadDescription(text.data(), description, why);
}

std::string Font(const std::string& common, const std::string& glyph, const std::string& extra = "")
{
    // The one glyph has id 49, the character '1', which is why the expected reasons say "glyph
    // 49". Both attribute strings are pasted in as they are.
    return "<font><info padding=\"0,0,0,0\"/><common lineHeight=\"42\" base=\"34\" " + common +
           "/><pages><page file=\"page.png\"/></pages><chars><char id=\"49\" " + glyph + "/></chars>" + extra +
           "</font>";
}

const char* const kGoodGlyph = "x=\"0\" y=\"0\" width=\"20\" height=\"30\" xoffset=\"0\" yoffset=\"0\" xadvance=\"22\"";

} // namespace

TEST(BitmapFontData, MetricsAndPagesOutsideTheirBoundsRefuseTheFont)
{
    struct Case
    {
        std::string xml;
        const char* why; // empty: read as complete
    };
    // 4096 is the last accepted value and 4097 the first refused; offsets and advances may also
    // reach -4096. The xoffset of -99999999999 does not fit an int and is expected to be reported
    // as the smallest int, not as a wrapped value that might land inside the bounds.
    const std::vector<Case> cases = {
        {Font("scaleW=\"4096\" scaleH=\"4096\"", kGoodGlyph), ""},
        {Font("scaleW=\"4097\"", kGoodGlyph), "page width 4097 outside 0..4096"},
        {Font("scaleH=\"100000\"", kGoodGlyph), "page height"},
        {Font("", "width=\"4096\" height=\"4096\" x=\"4096\" y=\"4096\" xadvance=\"-4096\" yoffset=\"4096\""), ""},
        {Font("", "height=\"2147483647\""), "glyph 49: height 2147483647"},
        {Font("", "yoffset=\"2147483000\""), "glyph 49: yoffset"},
        {Font("", "xadvance=\"4097\""), "glyph 49: xadvance 4097"},
        {Font("", "xoffset=\"-99999999999\""), "glyph 49: xoffset -2147483648"},
        {Font("", "width=\"-1\""), "glyph 49: width -1"},
        {Font("", "x=\"5000\""), "glyph 49: x 5000"},
        {Font("", kGoodGlyph, "<kernings><kerning first=\"49\" second=\"49\" amount=\"-4097\"/></kernings>"),
         "kerning 49-49: amount"},
        {"<font><common lineHeight=\"2147483647\"/><chars/></font>", "lineHeight"},
        {"<font><info padding=\"1,2,3,5000\"/><chars/></font>", "padding 5000"},
    };
    for (const Case& c : cases)
    {
        BitmapFontData::Description description;
        std::string why;
        const BitmapFontData::ReadResult result = Read(c.xml, description, why);
        if (*c.why == '\0')
        {
            EXPECT_EQ(BitmapFontData::ReadResult::Complete, result) << c.xml << ": " << why;
            continue;
        }
        EXPECT_EQ(BitmapFontData::ReadResult::Refused, result) << c.xml;
        // A substring match, so a case may give just the field or the value as well.
        EXPECT_NE(std::string::npos, why.find(c.why)) << why;
    }
}

TEST(BitmapFontData, OnlyAPlainPageNameIsOpened)
{
    struct Case
    {
        const char* page;
        bool refused;
    };
    // Two leading dots are fine within a name, but ".." alone, or a slash anywhere, is refused.
    for (const Case& c : std::vector<Case>{{"page.png", false}, {"..page.png", false}, {"../page.png", true},
                                           {"/tmp/page.png", true}, {"fonts/page.png", true}, {"..", true}})
    {
        BitmapFontData::Description description;
        std::string why;
        const std::string xml = "<font><pages><page file=\"" + std::string(c.page) + "\"/></pages><chars/></font>";
        EXPECT_EQ(c.refused, Read(xml, description, why) == BitmapFontData::ReadResult::Refused) << c.page;
        // A refused name must not be left in the description.
        EXPECT_EQ(c.refused ? "" : c.page, description.pageFile);
    }
}

TEST(BitmapFontData, LongTextsAreMeasuredWithoutOverflowAndToldTooLarge)
{
    BitmapFontData::TGlyph wide;
    wide.id = '1';
    wide.width = 4096;
    wide.height = 4096;
    wide.yoffset = 4096;
    wide.xadvance = 4096;
    std::vector<BitmapFontData::TGlyph*> glyphs{&wide};

    // 2^20 glyphs of 4096: 2^32 pixels on one line, far past int.
    const BitmapFontData::TextLayout line = BitmapFontData::LayOutText(std::string(1 << 20, '1'), glyphs, 42);
    // The width is the sum of the advances plus 5, the height yoffset plus glyph height: 4096 +
    // 4096 = 8192.
    EXPECT_EQ((1LL << 32) + 5, line.width);
    EXPECT_EQ(8192, line.height);
    EXPECT_FALSE(line.Fits());

    // A million lines of the largest line height.
    const BitmapFontData::TextLayout tall = BitmapFontData::LayOutText(std::string(1 << 20, '\n'), glyphs, 4096);
    // 2^20 line ends make 2^20 + 1 lines, hence the extra 4096.
    EXPECT_EQ(4096LL * (1 << 20) + 4096, tall.height);
    EXPECT_FALSE(tall.Fits());

    const BitmapFontData::TextLayout small = BitmapFontData::LayOutText("11\n1", glyphs, 42);
    // The widest line counts, not the sum: "11" gives 8192 + 5, "1" is narrower.
    EXPECT_EQ(2 * 4096 + 5, small.width);
    EXPECT_TRUE(small.Fits());
}
