// A source that stays off is told like the database link: one line when it is lost, at most one a
// minute while it stays down, one when it is back with the time it was away (tick clock).
#include "TOutageLog.h"

#include "CapturedLog.h"
#include "FakeClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class OutageLogTest : public ::testing::Test
{
protected:
    std::vector<std::string> Lines()
    {
        std::vector<std::string> texts;
        for (const auto& entry : mLog.Containing("[AVI] Camera stream cam"))
        {
            EXPECT_EQ(TOutageLog::kLevel, entry.LogType) << entry.Message;
            texts.push_back(entry.Message.substr(entry.Message.find("[AVI]")));
        }
        return texts;
    }
    // A failed try every 4 s (the longest pause between opens) for the given time.
    void FailFor(TOutageLog& outage, uint32_t ms)
    {
        for (uint32_t waited = 0; waited < ms; waited += 4000)
        {
            mClock.Advance(4000);
            outage.Failed("Connection refused");
        }
    }

    CapturedLog mLog;
    FakeClock mClock{1000};
};

TEST_F(OutageLogTest, ACameraThatIsNotThereAtTheStartAndComesLate)
{
    TOutageLog outage("[AVI] Camera stream cam");
    outage.Failed("Connection refused");
    FailFor(outage, 150000);
    EXPECT_TRUE(outage.Down());
    EXPECT_EQ(1u + 38u, outage.FailedTries());
    mClock.Advance(1500);
    outage.Up();
    EXPECT_FALSE(outage.Down());
    EXPECT_EQ((std::vector<std::string>{
                  "[AVI] Camera stream cam cannot be opened (Connection refused); trying again",
                  "[AVI] Camera stream cam still down after 60 s (16 failed tries; Connection refused)",
                  "[AVI] Camera stream cam still down after 120 s (31 failed tries; Connection refused)",
                  "[AVI] Camera stream cam opened after 153.5 s (39 failed tries)",
              }),
              Lines());
}

TEST_F(OutageLogTest, ALostCameraOnceItHadWorked)
{
    TOutageLog outage("[AVI] Camera stream cam");
    outage.Up();
    EXPECT_TRUE(Lines().empty()) << "an open without an outage says nothing here";
    outage.Failed("no picture read: End of file");
    FailFor(outage, 8000);
    outage.Up();
    // A second outage is told afresh.
    mClock.Advance(70000);
    outage.Failed("no picture read: Immediate exit requested");
    mClock.Advance(59999);
    outage.Failed("Connection refused");
    mClock.Advance(1);
    outage.Failed("Connection refused");
    EXPECT_EQ(3u, outage.FailedTries());
    EXPECT_EQ((std::vector<std::string>{
                  "[AVI] Camera stream cam lost (no picture read: End of file); opening it again",
                  "[AVI] Camera stream cam back after 8.0 s (3 failed tries)",
                  "[AVI] Camera stream cam lost (no picture read: Immediate exit requested); opening it again",
                  "[AVI] Camera stream cam still down after 60 s (3 failed tries; Connection refused)",
              }),
              Lines());
}

} // namespace
