// The rotavista program with the DRENT2 layout, its database reached through a fault proxy that the test
// breaks: the link comes back by itself, nothing made meanwhile is lost, the frames keep coming while the
// database holds its answers, the last number follows the wheel, and a quit signal ends the program.
// The wheel runs on its manual clock: the test moves its rounds along.

#include "FaultProxy.h"
#include "GeneratedArtwork.h"
#include "RotavistaRunFixture.h"

#include <csignal>
#include <cstring>
#include <cstdio>
#include <sstream>

using namespace rotavista_run;

namespace
{

// The last number's place in the layout (1280x720), two pixels inside its corner.
const int LAST_NUMBER_X = 22;
const int LAST_NUMBER_Y = 244;
// How far the wheel's clock moves per step, and the real time between steps.
const int WHEEL_STEP_MS = 500;
const int WHEEL_STEP_PAUSE_MS = 60;

using Clock = std::chrono::steady_clock;

double SecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

uint16_t FirebirdPort()
{
    const char* host = std::getenv("KIVRA_TEST_FB_HOST");
    const char* slash = host ? std::strchr(host, '/') : nullptr;
    return static_cast<uint16_t>(slash ? std::atoi(slash + 1) : 3050);
}

// The program's frames as the preloaded frame counter counts them, sampled on a thread of the test; the
// longest real time in which the count did not move.
class FrameGapWatch
{
public:
    explicit FrameGapWatch(std::string countsFile) : mFile(std::move(countsFile)) {}
    ~FrameGapWatch() { Stop(); }

    void Start()
    {
        mThread = std::thread([this] {
            unsigned long long last = Presents();
            Clock::time_point lastChange = Clock::now();
            while (!mStop)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                const unsigned long long now = Presents();
                const Clock::time_point at = Clock::now();
                if (now != last)
                {
                    last = now;
                    lastChange = at;
                    ++mFrames;
                }
                mLongestGap = std::max(mLongestGap.load(), SecondsBetween(lastChange, at));
            }
        });
    }
    void Stop()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
    }
    double LongestGapSeconds() const { return mLongestGap; }
    long Frames() const { return mFrames; }

    unsigned long long Presents() const
    {
        std::ifstream in(mFile);
        std::string name;
        unsigned long long count = 0;
        in >> name >> count;
        return name == "presents" ? count : 0;
    }

private:
    std::string mFile;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<double> mLongestGap{0};
    std::atomic<long> mFrames{0};
};

class RotavistaDatabaseLinkTest : public RotavistaRunTest
{
protected:
    void SetUp() override
    {
        RotavistaRunTest::SetUp();
        if (HasFatalFailure())
            return;
        proxy = std::make_unique<FaultProxy>(FirebirdPort());
        Setting("TERMINAL_FLAVOUR", "DRENT2");
        site.LinkArtwork("/DRENT2/OEM_SKIN2/");
        environmentOverrides.push_back("DB_SRV=" + proxy->FirebirdAddress());
        wheel.UseManualClock();
        wheel.RecordInto(std::getenv("KIVRA_TEST_FB_HOST"), database->Path());
    }

    void TearDown() override
    {
        // (No proxy when the setup stopped before it, e.g. without the test database.)
        if (proxy)
            proxy->SetMode(FaultProxy::Mode::Pass);
        RotavistaRunTest::TearDown();
    }

    // The frame counter goes into the program after the libraries the site preloads.
    void CountFrames(const std::string& countsFile)
    {
        std::string preload;
        for (const std::string& entry : site.Environment())
            if (entry.rfind("LD_PRELOAD=", 0) == 0)
                preload = entry.substr(11) + " ";
        environmentOverrides.push_back("LD_PRELOAD=" + preload + KIVRA_BINARY_DIR + "/tools/bench/frame_counter.so");
        environmentOverrides.push_back("KIVRA_FRAME_COUNTS=" + countsFile);
    }

