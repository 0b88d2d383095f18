#include "TVideoControl2.h"

#include "TempDir.h"
#include "TestApplication.h"
#include "VideoTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using videotest::PlayerProbe;
using videotest::WaitFor;
using videotest::IsBlueish;
using videotest::IsGreenish;
using videotest::IsReddish;

namespace
{

// The grey that picture n of Clip25 shows (luma 16 + 5n, limited range).
int GreyOfPicture(int n)
{
    return static_cast<int>(5 * n * 255.0 / 219.0 + 0.5);
}

class VideoPlayerTest : public videotest::VideoWindowTest
{
protected:
    // Loads the whole clip into the queue and waits until the reader has reached its end.
    void LoadAll(PlayerProbe& player, const std::string& clip, bool fast = false)
    {
        ASSERT_EQ(0, player.LoadVideo(clip, false, 0, fast));
        ASSERT_TRUE(WaitFor([&] { return player.Finished(); }));
    }
};

TEST_F(VideoPlayerTest, LoadLeavesThePlayerHiddenRefusesASecondLoadAndCanBeReusedAfterFree)
{
    auto player = MakePlayer();
    ASSERT_EQ(0, player->LoadVideo(videotest::Clip25(), true, 30, false));
    EXPECT_TRUE(player->IsLoaded());
    EXPECT_FALSE(player->isVisible());
    EXPECT_EQ(-1, player->LoadVideo(videotest::ShortClip(), true, 30, false));

    ASSERT_TRUE(WaitFor([&] { return player->GetFrameRate() == 25; }));
    EXPECT_EQ(1000, player->Duration());

    player->Show();
    EXPECT_EQ(0, player->FreeVideo(true));
    EXPECT_FALSE(player->IsLoaded());
    EXPECT_FALSE(player->isVisible());
    EXPECT_EQ(nullptr, player->Texture());
    EXPECT_EQ(0u, player->Queued());

    ASSERT_EQ(0, player->LoadVideo(videotest::ShortClip(), true, 30, false));
    ASSERT_TRUE(WaitFor([&] { return player->Finished(); }));
    EXPECT_EQ(10u, player->Queued());
    EXPECT_EQ(400, player->Duration());
}

TEST_F(VideoPlayerTest, ActionListenersComeWithTheFirstLoadOfAnExistingFileAndDoNotPileUpOnReloads)
{
    TestApplication app;
    auto handlers = [&](const char* name) {
        kivra_sdl2::TAction* action = app.GetAction(name);
        return action ? action->GetHandlersCount(kivra_sdl2::ACTION_NORMAL) : 0;
    };
    {
        auto player = MakePlayer();
        EXPECT_EQ(-1, player->LoadVideo("/nonexistent/folder/clip.mp4", true, 30, false));
        EXPECT_FALSE(player->IsLoaded());
        EXPECT_EQ(0u, handlers("SlowDownVideo"));
        EXPECT_EQ(0u, handlers("SpeedUpVideo"));

        for (int load = 0; load < 3; ++load)
        {
            ASSERT_EQ(0, player->LoadVideo(videotest::ShortClip(), true, 30, false));
            player->FreeVideo(true);
        }
        EXPECT_EQ(1u, handlers("SlowDownVideo"));
        EXPECT_EQ(1u, handlers("SpeedUpVideo"));

        ASSERT_EQ(0, player->LoadVideo(videotest::Clip25(), true, 30, false));
        // Once the reader has read the whole clip, nothing takes the counts away before they are read.
        ASSERT_TRUE(WaitFor([&] { return player->GetFrameRate() == 25 && player->Finished(); }));
        app.GenerateAction_immediate("SlowDownVideo", nullptr, kivra_sdl2::ACTION_ANY);
        app.GenerateAction_immediate("SpeedUpVideo", nullptr, kivra_sdl2::ACTION_ANY);
        EXPECT_EQ(1, player->SlowDownCount());
        EXPECT_EQ(1, player->SpeedUpCount());
    }
    EXPECT_EQ(0u, handlers("SlowDownVideo"));
    EXPECT_EQ(0u, handlers("SpeedUpVideo"));
}

TEST_F(VideoPlayerTest, SpeedCountsAreTheWholePicturesIn100MsMinusOne)
{
    struct Case
    {
        int frameRate;
        int expected;
    };
    const Case cases[] = {{25, 1}, {50, 4}, {10, 0}, {30, 2}, {-1, -1}};
    auto player = MakePlayer();
    for (const Case& c : cases)
    {
        player->SetFrameRate(c.frameRate);
        player->_SlowDown(100);
        player->_SpeedUp(100);
        EXPECT_EQ(c.expected, player->SlowDownCount()) << "rate " << c.frameRate;
        EXPECT_EQ(c.expected, player->SpeedUpCount()) << "rate " << c.frameRate;
    }
}

// A clip of 40 ms pictures: one picture per drawn frame while frames come at most 79 ms apart,
// every second picture from 80 to 100 ms, and nothing at all beyond 100 ms.
TEST_F(VideoPlayerTest, EachDrawnFrameShowsOnePictureDroppingOnlyThoseMoreThan39MsLate)
{
    struct Case
    {
        Uint32 stepMs;
        std::vector<int> clocks;
    };
    const Case cases[] = {
        {16, {0, 40, 80, 120, 160}},  {60, {0, 40, 80, 120, 160}},   {79, {0, 40, 80, 120, 160}},
        {80, {0, 80, 160, 240, 320}}, {100, {0, 80, 160, 240, 320}}, {101, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        auto player = MakePlayer();
        LoadAll(*player, videotest::Clip25());
        player->Show();
        std::vector<int> clocks;
        for (size_t frame = 0; frame < c.clocks.size(); ++frame)
        {
            Frame(*player, frame == 0 ? 0 : c.stepMs);
            clocks.push_back(player->Clock());
            const int picture = player->Clock() / 40;
            EXPECT_NEAR(GreyOfPicture(picture), At(160, 120).r, 4) << "step " << c.stepMs << ", frame " << frame;
        }
        EXPECT_EQ(c.clocks, clocks) << "step " << c.stepMs;
    }
}

TEST_F(VideoPlayerTest, AFirstPictureMoreThanASecondAheadIsDroppedWhenPlaybackStarts)
{
    auto player = MakePlayer();
    LoadAll(*player, videotest::LateClip());
    ASSERT_EQ(2000, player->QueuedTimes().front());
    const size_t queued = player->Queued();
    player->Show();
    Frame(*player, 0);
    EXPECT_EQ(2040, player->Clock());
    EXPECT_EQ(queued - 2, player->Queued());
}

TEST_F(VideoPlayerTest, AClipThatEndsWithoutLoopingHidesItselfAndStopsPlayingInItsLast120Ms)
{
    auto player = MakePlayer();
    LoadAll(*player, videotest::Clip25());
    ASSERT_EQ(1000, player->Duration());
    player->Show();
    EXPECT_FALSE(player->IsPlaying());
    int frames = 0;
    while (player->isVisible() && frames++ < 100)
    {
        Frame(*player, 16);
        if (player->isVisible())
        {
            EXPECT_EQ(player->Clock() < 880, player->IsPlaying()) << "clock " << player->Clock();
        }
    }
    EXPECT_FALSE(player->isVisible());
    EXPECT_EQ(960, player->Clock());
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(1u, mLog.Containing("[AVI] Start playing video paced25.mp4").size());
    EXPECT_EQ(1u, mLog.Containing("[AVI] Loading video " + videotest::Clip25()).size());
}

TEST_F(VideoPlayerTest, ALoopingClipStartsItsNextPassFromTheFirstPicture)
{
    auto player = MakePlayer();
    ASSERT_EQ(0, player->LoadVideo(videotest::ShortClip(), true, 30, false));
    player->LoopVideo();
    EXPECT_TRUE(player->HasLoopEnded()) << "before the first picture the clock is -1";
    ASSERT_TRUE(WaitFor([&] { return player->Finished(); }));
    player->Show();

    auto starts = [&] { return mLog.Containing("[AVI] Start playing video short25.mp4").size(); };
    bool sawLaterPicture = false;
    ASSERT_TRUE(WaitFor([&] {
        Frame(*player, 16);
        sawLaterPicture = sawLaterPicture || !player->HasLoopEnded();
        return starts() == 2;
    }));
    EXPECT_TRUE(sawLaterPicture);
    EXPECT_EQ(0, player->Clock());
    EXPECT_TRUE(player->HasLoopEnded());
    EXPECT_TRUE(player->isVisible());

    // The second pass plays its pictures in order again.
    ASSERT_TRUE(WaitFor([&] { return player->Queued() >= 3; }));
    Frame(*player, 16);
    EXPECT_EQ(40, player->Clock());
    EXPECT_FALSE(player->HasLoopEnded());
}

TEST_F(VideoPlayerTest, AHoldKeepsThePictureOnceForItsLengthWhenTheClockReachesItsTime)
{
    auto player = MakePlayer();
    LoadAll(*player, videotest::Clip25());
    player->PauseOn(200, 5000);
    player->Show();
    Frame(*player, 0);
    while (player->Clock() < 200)
        Frame(*player, 16);
    ASSERT_EQ(200, player->Clock());
    EXPECT_FALSE(player->IsPaused());

    Frame(*player, 16);
    EXPECT_TRUE(player->IsPaused());
    for (int step = 0; step < 50; ++step)
    {
        Frame(*player, 100);
        EXPECT_TRUE(player->IsPaused()) << "after " << (step + 1) * 100 << " ms";
        EXPECT_EQ(200, player->Clock());
    }
    Frame(*player, 16);
    EXPECT_FALSE(player->IsPaused());
    EXPECT_EQ(240, player->Clock());

    // Without PauseOff the next hold of this pass does not happen.
    player->PauseOn(400, 1000);
    while (player->isVisible() && player->Clock() < 600)
    {
        Frame(*player, 16);
        EXPECT_FALSE(player->IsPaused()) << "clock " << player->Clock();
    }
}

TEST_F(VideoPlayerTest, FastModeScalesPictureTimesAndTheHoldTime)
{
    auto player = MakePlayer();
    LoadAll(*player, videotest::Clip25(), true);
    const std::vector<int> times = player->QueuedTimes();
    ASSERT_GE(times.size(), 3u);
    EXPECT_EQ(0, times[0]);
    EXPECT_EQ(20, times[1]);
    EXPECT_EQ(40, times[2]);
    player->PauseOn(400, 1000);
    EXPECT_EQ(200u, player->PauseInTime());
    player->PauseOff();
    EXPECT_EQ(0xFFFFFFFFu, player->PauseInTime());
}

TEST_F(VideoPlayerTest, TheQueueStopsOnePictureAboveItsCapAndACapOfZeroReadsNothing)
{
    auto player = MakePlayer();
    ASSERT_EQ(0, player->LoadVideo(videotest::Clip25(), true, 5, false));
    ASSERT_TRUE(WaitFor([&] { return player->Queued() == 6; }));
    player->Show();
    size_t most = 0;
    for (int frame = 0; frame < 10; ++frame)
    {
        Frame(*player, 16);
        ASSERT_TRUE(WaitFor([&] { return player->Queued() == 6 || player->Finished(); }));
        most = std::max(most, player->Queued());
    }
    EXPECT_EQ(6u, most);

    player->FreeVideo(true);
    const size_t starts = mLog.Containing("[AVI] Start playing video").size();
    ASSERT_EQ(0, player->LoadVideo(videotest::Clip25(), true, 0, false));
    ASSERT_TRUE(WaitFor([&] { return player->Finished(); }));
    EXPECT_EQ(0u, player->Queued());
    player->Show();
    Frame(*player, 16);
    EXPECT_FALSE(player->isVisible());
    EXPECT_EQ(starts, mLog.Containing("[AVI] Start playing video").size());
}

TEST_F(VideoPlayerTest, SlowDownRepeatsTheNextPictureAndSpeedUpSkipsTheNextPacket)
{
    struct Case
    {
        const char* name;
        void (TVideoControl2::*change)();
        std::vector<int> queued;
    };
    const Case cases[] = {
        {"SlowDown", &TVideoControl2::SlowDown, {40, 80, 120, 120}},
        {"SpeedUp", &TVideoControl2::SpeedUp, {40, 80, 160}},
    };
    for (const Case& c : cases)
    {
        auto player = MakePlayer();
        ASSERT_EQ(0, player->LoadVideo(videotest::IntraClip(), true, 2, false));
        ASSERT_TRUE(WaitFor([&] { return player->Queued() == 3; }));
        EXPECT_EQ(25, player->GetFrameRate());
        ((*player).*(c.change))();
        player->Show();
        Frame(*player, 0);
        ASSERT_TRUE(WaitFor([&] { return player->Queued() == c.queued.size(); })) << c.name;
        EXPECT_EQ(c.queued, player->QueuedTimes()) << c.name;
    }
}

TEST_F(VideoPlayerTest, CropMarginsLeaveRowsOfThePictureOut)
{
    struct Case
    {
        int top;
        bool (*expectedAtRow20)(const SDL_Color&);
    };
    const Case cases[] = {{0, &IsBlueish}, {60, &IsGreenish}};
    for (const Case& c : cases)
    {
        auto player = MakePlayer();
        ASSERT_EQ(0, player->LoadVideo(videotest::BandedClip(), true, 30, false));
        ASSERT_TRUE(WaitFor([&] { return player->Queued() > 3; }));
        player->CropVideo(c.top, 0, 0, 0);
        player->Show();
        Frame(*player, 0);
        ASSERT_NE(nullptr, player->Texture());
        EXPECT_TRUE(c.expectedAtRow20(At(160, 20))) << "top " << c.top << ": " << ToString(At(160, 20));
        EXPECT_TRUE(IsGreenish(At(160, 200))) << "top " << c.top << ": " << ToString(At(160, 200));
    }
}

// What is left of the picture after the margins is cut to the place's shape, evenly on both sides,
// never stretched: the wheel cameras are 16:9, the layouts' places are not.
TEST(VideoFill, TheSourceIsCutToThePlacesShape)
{
    struct Case
    {
        const char* what;
        SDL_Rect source;
        int placeW, placeH;
        SDL_Rect expected;
    };
    const Case cases[] = {
        {"720p less 162 rows into 795 x 288", {0, 162, 1280, 558}, 795, 288, {0, 209, 1280, 464}},
        {"720p less 60 columns each side into 587 x 444", {60, 0, 1160, 720}, 587, 444, {164, 0, 952, 720}},
        {"720p less 125 rows into 792 x 325", {0, 125, 1280, 595}, 792, 325, {0, 160, 1280, 525}},
        {"the same shape", {0, 0, 320, 180}, 1280, 720, {0, 0, 320, 180}},
        {"a place of no size", {0, 0, 320, 180}, 0, 720, {0, 0, 320, 180}},
        {"margins larger than the picture", {0, 0, -10, 180}, 100, 100, {0, 0, -10, 180}},
    };
    for (const Case& c : cases)
    {
        const SDL_Rect got = TVideoControl2::FillSource(c.source, c.placeW, c.placeH);
        EXPECT_TRUE(got.x == c.expected.x && got.y == c.expected.y && got.w == c.expected.w && got.h == c.expected.h)
            << c.what << ": (" << got.x << ", " << got.y << ", " << got.w << ", " << got.h << ")";
    }
}

TEST_F(VideoPlayerTest, AWidePictureFillsANarrowerPlaceWithoutStretching)
{
    auto player = MakePlayer();
    ASSERT_EQ(0, player->LoadVideo(videotest::WideBandedClip(), true, 30, false));
    ASSERT_TRUE(WaitFor([&] { return player->Queued() > 3; }));
    player->Show();
    Frame(*player, 0);
    ASSERT_NE(nullptr, player->Texture());
    // 320 x 180 into 320 x 240: the middle 240 columns fill the place, the side bands are cut off.
    for (int x : {2, 160, 317})
        for (int y : {5, 120, 235})
            EXPECT_TRUE(IsGreenish(At(x, y))) << x << ", " << y << ": " << ToString(At(x, y));
}

TEST_F(VideoPlayerTest, ThePictureFollowsItsParentsMovement)
{
    TGuiComponent parent(Renderer(), 0, 0, 320, 240, "pPanel");
    auto player = MakePlayer(SDL_Rect{10, 20, 100, 80});
    player->setParent(&parent);
    LoadAll(*player, videotest::Clip25());
    player->Show();
    Frame(*player, 0);
    EXPECT_EQ(10, player->Dest().x);
    parent.setX(30);
    parent.setY(5);
    Frame(*player, 16);
    EXPECT_EQ(40, player->Dest().x);
    EXPECT_EQ(25, player->Dest().y);
    player->setParent(nullptr);
}

TEST_F(VideoPlayerTest, ZoomGrowsTowardTheExtendedRectangleAndShrinksBack)
{
    auto player = MakePlayer(SDL_Rect{100, 100, 200, 100});
    player->SetExtendedSize(0, 0, 400, 300);
    player->SetFullscreen(true);
    auto rect = [&] {
        const SDL_Rect r = player->Dest();
        return std::vector<int>{r.x, r.y, r.w, r.h};
    };
    player->resize();
    EXPECT_EQ((std::vector<int>{94, 94, 211, 111}), rect());
    for (int step = 0; step < 40; ++step)
        player->resize();
    EXPECT_EQ((std::vector<int>{0, 0, 400, 300}), rect());

    player->SetFullscreen(false);
    for (int step = 0; step < 40; ++step)
        player->resize();
    EXPECT_EQ((std::vector<int>{100, 100, 200, 100}), rect());
}

TEST_F(VideoPlayerTest, AFileThatIsNoVideoLeavesThePlayerLoadedButSilent)
{
    TempDir dir;
    const std::string path = dir / "notes.mp4";
    std::ofstream(path) << "this is no video\n";
    auto player = MakePlayer();
    ASSERT_EQ(0, player->LoadVideo(path, true, 30, false));
    EXPECT_TRUE(player->IsLoaded());
    ASSERT_TRUE(WaitFor([&] { return !mLog.Containing("[AVI] LoadVideo ERROR: ").empty(); }));
    const auto lines = mLog.Containing("[AVI] LoadVideo ERROR: ");
    EXPECT_EQ(4u, lines.front().LogType);
    EXPECT_NE(std::string::npos, lines.front().Message.find(path));
    player->Show();
    Frame(*player, 16);
    EXPECT_EQ(nullptr, player->Texture());
    EXPECT_FALSE(player->IsPlaying());
}

// The reader must stop and be joined whatever it is doing when the player goes.
TEST_F(VideoPlayerTest, FreeingOrDestroyingThePlayerEndsTheReaderInEveryState)
{
    struct Case
    {
        const char* state;
        std::function<void(PlayerProbe&)> reach;
        bool destroyOnly;
    };
    const std::string clip = videotest::Clip25();
    const Case cases[] = {
        {"opening", [&](PlayerProbe& p) { ASSERT_EQ(0, p.LoadVideo(clip, true, 30, false)); }, false},
        {"throttled by the cap",
         [&](PlayerProbe& p) {
             ASSERT_EQ(0, p.LoadVideo(clip, true, 2, false));
             ASSERT_TRUE(WaitFor([&] { return p.Queued() == 3; }));
         },
         false},
        {"waiting to loop",
         [&](PlayerProbe& p) {
             ASSERT_EQ(0, p.LoadVideo(clip, false, 0, false));
             p.LoopVideo();
             ASSERT_TRUE(WaitFor([&] { return p.Finished(); }));
         },
         false},
        {"ended",
         [&](PlayerProbe& p) {
             ASSERT_EQ(0, p.LoadVideo(clip, false, 0, false));
             ASSERT_TRUE(WaitFor([&] { return p.Finished(); }));
         },
         false},
        {"freed without clearing",
         [&](PlayerProbe& p) {
             ASSERT_EQ(0, p.LoadVideo(clip, true, 2, false));
             p.FreeVideo(false);
         },
         true},
    };
    for (const Case& c : cases)
    {
        for (bool destroy : {false, true})
        {
            if (c.destroyOnly && !destroy)
                continue;
            auto player = MakePlayer();
            c.reach(*player);
            if (destroy)
                player.reset();
            else
            {
                EXPECT_EQ(0, player->FreeVideo(true)) << c.state;
                EXPECT_FALSE(player->IsLoaded()) << c.state;
                EXPECT_EQ(0u, player->Queued()) << c.state;
                // The same player takes the next video.
                ASSERT_EQ(0, player->LoadVideo(clip, true, 30, false)) << c.state;
            }
        }
    }
}

TEST(VideoInterruptCheck, LocalReadsAreCutAfter1500MsWithoutARefreshedStamp)
{
    FakeClock clock(5000);
    TVideoControl2::timeout2 = 0;
    EXPECT_EQ(0, TVideoControl2::decode_interrupt_cb(nullptr));
    EXPECT_EQ(5000u, TVideoControl2::timeout2.load());
    clock.Advance(1500);
    EXPECT_EQ(0, TVideoControl2::decode_interrupt_cb(nullptr));
    clock.Advance(1);
    EXPECT_EQ(1, TVideoControl2::decode_interrupt_cb(nullptr));
    TVideoControl2::timeout2 = clock.Now();
    EXPECT_EQ(0, TVideoControl2::decode_interrupt_cb(nullptr));
}

TEST(VideoFileCallbacks, ReadAndSeekFromTheStartOnly)
{
    FILE* file = std::tmpfile();
    ASSERT_NE(nullptr, file);
    std::fputs("abcdef", file);
    uint8_t buffer[8] = {0};
    EXPECT_EQ(2, TVideoControl2::seekData(file, 2, SEEK_SET));
    EXPECT_EQ(3, TVideoControl2::readData(file, buffer, 3));
    EXPECT_EQ("cde", std::string(reinterpret_cast<char*>(buffer), 3));
    EXPECT_EQ(-1, TVideoControl2::seekData(file, 0, SEEK_END));
    EXPECT_EQ(-1, TVideoControl2::seekData(file, 1, SEEK_CUR));
    EXPECT_EQ(-1, TVideoControl2::readData(nullptr, buffer, 1));
    EXPECT_EQ(-1, TVideoControl2::readData(file, nullptr, 1));
    std::fclose(file);
}

TEST(VideoLogNames, PasswordsInAddressesAreMasked)
{
    struct Case
    {
        std::string name;
        std::string logged;
    };
    const Case cases[] = {
        {"rtsp://admin:secret@127.0.0.1:554/stream1", "rtsp://admin:***@127.0.0.1:554/stream1"},
        {"http://127.0.0.1:8080/live", "http://127.0.0.1:8080/live"},
        {"http://viewer@127.0.0.1/live", "http://viewer@127.0.0.1/live"},
        {"http://127.0.0.1:80/live?user=a:b@c", "http://127.0.0.1:80/live?user=a:b@c"},
        {"/videos/a:b@c.mp4", "/videos/a:b@c.mp4"},
        {"rtsp://admin:se/cr@t@127.0.0.1/live?token=t", "rtsp://admin:***@127.0.0.1/live?token=***"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.logged, PlayerProbe::LoggableName(c.name)) << c.name;
}

} // namespace

// A hidden clip is opened (its rate is known) but not read until the player is first shown; the
// reader then fills the queue up to its cap and waits there, reading on as pictures are shown.
TEST_F(VideoPlayerTest, AHiddenClipIsNotReadUntilItIsShown)
{
    auto player = MakePlayer();
    player->readOnlyOnceShown = true;
    ASSERT_EQ(0, player->LoadVideo(videotest::Clip25(), true, 5, false));
    ASSERT_TRUE(WaitFor([&] { return player->GetFrameRate() == 25; }));
    EXPECT_FALSE(WaitFor([&] { return player->Queued() > 0; }, 300)) << "read while hidden";
    EXPECT_FALSE(player->Finished());

    player->Show();
    ASSERT_TRUE(WaitFor([&] { return player->Queued() == 6; }));
    int shown = 0;
    while (player->isVisible() && shown++ < 100)
    {
        Frame(*player, 40);
        ASSERT_TRUE(WaitFor([&] { return player->Queued() >= 5 || player->Finished(); }));
    }
    EXPECT_EQ(960, player->Clock()) << "every picture shown, the last at 960 ms";
}
