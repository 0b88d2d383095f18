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

// Every wait the program's loops could make on a held database lasts at least the database's shortest
// limit that ends it (the task time limit and the default wait of a synchronous call, 10 s): a gap
// between frames of 7 s is a loop that waited. Frames come at least once a second when nothing
// changes; on a machine with a load of 30 to 50 on 8 cores the program's own gaps were up to 3.7 s,
// link held or not, so a yardstick taken with the link up over a shorter window is no limit.
const double LONGEST_FRAME_GAP_S = 7.0;
// The end's own waits on the database are bounded (the status write 1 s, the close 1 s and its cuts
// 1.5 s, a connection try under way its 2 s); the rest of the end took up to 3.2 s at a load of 45 with
// the link up, and up to 9 s when the machine ran far more than its cores. An end that waited on the
// held database without a limit would end only at END_TIMEOUT_MS, or after the close handshake's limit.
const double LONGEST_END_S = 12.0;

// The times (ms of the monotonic clock, which steady_clock reads) at which the program showed its
// frames, as the preloaded frame counter writes them: the program's own times, not those of a test
// thread that a loaded machine lets run late.
std::vector<double> ShownFrameTimes(const std::string& log)
{
    std::ifstream in(log);
    std::vector<double> times;
    double ms = 0;
    std::string fingerprint;
    while (in >> ms >> fingerprint)
        times.push_back(ms);
    return times;
}

double Ms(Clock::time_point at)
{
    return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

struct FrameGaps
{
    long frames = 0;
    double longestSeconds = 0;
};

// The frames shown from one time to another and the longest time between two of them (or between an
// end of the span and the frame next to it).
FrameGaps GapsBetween(const std::vector<double>& shown, Clock::time_point from, Clock::time_point to)
{
    FrameGaps gaps;
    double previous = Ms(from);
    for (double at : shown)
    {
        if (at <= Ms(from) || at > Ms(to))
            continue;
        ++gaps.frames;
        gaps.longestSeconds = std::max(gaps.longestSeconds, (at - previous) / 1000);
        previous = at;
    }
    gaps.longestSeconds = std::max(gaps.longestSeconds, (Ms(to) - previous) / 1000);
    return gaps;
}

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

    // The frame counter goes into the program after the libraries the site preloads; it writes the time
    // of every frame shown into the file.
    void CountFrames(const std::string& countsFile, const std::string& shownLog)
    {
        std::string preload;
        for (const std::string& entry : site.Environment())
            if (entry.rfind("LD_PRELOAD=", 0) == 0)
                preload = entry.substr(11) + " ";
        environmentOverrides.push_back("LD_PRELOAD=" + preload + KIVRA_BINARY_DIR + "/tools/bench/frame_counter.so");
        environmentOverrides.push_back("KIVRA_FRAME_COUNTS=" + countsFile);
        environmentOverrides.push_back("KIVRA_WATCH_RECT=0,0,1,1");
        environmentOverrides.push_back("KIVRA_WATCH_LOG=" + shownLog);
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
// a quit signal while the link is still held ends the program without waiting on the database.
TEST_F(RotavistaDatabaseLinkTest, HeldLinkKeepsTheFramesComingAndAQuitSignalEndsTheProgram)
{
    const std::string shownLog = site.Folder() / "frames-shown";
    CountFrames(site.Folder() / "frame-counts", shownLog);
    // The end is timed: the sanitizer's leak scan after the program's own end is left out of it (it
    // took up to 1.8 s on a loaded machine). The other program tests scan for leaks at their end.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    environmentOverrides.push_back(std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0");
    Start();
    ExpectShown(DrawNumber());

    // With the link up, for comparison in the output.
    const Clock::time_point up = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));

    const Clock::time_point held = Clock::now();
    proxy->SetMode(FaultProxy::Mode::Hold);
    ExpectShown(DrawNumber());
    std::this_thread::sleep_for(std::chrono::seconds(30) - (Clock::now() - held));
    const Clock::time_point heldUntil = Clock::now();
    const std::vector<double> shown = ShownFrameTimes(shownLog);
    const FrameGaps idle = GapsBetween(shown, up, held);
    const FrameGaps frames = GapsBetween(shown, held, heldUntil);
    std::printf("%ld frames in the 30 s hold, longest gap %.2f s (%.2f s with the link up)\n", frames.frames,
                frames.longestSeconds, idle.longestSeconds);
    EXPECT_GE(frames.frames, 10);
    EXPECT_LE(frames.longestSeconds, LONGEST_FRAME_GAP_S);

    const Clock::time_point signalled = Clock::now();
    ASSERT_TRUE(program->Signal(SIGTERM));
    const bool ended = program->WaitForExit(END_TIMEOUT_MS);
    const double endSeconds = SecondsBetween(signalled, Clock::now());
    std::printf("ended %.1f s after SIGTERM\n", endSeconds);
    ASSERT_TRUE(ended) << program->Output();
    EXPECT_LE(endSeconds, LONGEST_END_S) << program->Output();
    EXPECT_EQ(program->Output().find("Graceful end: no answer"), std::string::npos) << program->Output();
    EXPECT_EQ(program->ExitCode(), SIGTERM);
}

} // namespace