    // The newest game of the wheel in GAMES: "id:number", "" when none.
    std::string NewestGame()
    {
        const std::string output = database->RunSql(
            "SELECT FIRST 1 'GAME=' || GAME_ID || ':' || WIN_NUMBER FROM GAMES WHERE WIN_NUMBER >= 0 "
            "ORDER BY GAME_ID DESC;\n");
        const size_t at = output.find("GAME=");
        if (at == std::string::npos)
            return "";
        return output.substr(at + 5, output.find_first_of(" \r\n", at) - at - 5);
    }

    // Moves the wheel's rounds along until it has drawn a new number and kept it in GAMES; the number.
    int DrawNumber()
    {
        const std::string before = NewestGame();
        const auto until = Clock::now() + std::chrono::seconds(60);
        for (int step = 1; Clock::now() < until; ++step)
        {
            wheel.AdvanceClock(WHEEL_STEP_MS);
            std::this_thread::sleep_for(std::chrono::milliseconds(WHEEL_STEP_PAUSE_MS));
            if (step % 8 != 0)
                continue;
            const std::string newest = NewestGame();
            if (!newest.empty() && newest != before)
                return std::atoi(newest.c_str() + newest.find(':') + 1);
        }
        ADD_FAILURE() << "the wheel drew no number";
        return -1;
    }

    // The number the last-number place shows, read from the window's pixels; -1 for anything else.
    int ShownLastNumber()
    {
        int width = 0, height = 0;
        probe.Size(window, width, height);
        int shown = -1;
        probe.CountPixels(window, LAST_NUMBER_X * width / 1280, LAST_NUMBER_Y * height / 720, 1, 1,
                          [&](int r, int g, int b) {
                              shown = NumberOfColour(r, g, b);
                              return true;
                          });
        return shown;
    }

    void ExpectShown(int number)
    {
        EXPECT_TRUE(Eventually([&] { return ShownLastNumber() == number; }, CHANGE_TIMEOUT_MS))
            << "shows " << ShownLastNumber() << " instead of " << number;
    }

    // The server's clock, as LOG_TIME is written ("YYYY-MM-DD HH:MM:SS.SSSS").
    std::string ServerTime()
    {
        const std::string output = database->RunSql("SELECT 'NOW=' || CAST(LOCALTIMESTAMP AS VARCHAR(30)) FROM "
                                                     "RDB$DATABASE;\n");
        const size_t at = output.find("NOW=");
        return at == std::string::npos ? "" : output.substr(at + 4, 24);
    }

    // The program's rows in LOG written at or after the time: "time|message", in the order of their ids.
    std::vector<std::string> LogRowsSince(const std::string& time)
    {
        const std::string output = database->RunSql(
            "SELECT 'ROW=' || CAST(LOG_TIME AS VARCHAR(30)) || '|' || LOG_MESSAGE FROM LOG WHERE LOG_TIME >= '" +
            time + "' ORDER BY LOG_ID;\n");
        std::vector<std::string> rows;
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind("ROW=", 0) == 0)
                rows.push_back(line.substr(4, line.find_last_not_of(' ') - 3));
        return rows;
    }

    size_t LogLines() const
    {
        const std::string text = LogText();
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    std::unique_ptr<FaultProxy> proxy;
};

