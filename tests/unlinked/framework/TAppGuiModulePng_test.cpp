/*
 * Saves small pictures with TAppGuiModule::SavePNG and reads their text entries back with
 * GetPNGInfo, while the pixels are checked through SDL_image as an independent reader. The count
 * passed to GetPNGInfo works both ways: it goes in as the capacity of the entry array and comes
 * back as the number of entries filled. The caller provides the key and text buffers, so the tests
 * build them in exact sizes to expose a copy that goes too far. The last two tests provoke
 * failures one at a time and compare the result codes and, for some, the printed message.
 */
#include "TAppGuiModule.h"

#include "SdlTestWindow.h"
#include "TempDir.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using kivra_sdl2::TAppGuiModule;

namespace
{
// A 3 x 2 image with a different colour in every pixel (three bytes a row would need padding).
const SDL_Color kPixels[2][3] = {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
                                 {{10, 20, 30, 255}, {200, 150, 100, 255}, {255, 255, 255, 255}}};

// The caller owns the surface and has to free it.
SDL_Surface* PatternSurface()
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            const SDL_Color& c = kPixels[y][x];
            SDL_Rect at{x, y, 1, 1};
            SDL_FillRect(surface, &at, SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a));
        }
    return surface;
}

// The entry only borrows both strings, so they must outlive it. The casts are needed because
// png_text has non-const pointers, and fields not set here stay zero or null.
png_text Entry(int compression, const char* key, const char* text)
{
    png_text entry{};
    entry.compression = compression;
    entry.key = const_cast<char*>(key);
    entry.text = const_cast<char*>(text);
    entry.text_length = std::strlen(text);
    return entry;
}

// Entries with buffers of exactly the sizes handed to GetPNGInfo, so that AddressSanitizer
// catches a copy past them.
struct ReadEntries
{
    // The buffers are filled with letters and hold no terminator, so an untouched one is easy to
    // recognise.
    ReadEntries(size_t count, size_t keySize, size_t textSize)
        : keys(count, std::vector<char>(keySize, 'k')), texts(count, std::vector<char>(textSize, 't')), entries(count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            // The entries point into the vectors of this same object. A copy of the struct would
            // still point into the original's buffers, and resizing a vector would leave its entry
            // dangling.
            entries[i].key = keys[i].data();
            entries[i].text = texts[i].data();
        }
    }
    // Reads up to a terminator, so it may be called only for an entry that GetPNGInfo has filled.
    std::string Key(size_t i) const { return entries[i].key; }
    std::string Text(size_t i) const { return entries[i].text; }

    std::vector<std::vector<char>> keys, texts;
    std::vector<png_text> entries;
};

class PngFiles : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(session.ok()); }
    // Runs before the members are destroyed, so the surface is freed while the SDL session still
    // exists.
    void TearDown() override { SDL_FreeSurface(image); }

    // Members are initialised in this order, so the session exists before PatternSurface makes the
    // image.
    SdlTestSession session;
    TempDir dir;
    SDL_Surface* image = PatternSurface();
};
} // namespace

TEST_F(PngFiles, PixelsAndTextsComeBackAsWritten)
{
    const std::string path = dir / "pattern.png";
    // One entry of each kind: plain, compressed and international. The last one carries a
    // character outside ASCII.
    png_text written[] = {Entry(PNG_TEXT_COMPRESSION_NONE, "Title", "Wheel 7"),
                          Entry(PNG_TEXT_COMPRESSION_zTXt, "Comment", "compressed text, compressed text"),
                          Entry(PNG_ITXT_COMPRESSION_NONE, "Author", "Zoë")};
    ASSERT_EQ(0, TAppGuiModule::SavePNG(image, path, written, 3));

    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(nullptr, loaded) << IMG_GetError();
    EXPECT_EQ(3, loaded->w);
    EXPECT_EQ(2, loaded->h);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(kPixels[y][x], SurfacePixel(loaded, x, y)) << x << "," << y << " " << ToString(SurfacePixel(loaded, x, y));
    SDL_FreeSurface(loaded);

    // 80 bytes hold the longest key of 79 characters and its terminator.
    ReadEntries read(10, 80, 64);
    int32_t count = 10;
    ASSERT_EQ(0, TAppGuiModule::GetPNGInfo(path, read.entries.data(), &count));
    ASSERT_EQ(3, count);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(written[i].compression, read.entries[i].compression) << i;
        EXPECT_EQ(written[i].key, read.Key(i));
        EXPECT_EQ(written[i].text, read.Text(i));
        // The length counts bytes without the terminator, so a character of two bytes in UTF-8
        // counts twice.
        EXPECT_EQ(std::strlen(written[i].text), read.entries[i].text_length) << i;
    }
    EXPECT_EQ('k', read.keys[3][0]) << "entries beyond the count stay untouched";
}

