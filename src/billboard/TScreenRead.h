#pragma once
// A read of what a screen shows, asked of the database worker without waiting for it.
//
// The thread that draws asks (Ask) and goes on; the worker runs the read into an answer of its own;
// the asking thread takes the answer on a later pass (Take), so it is applied on that thread, at the
// place of its update where the value belongs. A read is on its way at most once: asking again while
// one is on its way asks once more as soon as that one is done, so the newest ask is always answered
// from the database's state after it. A read that the worker cannot run, that fails, or that has been
// on its way for longer than the caller accepts (tick clock) is something the caller can see
// (Unanswered) and fall back from; its answer is still taken if it comes later.
//
// The reader runs on the worker: it must not touch the screen; it fills the answer and says whether
// what it read is usable (a read whose queries failed leaves nothing to apply).

#include "MyUtilsTime.h"
#include "TDBManager.h"
#include "TGameDBSrv.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

template <class Service, class Answer> class TScreenRead
{
public:
    using Reader = std::function<bool(Service*, Answer&)>;

    TScreenRead() = default;
    TScreenRead(const TScreenRead&) = delete;
    TScreenRead& operator=(const TScreenRead&) = delete;

    // Asks for the read; with one on its way, asks again once that one is done.
    void Ask(TDBManager* db, Reader reader)
    {
        mDb = db;
        mNext = std::move(reader);
        mAskedAt = MyUtils::GetTicks();
        mUnansweredSinceAsk = true;
        Follow();
    }

    // The newest answer that came since the last call, if one did.
    bool Take(Answer& answer)
    {
        Follow();
        if (!mArrived)
            return false;
        std::lock_guard<std::mutex> lock(mArrived->mutex);
        if (!mArrived->answered)
            return false;
        answer = std::move(mArrived->answer);
        mArrived.reset();
        return true;
    }

    // The last ask has no answer yet and either cannot get one (the read failed or was not taken, or
    // the database link is down) or has waited longer than limitMs on the tick clock.
    bool Unanswered(Uint32 limitMs)
    {
        Follow();
        if (!mUnansweredSinceAsk)
            return false;
        const bool waiting = mSlot || mNext;
        return !waiting || !mDb || !mDb->Connected() || MyUtils::GetTicks() - mAskedAt > limitMs;
    }

    // The last ask ended without an answer (the read failed or was not taken), and none is on its way.
    bool Failed()
    {
        Follow();
        return mUnansweredSinceAsk && !mSlot && !mNext;
    }

    // Asked and neither answered nor given up yet.
    bool OnItsWay()
    {
        Follow();
        return mSlot != nullptr || mNext != nullptr;
    }

    // An answer is there to be taken, or a read is on its way.
    bool Busy()
    {
        Follow();
        return mSlot != nullptr || mNext != nullptr || (mArrived && mArrived->answered);
    }

private:
    struct Slot
    {
        std::mutex mutex;
        bool answered = false;
        Answer answer{};
    };

    // Notes a read that has ended and sends the next one when it is due.
    void Follow()
    {
        if (mSlot && mDb && mDb->HasCompletedAsyncRequest(mRequest))
            Ended();
        if (!mSlot && mNext)
            Send();
    }

    void Ended()
    {
        bool answered = false;
        {
            std::lock_guard<std::mutex> lock(mSlot->mutex);
            answered = mSlot->answered;
        }
        if (answered)
        {
            mArrived = std::move(mSlot);
            if (!mNext)
                mUnansweredSinceAsk = false;
        }
        mSlot.reset();
        mRequest = 0;
    }

    void Send()
    {
        auto slot = std::make_shared<Slot>();
        Reader reader = std::move(mNext);
        mNext = nullptr;
        TDBManager::WorkerFunc task = [slot, reader](TGameDBSrv* service, IBPP::Statement&, IBPP::Transaction&) {
            auto* typed = dynamic_cast<Service*>(service);
            Answer answer{};
            if (!typed || !reader(typed, answer))
                return;
            std::lock_guard<std::mutex> lock(slot->mutex);
            slot->answer = std::move(answer);
            slot->answered = true;
        };
        mRequest = mDb ? mDb->ExecuteAsync(task, TTaskOptions::OwnTransaction()) : 0;
        if (mRequest != 0)
            mSlot = std::move(slot);
    }

    TDBManager* mDb = nullptr;
    // The read on its way and its request number.
    std::shared_ptr<Slot> mSlot;
    uint64_t mRequest = 0;
    // The read asked for while one was on its way.
    Reader mNext;
    // The answer that came and was not taken yet.
    std::shared_ptr<Slot> mArrived;
    Uint32 mAskedAt = 0;
    bool mUnansweredSinceAsk = false;
};
