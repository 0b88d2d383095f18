// The application object in this process, without database, window or wheel: its fixed texts, its
// hooks before start-up, and the memory report.

#include "TRotavista.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

using namespace kivra_sdl2;

namespace
{

// A file that cannot be opened gives an empty list, which the caller's size check then reports.
std::vector<std::string> LinesOf(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The constructor alone has to register the object in the global pApp.
TEST(Rotavista, StartsEmpty)
{
    TRotavista app;
    EXPECT_EQ(pApp, &app);
    EXPECT_EQ(app.pScreenBillboard, nullptr);
    EXPECT_FALSE(app.ScreenRotate);
    EXPECT_EQ(app.DBManager(), nullptr);
    // No screen module: nothing can be drawn.
    EXPECT_EQ(app.DrawOnce(), 2);
}

TEST(Rotavista, VersionCarriesTheBuildTime)
{
    TRotavista app;
    // Date and time have the layout of __DATE__ and __TIME__. A one-digit day is padded with a
    // space, so the day's first character may be a blank.
    const std::regex form(R"(5\.1-no data\((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] )"
                          R"(\d{4} [0-2]\d:[0-5]\d:[0-5]\d\))");
    EXPECT_TRUE(std::regex_match(app.Version(), form)) << app.Version();
}

TEST(Rotavista, CopyrightLineFollowsTheEdition)
{
    TRotavista app;
    // The flavour is a global that the same object consults on each call, so changing it between
    // calls changes the text.
    TerminalFlavour = QUORVEL_FLAVOUR;
    const std::string quorvel = app.Copyright();
    TerminalFlavour = VULDEK_FLAVOUR;
    const std::string vuldek = app.Copyright();
    TerminalFlavour = DRENT2_FLAVOUR;
    const std::string maker = app.Copyright();
    TerminalFlavour = TALV_FLAVOUR;
    EXPECT_EQ(app.Copyright(), maker);
    TerminalFlavour = UNKNOWN_FLAVOUR;
    EXPECT_EQ(app.Copyright(), maker);
    // The texts themselves are not fixed here, just that the three differ from one another; the
    // last three flavours share one.
    EXPECT_NE(quorvel, vuldek);
    EXPECT_NE(quorvel, maker);
    EXPECT_NE(vuldek, maker);
}

TEST(Rotavista, SetupGraphicsAnnouncesPowerUp)
{
    TRotavista app;
    int powerUps = 0;
    app.AddActionListener("PowerUP", new TahLambda([&](std::string, void*) { ++powerUps; },
                                                   TActionHandler::ahtExecuteEndless),
                          ACTION_NORMAL);
    EXPECT_TRUE(app.SetupGraphics());
    // The action is queued first: ProcessActions and ExecuteActions have to run before the
    // listener counts it.
    app.ProcessActions();
    app.ExecuteActions(ACTION_NORMAL);
    EXPECT_EQ(powerUps, 1);
}

TEST(Rotavista, MemoryReportIsAppended)
{
    TempDir folder;
    TRotavista app;
    app.SetParam("OldGamesDir", folder.Path().string(), PARAM_CACHE);
    // Called twice on one file: a report that overwrote the first would leave one block instead of
    // two.
    app.MEM_INFO_2_FILE();
    app.MEM_INFO_2_FILE();

    const std::vector<std::string> lines = LinesOf(folder / "mem_history");
    // Two blocks of at least a separator, a time stamp and one memory line make six lines.
    ASSERT_GE(lines.size(), 6u);
    int blocks = 0;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i] == std::string(50, '*'))
        {
            ++blocks;
            // A separator on the last line would otherwise make the next check read past the end.
            ASSERT_LT(i + 1, lines.size());
            EXPECT_TRUE(std::regex_match(lines[i + 1], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
                << lines[i + 1];
            // Steps over the time stamp, which would fail the check for memory lines below.
            ++i;
            continue;
        }
        // Only the memory lines asked for.
        EXPECT_TRUE(lines[i].find("Mem") != std::string::npos || lines[i].find("High") != std::string::npos ||
                    lines[i].find("Cached:") != std::string::npos ||
                    lines[i].find("Buffers:") != std::string::npos || lines[i].find("malloc") != std::string::npos)
            << lines[i];
    }
    EXPECT_EQ(blocks, 2);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.rfind("MemTotal:", 0) == 0; }),
              lines.end());
}

TEST(Rotavista, MemoryReportIntoAMissingFolderIsSkipped)
{
    TempDir folder;
    TRotavista app;
    // The parent folder exists but "missing" does not; the report must neither create it nor
    // throw.
    app.SetParam("OldGamesDir", (folder / "missing").c_str(), PARAM_CACHE);
    app.MEM_INFO_2_FILE();
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

} // namespace
