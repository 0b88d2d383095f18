#pragma once
// A wheel-controller client against the simulator, on a fake tick clock. The clock only moves when
// a test moves it; Settle waits until the client's worker has looked at the new time, so timing is
// exact in ticks and fast in real time.

#include "CapturedLog.h"
#include "FakeClock.h"
#include "RPC_Status.h"
#include "TGameStateElements.h"
#include "TMyData.h"
#include "WheelSim.h"
#include "cvclient_drv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

// A complete game-state reply with the given phase; the other elements hold plain values.
inline XmlRpc::XmlRpcValue StateReply(int phase, int winNumber = 65535)
{
    XmlRpc::XmlRpcValue reply = cvclientdrv::BlankGameStateReply();
    reply[GAME_PHASE] = XmlRpc::XmlRpcValue(phase);
    reply[GAME_WIN_NUM] = XmlRpc::XmlRpcValue(winNumber);
    for (int i : {JACKPOT_STATUS, JACKPOT2_STATUS, JACKPOT3_STATUS, JACKPOT4_STATUS})
        reply[i] = XmlRpc::XmlRpcValue(std::string("ACTIVE"));
    reply[VIDEO_FILENAME] = XmlRpc::XmlRpcValue(std::string("a.mp4"));
    reply[NEXT_VIDEO_FILENAME] = XmlRpc::XmlRpcValue(std::string("b.mp4"));
    return reply;
}

class WheelClientTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        cvclientdrv::Destroy(H);
        H = nullptr;
    }

    cvclientdrv::TMyData* D() const { return cvclientdrv::Data(H); }

    void Start(bool guardThread = false)
    {
        ASSERT_TRUE(Sim.Running());
        H = cvclientdrv::Init(Sim.Address(), Sim.Port(), guardThread);
        ASSERT_NE(H, nullptr);
    }

    // Waits until the worker has run a full pass of its loop after now.
    void Settle()
    {
        const uint32_t start = D()->LoopPasses;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (D()->LoopPasses - start < 2)
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the worker is stuck";
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    // Moves the clock forward in steps, letting the worker see every step.
    void Advance(uint32_t ms, uint32_t step = 10)
    {
        for (uint32_t done = 0; done < ms; done += step)
        {
            Clock.Advance(std::min(step, ms - done));
            Settle();
        }
    }

    // Steps the clock until the condition holds; false when it did not within maxMs.
    bool AdvanceUntil(const std::function<bool()>& condition, uint32_t maxMs, uint32_t step = 10)
    {
        for (uint32_t done = 0; done <= maxMs; done += step)
        {
            if (condition())
                return true;
            Clock.Advance(step);
            Settle();
        }
        return condition();
    }

    // Starts the client against a simulator that answers every poll with the phase.
    void StartLive(int phase = 22)
    {
        Sim.ReplyAlways("GetGameState", StateReply(phase));
        Start();
        ASSERT_TRUE(AdvanceUntil([&] { return cvclientdrv::GamePhase(H) == phase; }, 3000));
    }

    // Runs a call that waits for the worker on another thread while the clock moves.
    template <typename F>
    auto Pumping(F call, uint32_t step = 10) -> decltype(call())
    {
        auto result = std::async(std::launch::async, call);
        PumpUntilReady(result, step, [] { return true; });
        return result.get();
    }

    // The same, moving the clock a step only after the call's thread has looked at it since the last
    // step: the call takes its start time before the first step and sees every step, however late the
    // machine runs it.
    template <typename F>
    auto PumpingInStep(F call, uint32_t step = 10) -> decltype(call())
    {
        uint64_t seen = Clock.WatchedReads();
        auto result = std::async(std::launch::async, [&] {
            Clock.WatchReadsOf(std::this_thread::get_id());
            return call();
        });
        PumpUntilReady(result, step, [&] {
            const uint64_t reads = Clock.WatchedReads();
            const bool looked = reads != seen;
            seen = reads;
            return looked;
        });
        return result.get();
    }

    // Steps the clock while the call runs and mayStep agrees; gives up (a test failure) after 30 s.
    template <typename R>
    void PumpUntilReady(std::future<R>& result, uint32_t step, const std::function<bool()>& mayStep)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                ADD_FAILURE() << "the call did not return";
                return;
            }
            if (!mayStep())
            {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            Clock.Advance(step);
            Settle();
        }
    }

    FakeClock Clock{1000};
    CapturedLog Log;   // the client's log lines
    TWheelSim Sim;
    cvclientdrv::ThInst H = nullptr;
};
