// Who frees a queued command when callers stop waiting at any moment, commands fail, the worker
// gives up and the client is destroyed with commands still queued. Run under AddressSanitizer:
// a leak, a double free or a use after free fails the test, a deadlock runs into its deadline.

#include "WheelClientFixture.h"

#include "cvclient_cmd.h"

#include <algorithm>
#include <atomic>
#include <set>

using namespace cvclientdrv;

TEST_F(WheelClientTest, CommandsAreFreedExactlyOnceUnderConcurrentCallersTimeoutsAndDestroy)
{
    StartLive();
    Sim.ReplyAlways("GameContinue", IntArray({1}), 15);
    Sim.ReplyAlways("GetParam", IntArray({2}), 5);
    Sim.Fault("GameContinue", 10);

    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::atomic<int> answered{0}, timedOut{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 6; ++t)
    {
        callers.emplace_back([&, t] {
            for (int i = 0; !stop; ++i)
            {
                int r = 0;
                switch ((t + i) % 4)
                {
                case 0:
                    r = ContinueGame(H, t);
                    if (r == 1)
                        ++answered;
                    else if (r == -6)
                        ++timedOut;
                    else if (r != -2)
                        ++unexpected;
                    break;
                case 1:
                {
                    std::string out;
                    r = GetParam(H, "P", out);
                    if (r != 2 && r != -3 && r != -2)
                        ++unexpected;
                    break;
                }
                case 2:
                    if (GameStart(H) < -2)
                        ++unexpected;
                    break;
                default:
                {
                    const std::string s = ExecuteBashScript(H, "true", 200);
                    static const std::set<std::string> allowed = {"", "!timeout!", "!Error2!"};
                    if (!allowed.count(s))
                        ++unexpected;
                }
                }
            }
        });
    }

    // The clock jumps by uneven amounts, so waiting callers give up at every stage of their command.
    // At least 4 s, and on a loaded machine longer, until both an answer and a time-out were seen.
    const auto start = std::chrono::steady_clock::now();
    const auto minimumEnd = start + std::chrono::seconds(4);
    const auto deadline = start + std::chrono::seconds(60);
    // Every 20th step is a quiet spell in which no time passes, so commands in flight can be answered
    // however slowly the simulator replies; the spell grows while no answer has come back. Once the
    // minimum is over without an answer the clock creeps a millisecond at a time: slowly enough for
    // any command in flight to be answered before its time is up, and still moving, so the worker
    // goes on sending the queued commands.
    uint32_t jump = 7;
    int quietMs = 20;
    for (int step = 1; std::chrono::steady_clock::now() < minimumEnd ||
                       ((answered == 0 || timedOut == 0) && std::chrono::steady_clock::now() < deadline);
         ++step)
    {
        if (answered == 0 && std::chrono::steady_clock::now() >= minimumEnd)
        {
            Clock.Advance(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (step % 20 == 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(quietMs));
            if (answered == 0)
                quietMs = std::min(quietMs * 2, 2000);
            continue;
        }
        jump = (jump * 37 + 11) % 150 + 1;
        Clock.Advance(jump);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    stop = true;
    // Callers still waiting stop once their time is up.
    for (int i = 0; i < 200; ++i)
    {
        Clock.Advance(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (auto& c : callers)
        c.join();

    EXPECT_EQ(unexpected, 0);
    EXPECT_GT(answered, 0);
    EXPECT_GT(timedOut, 0);
    // Destroyed with whatever is still queued.
    Destroy(H);
    H = nullptr;
}