TEST_F(PngFiles, CountIsTheSmallerOfCapacityAndEntriesAndStaysWithoutTexts)
{
    const std::string withTexts = dir / "texts.png";
    png_text written[] = {Entry(PNG_TEXT_COMPRESSION_NONE, "A", "1"), Entry(PNG_TEXT_COMPRESSION_NONE, "B", "2"),
                          Entry(PNG_TEXT_COMPRESSION_NONE, "C", "3")};
    ASSERT_EQ(0, TAppGuiModule::SavePNG(image, withTexts, written, 3));
    const std::string without = dir / "plain.png";
    ASSERT_EQ(0, TAppGuiModule::SavePNG(image, without, nullptr, 0));

    struct Case
    {
        std::string path;
        int32_t capacity, count;
    };
    // Three texts give 3, 2 and 0 for the capacities 10, 2 and 0. A file without texts succeeds
    // but leaves the count at the 10 passed in, so there it does not tell how many entries were
    // filled.
    const Case cases[] = {{withTexts, 10, 3}, {withTexts, 2, 2}, {withTexts, 0, 0}, {without, 10, 10}};
    for (const Case& c : cases)
    {
        ReadEntries read(10, 80, 16);
        int32_t count = c.capacity;
        EXPECT_EQ(0, TAppGuiModule::GetPNGInfo(c.path, read.entries.data(), &count)) << c.path;
        EXPECT_EQ(c.count, count) << c.path << " capacity " << c.capacity;
        // Only with room for two entries is the second key filled. Otherwise its buffer has no
        // terminator and Key would read past its end.
        if (c.capacity >= 2 && c.path == withTexts)
        {
            EXPECT_EQ("B", read.Key(1));
        }
    }
}

TEST_F(PngFiles, TextsAreCutToTheCallersBuffers)
{
    const std::string path = dir / "long.png";
    const std::string longKey(79, 'K'); // the longest key libpng accepts
    const std::string longText(300, 'x');
    png_text written[] = {Entry(PNG_TEXT_COMPRESSION_NONE, longKey.c_str(), longText.c_str()),
                          Entry(PNG_TEXT_COMPRESSION_zTXt, "Z", longText.c_str())};
    ASSERT_EQ(0, TAppGuiModule::SavePNG(image, path, written, 2));

    ReadEntries read(2, 8, 16);
    int32_t count = 2;
    // The sizes passed must match the buffers made above. One byte of each goes to the terminator,
    // which leaves 7 characters of the key and 15 of the text.
    ASSERT_EQ(0, TAppGuiModule::GetPNGInfo(path, read.entries.data(), &count, 8, 16));
    ASSERT_EQ(2, count);
    EXPECT_EQ(std::string(7, 'K'), read.Key(0));
    EXPECT_EQ(std::string(15, 'x'), read.Text(0));
    // For a text that was cut, the length is that of the copied part and not the original 300.
    EXPECT_EQ(15u, read.entries[0].text_length);
    EXPECT_EQ(std::string(15, 'x'), read.Text(1));

    // Without a text buffer only the key is copied, and the length tells how large a buffer would need to be.
    ReadEntries sizes(1, 80, 1);
    // With room for one entry only the first, uncompressed text is looked at. Its length comes
    // back as 300, so a buffer for the whole text needs 301 bytes.
    sizes.entries[0].text = nullptr;
    count = 1;
    ASSERT_EQ(0, TAppGuiModule::GetPNGInfo(path, sizes.entries.data(), &count));
    EXPECT_EQ(longKey, sizes.Key(0));
    EXPECT_EQ(longText.size(), sizes.entries[0].text_length);
}

