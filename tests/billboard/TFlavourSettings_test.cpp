/*
 * Table-driven checks of FlavourSettingsFor, which fills a TFlavourSettings from an edition and a
 * stored skin suffix, and of IsPlainSkinSuffix, which decides whether a suffix is one plain folder
 * name between slashes. The last test joins the two: a suffix refused by the second must come out
 * of the first as the edition's default skin.
 */
#include "TFlavourSettings.h"

#include <gtest/gtest.h>

using namespace kivra_sdl2;

namespace
{

// The first two fields are the inputs of one call, the rest the values expected back.
struct FlavourCase
{
    TFlavour flavour;
    std::string storedSuffix;
    std::string folder;
    std::string skin;
    int width;
    int height;
    int doubleZero;
};

TEST(FlavourSettings, EveryEditionHasItsRow)
{
    // The stored suffix counts only for some editions: QUORVEL keeps "/OEM_SKIN2/" but turns
    // "/SKIN7/" into "/OEM_SKIN1/", while DRENT answers "/OEM_SKIN2/" even when "/OEM_SKIN3/" is
    // stored.
    const FlavourCase cases[] = {
        {QUORVEL_FLAVOUR, "", "/QUORVEL", "/OEM_SKIN1/", 1280, 720, -1},
        {QUORVEL_FLAVOUR, "/OEM_SKIN2/", "/QUORVEL", "/OEM_SKIN2/", 1280, 720, -1},
        {QUORVEL_FLAVOUR, "/OEM_SKIN3/", "/QUORVEL", "/OEM_SKIN3/", 1280, 720, -1},
        {QUORVEL_FLAVOUR, "/SKIN7/", "/QUORVEL", "/OEM_SKIN1/", 1280, 720, -1},
        {DRENT_FLAVOUR, "/OEM_SKIN3/", "/DRENT", "/OEM_SKIN2/", 1920, 1080, -1},
        {DRENT2_FLAVOUR, "", "/DRENT2", "/OEM_SKIN2/", 1280, 720, 1},
        {PELUX_FLAVOUR, "", "/PELUX", "/OEM_SKIN2/", 1920, 1080, 0},
        {OXU_FLAVOUR, "/OEM_SKIN1/", "/OXU", "/OEM_SKIN2/", 1920, 1080, 0},
        {TALV_FLAVOUR, "/OEM_SKIN3/", "/TALV", "/OEM_SKIN3/", 1920, 1080, -1},
        {TALV_FLAVOUR, "", "/TALV", "/SKIN1/", 1920, 1080, -1},
        {TAVRUNE_FLAVOUR, "/OEM_SKIN3/", "/TAVRUNE", "/OEM_SKIN1/", 1280, 720, -1},
        {VULDEK_FLAVOUR, "", "/VULDEK", "/OEM_SKIN1/", 1920, 1080, -1},
        // MIRVANO uses TAVRUNE's artwork, but at full HD.
        {MIRVANO_FLAVOUR, "", "/TAVRUNE", "/OEM_SKIN1/", 1920, 1080, -1},
    };
    for (const FlavourCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.flavour) + " stored \"" + c.storedSuffix + "\"");
        TFlavourSettings settings;
        // A failure here ends the whole test, so later rows go unchecked; the EXPECT lines below
        // let the loop go on.
        ASSERT_TRUE(FlavourSettingsFor(c.flavour, c.storedSuffix, settings));
        EXPECT_EQ(settings.Folder, c.folder);
        EXPECT_EQ(settings.SkinSuffix, c.skin);
        EXPECT_EQ(settings.ScreenW, c.width);
        EXPECT_EQ(settings.ScreenH, c.height);
        EXPECT_EQ(settings.DoubleZero, c.doubleZero);
    }
}

TEST(FlavourSettings, UnknownFlavourHasNoRow)
{
    TFlavourSettings settings;
    // A marker that both refused calls must leave in place.
    settings.Folder = "untouched";
    EXPECT_FALSE(FlavourSettingsFor(UNKNOWN_FLAVOUR, "", settings));
    EXPECT_FALSE(FlavourSettingsFor(static_cast<TFlavour>(10), "", settings));
    EXPECT_EQ(settings.Folder, "untouched");
}

TEST(FlavourSettings, OnlyPlainFolderNamesAreKeptAsSkin)
{
    // The explicit length 5 keeps the bytes after the embedded null; without it the string would
    // end as "/a" and be refused merely for its missing closing slash.
    const std::pair<std::string, bool> cases[] = {
        {"/SKIN1/", true},     {"/OEM_SKIN3/", true}, {"/my skin/", true}, {"/a.b/", true},
        {"/../", false},       {"/./", false},        {"//", false},       {"/", false},
        {"", false},           {"SKIN1/", false},     {"/SKIN1", false},   {"/a/b/", false},
        {"/../etc/", false},   {"/..", false},        {"..", false},       {std::string("/a\0b/", 5), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("\"" + c.first + "\"");
        EXPECT_EQ(IsPlainSkinSuffix(c.first), c.second);
        // A refused suffix never reaches the image folder of an edition that keeps its skin.
        TFlavourSettings settings;
        ASSERT_TRUE(FlavourSettingsFor(TALV_FLAVOUR, c.first, settings));
        EXPECT_EQ(settings.SkinSuffix, c.second ? c.first : std::string("/SKIN1/"));
    }
}

} // namespace