// A drop of 15 s: a few log lines while it lasts, the wheel's numbers shown meanwhile, the program
// attached again soon after the server can be reached, the log rows of the outage written in order with
// the times they were made, and the next round shown as GAMES has it.
TEST_F(RotavistaDatabaseLinkTest, DroppedLinkComesBackWithTheRowsOfTheOutage)
{
    Start();
    ExpectShown(DrawNumber());

    const std::string droppedAt = ServerTime();
    const size_t linesBefore = LogLines();
    const Clock::time_point dropped = Clock::now();
    proxy->SetMode(FaultProxy::Mode::Drop);
    ExpectShown(DrawNumber());
    std::this_thread::sleep_for(std::chrono::seconds(15) - (Clock::now() - dropped));
    const size_t linesDuringDrop = LogLines() - linesBefore;
    const std::string restoredAt = ServerTime();

    const Clock::time_point restored = Clock::now();
    proxy->SetMode(FaultProxy::Mode::Pass);
    ASSERT_TRUE(Eventually([&] { return proxy->OpenConnections() > 0; }, 20000)) << program->Output();
    const double reattachSeconds = SecondsBetween(restored, Clock::now());
    std::printf("attached again %.1f s after the restore; %zu log lines in the 15 s drop\n", reattachSeconds,
                linesDuringDrop);
    EXPECT_LE(reattachSeconds, 10.0);
    EXPECT_LE(linesDuringDrop, 6u) << LogText();
    EXPECT_EQ(LogText().find("xception"), std::string::npos) << LogText();

    std::vector<std::string> rows;
    ASSERT_TRUE(Eventually(
        [&] {
            rows = LogRowsSince(droppedAt);
            return !rows.empty() && rows.back().find("Database link back after") != std::string::npos;
        },
        CHANGE_TIMEOUT_MS));
    const auto lost = std::find_if(rows.begin(), rows.end(),
                                   [](const std::string& row) { return row.find("Database link lost") != std::string::npos; });
    ASSERT_NE(lost, rows.end());
    // A row written late carries the time it was made in its text.
    const size_t loggedAt = lost->find("[logged at ");
    ASSERT_NE(loggedAt, std::string::npos) << *lost;
    const std::string madeAt = lost->substr(loggedAt + 11, 19);
    EXPECT_GE(madeAt, droppedAt.substr(0, 19)) << *lost;
    EXPECT_LT(madeAt, restoredAt.substr(0, 19)) << *lost;
    // (Rows written in one millisecond share their time: only the times are compared.)
    auto timeOf = [](const std::string& row) { return row.substr(0, row.find('|')); };
    std::string shown;
    for (const std::string& row : rows)
        shown += row + "\n";
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                               [&](const std::string& a, const std::string& b) { return timeOf(a) < timeOf(b); }))
        << "in the order they were made:\n" << shown;

    const int next = DrawNumber();
    EXPECT_EQ(NewestGame().substr(NewestGame().find(':') + 1), std::to_string(next));
    ExpectShown(next);
}

// A hold of 30 s across a drawn number: the frames keep coming, the last number follows the wheel, and
// a quit signal while the link is still held ends the program within 3 s.
TEST_F(RotavistaDatabaseLinkTest, HeldLinkKeepsTheFramesComingAndAQuitSignalEndsTheProgram)
{
    const std::string counts = site.Folder() / "frame-counts";
    CountFrames(counts);
    // The end is timed: the sanitizer's leak scan after the program's own end is left out of it (it
    // took up to 1.8 s on a loaded machine). The other program tests scan for leaks at their end.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    environmentOverrides.push_back(std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0");
    Start();
    ExpectShown(DrawNumber());

    // The program draws a frame when something changes, at least about once a second: its longest
    // pause while the link is up is the yardstick.
    FrameGapWatch idle(counts);
    idle.Start();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    idle.Stop();

    FrameGapWatch frames(counts);
    const Clock::time_point held = Clock::now();
    proxy->SetMode(FaultProxy::Mode::Hold);
    frames.Start();
    ExpectShown(DrawNumber());
    std::this_thread::sleep_for(std::chrono::seconds(30) - (Clock::now() - held));
    frames.Stop();
    std::printf("%ld frames in the 30 s hold, longest gap %.2f s (%.2f s with the link up)\n", frames.Frames(),
                frames.LongestGapSeconds(), idle.LongestGapSeconds());
    EXPECT_GE(frames.Frames(), 20);
    EXPECT_LE(frames.LongestGapSeconds(), idle.LongestGapSeconds() + 0.5);

    const Clock::time_point signalled = Clock::now();
    ASSERT_TRUE(program->Signal(SIGTERM));
    const bool ended = program->WaitForExit(END_TIMEOUT_MS);
    const double endSeconds = SecondsBetween(signalled, Clock::now());
    std::printf("ended %.1f s after SIGTERM\n", endSeconds);
    ASSERT_TRUE(ended) << program->Output();
    EXPECT_LE(endSeconds, 3.0);
    EXPECT_EQ(program->ExitCode(), SIGTERM);
}

} // namespace
