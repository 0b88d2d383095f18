/*
 * Checks TTerminalLoader, a loading screen with a centred logo and a status line below it. The
 * status text comes either from SetDisplayMessage or, in TAKE_LAST_LOG mode, from the newest log
 * line, which drawLogic fetches. The tests draw the loader on black and probe pixels, or read the
 * status label directly.
 */
#include "TTerminalLoader.h"

#include "CapturedLog.h"
#include "ComponentWindow.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

// The generated logo: 200 x 100, blue.
const SDL_Color kLogo{0, 0, 255, 255};
const SDL_Color kBlack{0, 0, 0, 255};
const SDL_Color kWhite{255, 255, 255, 255};

class TerminalLoaderTest : public ComponentWindowTest
{
protected:
    // Whether any pixel of the rectangle is (nearly) white.
    bool AnyWhiteIn(int x, int y, int w, int h)
    {
        // Testing every second column and row needs only a quarter of the pixel reads, and the
        // search stops at the first hit. The tolerance of 30 accepts the slightly darker pixels of
        // smoothed text.
        for (int py = y; py < y + h; py += 2)
            for (int px = x; px < x + w; px += 2)
                if (Near(At(px, py), kWhite, 30))
                    return true;
        return false;
    }
};

} // namespace

TEST_F(TerminalLoaderTest, LogoCentredAndStatusLineAlongTheBottomQuarter)
{
    TTerminalLoader loader(Renderer(), 0, 0, 640, 480, "pLoader");
    Tlabel* status = loader.StatusLabel();
    ASSERT_NE(nullptr, status);
    EXPECT_EQ("statusLabelXOTHLoader", status->getName());
    EXPECT_EQ(&loader, status->getParent());
    EXPECT_EQ("", status->GetText());
    EXPECT_EQ(TTerminalLoader::FIXED, loader.GetBehavior());

    loader.SetDisplayMessage("Connecting");
    DrawOnBlack(loader);
    // The logo at its own size in the middle: (220, 190) to (419, 289).
    EXPECT_EQ(kLogo, At(220, 190));
    EXPECT_EQ(kLogo, At(419, 289));
    EXPECT_EQ(kBlack, At(219, 240));
    EXPECT_EQ(kBlack, At(420, 240));
    EXPECT_EQ(kBlack, At(320, 290));

    // White text centred in the rectangle (0, 360, 640, 120).
    EXPECT_EQ("Connecting", status->GetText());
    // The label's size is read after drawing and not fixed here, because it depends on the text;
    // the expected place is worked out from it.
    const int tw = status->getWidth(), th = status->getHeight();
    EXPECT_GT(th, 20) << "34-point text";
    EXPECT_EQ(320 - tw / 2, status->getX());
    EXPECT_EQ(360 + 60 - th / 2, status->getY());
    EXPECT_TRUE(AnyWhiteIn(status->getX(), status->getY(), tw, th));
    // The logo is blue, so white above row 350 could only be misplaced text.
    EXPECT_FALSE(AnyWhiteIn(0, 0, 640, 350));
}

TEST_F(TerminalLoaderTest, LoaderAwayFromTheCornerCentresItsLogoInItsOwnArea)
{
    TTerminalLoader loader(Renderer(), 100, 50, 400, 300, "pLoader");
    DrawOnBlack(loader);
    // (100 + 100, 50 + 100) to (399, 249).
    EXPECT_EQ(kLogo, At(200, 150));
    EXPECT_EQ(kLogo, At(399, 249));
    EXPECT_EQ(kBlack, At(199, 200));
    EXPECT_EQ(kBlack, At(400, 200));
}

TEST_F(TerminalLoaderTest, TakeLastLogFollowsTheNewestLogLine)
{
    CapturedLog log;
    TTerminalLoader loader(Renderer(), 0, 0, 640, 480, "pLoader");
    loader.SetDisplayMessage("fixed");
    log.Manager().WriteLog(3, 0, "%s", "database connected");
    // drawLogic is called without drawing, so these checks concern the label's text alone.
    loader.drawLogic();
    EXPECT_EQ("fixed", loader.StatusLabel()->GetText()) << "fixed mode keeps its message";

    loader.SetBehavior(TTerminalLoader::TAKE_LAST_LOG);
    loader.drawLogic();
    EXPECT_EQ("database connected", loader.StatusLabel()->GetText());
    DrawOnBlack(loader);
    // The texture's address stands for one rendering: the same pointer after another drawLogic and
    // draw means that the text was not rendered again.
    SDL_Texture* rendered = loader.StatusLabel()->GetTargetTexture();
    ASSERT_NE(nullptr, rendered);

    // An unchanged line is not rendered again; a new one is.
    loader.drawLogic();
    DrawOnBlack(loader);
    EXPECT_EQ(rendered, loader.StatusLabel()->GetTargetTexture());
    log.Manager().WriteLog(3, 0, "%s", "wheel online");
    loader.drawLogic();
    EXPECT_EQ("wheel online", loader.StatusLabel()->GetText());
}

TEST_F(TerminalLoaderTest, WithoutTheLogoOnlyTheStatusLineIsDrawn)
{
    // An image folder with the status font but no logo.
    TempDir folder;
    // The font is copied so that the status line can still be rendered; only the logo is absent
    // from this folder.
    std::filesystem::copy_file(GeneratedArtwork("AppFont.ttf"), folder / "AppFont.ttf");
    // The folder is set before the loader is created, so its pictures and font are looked up there
    // from the start.
    MyUtils::SetImageDir(folder.Path().string() + "/");
    TTerminalLoader loader(Renderer(), 0, 0, 640, 480, "pLoader");
    loader.SetDisplayMessage("Loading");
    DrawOnBlack(loader);
    EXPECT_FALSE(AnyWhiteIn(0, 0, 640, 350));
    // The middle of the window, where the logo would be, stays black.
    EXPECT_EQ(kBlack, At(320, 240));
    Tlabel* status = loader.StatusLabel();
    ASSERT_NE(nullptr, status->GetTargetTexture());
    EXPECT_TRUE(AnyWhiteIn(status->getX(), status->getY(), status->getWidth(), status->getHeight()));
}
