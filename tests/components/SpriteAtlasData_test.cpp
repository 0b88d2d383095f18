/*
 * Feeds small atlas descriptions, built as XML text in memory, to the reader and checks which
 * sprites and image names survive. Each test assembles its sprites, wraps them in a root element
 * and parses the result through one shared helper. The outcome is then read from the frames kept
 * and the refusals listed, so a bad entry must cost only itself and not the whole description.
 */
#include "SpriteAtlasData.h"

#include "AssetFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Uses EXPECT because ASSERT cannot return from a function with a result; after a failed read the
// caller still gets whatever the atlas holds.
SpriteAtlasData::Description Read(const std::string& xml)
{
    std::vector<char> text(xml.begin(), xml.end());
    // Only a pointer is handed over, with no length, so the terminator marks where the text ends.
    text.push_back('\0');
    SpriteAtlasData::Description atlas;
    std::string why;
    EXPECT_EQ(SpriteAtlasData::ReadResult::Read, SpriteAtlasData::ReadDescription(text.data(), atlas, why)) << why;
    return atlas;
}

std::string Sprite(const std::string& attributes)
{
    return "<sprite n=\"s\" " + attributes + "/>";
}

} // namespace

TEST(SpriteAtlasData, EachBoundKeepsItsLimitAndRefusesOneMore)
{
    struct Case
    {
        std::string attributes;
        bool kept;
    };
    // Limits are tested in pairs, such as w 4096 kept and 4097 refused. The last two rows would
    // both become 1 if cut to 32 bits, and so would wrongly be kept.
    const std::vector<Case> cases = {
        {"x=\"0\" y=\"0\" w=\"4096\" h=\"4096\"", true},
        {"x=\"0\" y=\"0\" w=\"4097\" h=\"1\"", false},
        {"x=\"0\" y=\"0\" w=\"1\" h=\"4097\"", false},
        {"x=\"0\" y=\"0\" w=\"-1\" h=\"1\"", false},
        {"x=\"0\" y=\"0\" w=\"10\" h=\"10\" oW=\"4096\" oH=\"4096\"", true},
        {"x=\"0\" y=\"0\" w=\"10\" h=\"10\" oW=\"4097\"", false},
        {"x=\"0\" y=\"0\" w=\"10\" h=\"10\" oH=\"-5\"", false},
        {"x=\"16384\" y=\"16384\" w=\"1\" h=\"1\"", true},
        {"x=\"16385\" y=\"0\" w=\"1\" h=\"1\"", false},
        {"x=\"-1\" y=\"0\" w=\"1\" h=\"1\"", false},
        {"x=\"0\" y=\"0\" w=\"1\" h=\"1\" oX=\"-4096\" oY=\"4096\"", true},
        {"x=\"0\" y=\"0\" w=\"1\" h=\"1\" oX=\"4097\"", false},
        // Numbers beyond 32 bits are held to the range of int, never wrapped into it.
        {"x=\"0\" y=\"0\" w=\"4294967297\" h=\"1\"", false},
        {"x=\"0\" y=\"0\" w=\"1\" h=\"-4294967295\"", false},
    };
    for (const Case& c : cases)
    {
        const SpriteAtlasData::Description atlas =
            Read("<TextureAtlas imagePath=\"a.png\">" + Sprite(c.attributes) + "</TextureAtlas>");
        EXPECT_EQ(c.kept ? 1u : 0u, atlas.frames.size()) << c.attributes;
        EXPECT_EQ(c.kept ? 0u : 1u, atlas.refusals.size()) << c.attributes;
    }
}

TEST(SpriteAtlasData, FramesPastThePixelBudgetAreRefusedAndLaterSmallOnesKept)
{
    // Four frames of 4096 x 4096 fill the budget exactly; the fifth goes past it, a 1 x 1 one too.
    ASSERT_EQ(4 * 4096LL * 4096LL, AssetFiles::MaxAtlasPixels);
    std::string sprites;
    for (int i = 0; i < 5; ++i)
        sprites += Sprite("x=\"0\" y=\"0\" w=\"4096\" h=\"4096\"");
    // These take ids 5 and 6. The 0 x 0 sprite adds no pixels, so it still fits a full budget.
    sprites += Sprite("x=\"0\" y=\"0\" w=\"1\" h=\"1\"") + Sprite("x=\"0\" y=\"0\" w=\"0\" h=\"0\"");
    const SpriteAtlasData::Description atlas =
        Read("<TextureAtlas imagePath=\"a.png\">" + sprites + "</TextureAtlas>");
    // Kept are ids 0 to 3 and 6; sprites 4 and 5 are refused.
    ASSERT_EQ(5u, atlas.frames.size());
    EXPECT_EQ(3, atlas.frames[3].id);
    EXPECT_EQ(6, atlas.frames[4].id) << "ids keep the sprites' places in the file";
    ASSERT_EQ(2u, atlas.refusals.size());
    EXPECT_NE(std::string::npos, atlas.refusals[0].find("sprite 4 ")) << atlas.refusals[0];
    EXPECT_NE(std::string::npos, atlas.refusals[0].find("budget")) << atlas.refusals[0];
}

TEST(SpriteAtlasData, OnlyAPlainImageNameIsKept)
{
    struct Case
    {
        const char* root;
        const char* image;
    };
    // "..png" is kept since only the exact name ".." is refused, not every name starting with
    // dots.
    const std::vector<Case> cases = {
        {"<TextureAtlas imagePath=\"Ten.png\">", "Ten.png"},
        {"<TextureAtlas imagePath=\"..png\">", "..png"},
        {"<TextureAtlas imagePath=\"../Ten.png\">", ""},
        {"<TextureAtlas imagePath=\"/etc/Ten.png\">", ""},
        {"<TextureAtlas imagePath=\"sub/Ten.png\">", ""},
        {"<TextureAtlas imagePath=\"..\">", ""},
        {"<TextureAtlas imagePath=\"\">", ""},
        {"<TextureAtlas>", ""},
    };
    for (const Case& c : cases)
    {
        const SpriteAtlasData::Description atlas = Read(std::string(c.root) + Sprite("w=\"2\" h=\"2\"") + "</TextureAtlas>");
        EXPECT_EQ(c.image, atlas.imageFile) << c.root;
        EXPECT_EQ(1u, atlas.frames.size()) << "the frames stay, without pixels";
        // An empty expected name starts with the terminator, which selects one refusal, a missing
        // imagePath included.
        EXPECT_EQ(*c.image ? 0u : 1u, atlas.refusals.size()) << c.root;
    }
}