TEST_F(PngFiles, AnOversizedCompressedTextIsSkippedNotExpanded)
{
    const std::string path = dir / "bomb.png";
    // Four mebibytes of a single letter shrink to almost nothing. The size check after saving
    // makes sure that the file really is small while its text is large.
    const std::string huge(4 * 1024 * 1024, 'a'); // a few kilobytes once compressed
    png_text written[] = {Entry(PNG_TEXT_COMPRESSION_zTXt, "Huge", huge.c_str()),
                          Entry(PNG_TEXT_COMPRESSION_NONE, "Small", "ok")};
    ASSERT_EQ(0, TAppGuiModule::SavePNG(image, path, written, 2));
    ASSERT_LT(std::filesystem::file_size(path), 100000u);

    ReadEntries read(4, 80, 16);
    int32_t count = 4;
    ASSERT_EQ(0, TAppGuiModule::GetPNGInfo(path, read.entries.data(), &count));
    // The skipped entry takes no place in the array: the small one moves to index 0, and the call
    // still succeeds.
    ASSERT_EQ(1, count);
    EXPECT_EQ("Small", read.Key(0));
    EXPECT_EQ("ok", read.Text(0));
}

TEST_F(PngFiles, SaveReportsEachFailure)
{
    const std::string blocker = dir / "file";
    // The unnamed stream is closed at the end of the statement, so the file exists before a path
    // through it is tried.
    std::ofstream(blocker) << "a regular file where a folder is expected";
    png_text invalid[] = {Entry(PNG_TEXT_COMPRESSION_NONE, "", "a text needs a keyword")};

    struct Case
    {
        const char* what;
        SDL_Surface* image;
        std::string path;
        png_text* metadata;
        int32_t count;
        int32_t result;
    };
    // Each case has one thing wrong. /dev/full can be opened but refuses what is written to it, so
    // it fails at the same stage as the invalid key and shares its -4, while a path that cannot be
    // opened gives -3.
    const Case cases[] = {
        {"no image", nullptr, dir / "a.png", nullptr, 0, -7},
        {"no file name", image, "", nullptr, 0, -6},
        {"folder is a file", image, blocker + "/a.png", nullptr, 0, -3},
        {"invalid key", image, dir / "key.png", invalid, 1, -4},
        {"device full", image, "/dev/full", nullptr, 0, -4},
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStdout();
        const int32_t result = TAppGuiModule::SavePNG(c.image, c.path, c.metadata, c.count);
        // Text still waiting in the stdio buffer would otherwise be missing from the captured
        // output.
        std::fflush(stdout);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.result, result) << c.what << ": " << printed;
        if (c.result == -3)
        {
            EXPECT_NE(std::string::npos, printed.find("Error opening file: Not a directory.")) << printed;
        }
    }
}

TEST_F(PngFiles, ReadReportsEachFailureAndKeepsTheCount)
{
    const std::string notPng = dir / "text.png";
    std::ofstream(notPng) << "this is not a picture";
    const std::string good = dir / "good.png";
    png_text written[] = {Entry(PNG_TEXT_COMPRESSION_NONE, "Title", "t")};
    ASSERT_EQ(0, TAppGuiModule::SavePNG(image, good, written, 1));
    const std::string truncated = dir / "truncated.png";
    {
        // The inner block closes both streams, so the shortened file is complete on disk before it
        // is read.
        std::ifstream in(good, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // 20 bytes are the 8 of the signature, 8 for the length and type of the header chunk and 4
        // of its 13 data bytes.
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 20); // signature and half a header
    }
    const std::string empty = dir / "empty.png";
    // Creates an empty file. The braces matter: with parentheses the statement would declare a new
    // stream named empty.
    std::ofstream{empty};

    ReadEntries read(4, 80, 16);
    int32_t count = 4;
    struct Case
    {
        std::string path;
        png_text* entries;
        int32_t* count;
        int32_t result;
    };
    // A missing argument or a file that cannot be opened gives -1. A file that opens but holds no
    // complete PNG header gives -2.
    const Case cases[] = {
        {good, nullptr, &count, -1},
        {good, read.entries.data(), nullptr, -1},
        {dir / "missing.png", read.entries.data(), &count, -1},
        {notPng, read.entries.data(), &count, -2},
        {truncated, read.entries.data(), &count, -2},
        {empty, read.entries.data(), &count, -2},
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStdout();
        const int32_t result = TAppGuiModule::GetPNGInfo(c.path, c.entries, c.count);
        std::fflush(stdout);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.result, result) << c.path << ": " << printed;
        // The variable is shared by the cases and never set back, so a single failure that wrote
        // to it would show here.
        EXPECT_EQ(4, count) << c.path;
        if (c.path == dir / "missing.png")
        {
            EXPECT_EQ("Can not load " + c.path + "\n", printed);
        }
    }
    // After six failures the first key buffer still holds its filling, so none of them wrote to
    // it.
    EXPECT_EQ('k', read.keys[0][0]);
}
