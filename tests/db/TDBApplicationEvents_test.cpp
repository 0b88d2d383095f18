// Remote commands whatever happens to the command events: their connection cut while the database link
// stays up (as a firewall that drops an idle connection would) is noticed, logged once and subscribed
// again, and the command queue is read on its own as well.
#include "DBApplicationFixture.h"
#include "EventChannelCut.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using kivra_test::OnceThen;

class DBApplicationEvents : public kivra_test::DBApplicationTest
{
protected:
    void SetUp() override
    {
        others = kivra_test::EventChannels(serverPort);
        ASSERT_EQ(0, app.Init());
    }

    size_t LogRowsWith(const std::string& text)
    {
        return static_cast<size_t>(
            probe.Count("SELECT COUNT(*) FROM LOG WHERE LOG_MESSAGE CONTAINING '" + text + "'"));
    }

    // The program's event connections (those of earlier tests' attachments may linger).
    std::vector<kivra_test::TcpLink> Channels()
    {
        return kivra_test::NewLinks(others, kivra_test::EventChannels(serverPort));
    }

    void QueueCommand() { Queue("ADMIN", "BILLBOARD_1", "START_TOUCHCALIBRATION"); }

    const std::set<int> serverPort{kivra_test::ServerPort(database.Host())};
    std::vector<kivra_test::TcpLink> others;
};

TEST_F(DBApplicationEvents, ACutEventConnectionIsSubscribedAgainAndTheNextCommandArrivesByItsEvent)
{
    // The own command event is posted often here, so that a silent loss shows soon.
    app.CommandPollIntervalMs = 400;
    uint64_t epochAtCut = 0;
    app.steps.Add("powered up with the events up", [&] {
        return app.powerUpCommandsDone && app.DBManager()->EventChannelUp() && Channels().size() == 1;
    });
    app.steps.Add("event connection cut", OnceThen(
                                              [&] {
                                                  epochAtCut = app.DBManager()->LinkEpoch();
                                                  kivra_test::CutLink(Channels().front());
                                              },
                                              [&] {
                                                  // Subscribed again on a new attachment.
                                                  return app.DBManager()->LinkEpoch() > epochAtCut &&
                                                         app.DBManager()->EventChannelUp();
                                              }));
    app.steps.Add("a command queued afterwards runs", OnceThen(
                                                          [&] {
                                                              // Only an event brings it now.
                                                              app.CommandPollIntervalMs = 3600000;
                                                              QueueCommand();
                                                          },
                                                          [&] { return !app.commands.empty(); }));
    app.Run();
    ASSERT_EQ("", app.steps.Failure());

    EXPECT_EQ(std::vector<std::string>{"START_TOUCHCALIBRATION"}, app.CommandNames());
    EXPECT_EQ(1u, LogRowsWith("Command event connection lost"));
    EXPECT_EQ(1u, LogRowsWith("Command events subscribed again"));
    EXPECT_EQ(0u, LogRowsWith("Database link lost")) << "the link stayed up";
}

TEST_F(DBApplicationEvents, TheCommandQueueIsReadWhenNoEventComes)
{
    app.CommandPollIntervalMs = 300;
    app.steps.Add("powered up", [&] { return app.powerUpCommandsDone; });
    app.steps.Add("a command queued without its event runs", OnceThen(
                                                                 [&] {
                                                                     probe.Execute("ALTER TRIGGER COMMAND_QUEUE_AI INACTIVE");
                                                                     QueueCommand();
                                                                 },
                                                                 [&] { return !app.commands.empty(); }));
    app.Run();
    ASSERT_EQ("", app.steps.Failure());
    EXPECT_EQ(std::vector<std::string>{"START_TOUCHCALIBRATION"}, app.CommandNames());
    EXPECT_EQ(0u, LogRowsWith("Command event connection lost")) << "the events themselves still arrive";
}

} // namespace
