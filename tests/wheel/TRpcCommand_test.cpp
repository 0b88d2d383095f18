// One queued call: its attempts, retries and who frees it, with a scripted executor in place of
// the network.

#include "TRpcCommand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using XmlRpc::XmlRpcValue;

namespace
{
// Executor results, taken in turn; the last one repeats.
std::vector<int> gResults;
std::atomic<int> gCalls{0};
std::string gLastName;
XmlRpcValue::Type gLastInputType = XmlRpcValue::TypeInvalid;

int Scripted(XmlRpc::XmlRpcClient*, const std::string& name, const XmlRpcValue& input, XmlRpcValue* result, double)
{
    const int i = gCalls++;
    gLastName = name;
    gLastInputType = input.getType();
    const int r = gResults.empty() ? 0 : gResults[std::min<size_t>(i, gResults.size() - 1)];
    if (r == 0)
        *result = XmlRpcValue(42);
    return r;
}

TRpcCommand* NewCommand(std::vector<int> results, bool deleteAfterExecute)
{
    gResults = std::move(results);
    gCalls = 0;
    auto* c = new TRpcCommand;
    c->pfOnExecute = Scripted;
    c->ProcedureName = "GameStart";
    c->SetDeleteAfterExecute(deleteAfterExecute);
    return c;
}
} // namespace

TEST(TRpcCommand, StartsWithTheDefaultsOfAQueuedCall)
{
    TRpcCommand c;
    EXPECT_EQ(c.MaxRetries, 5);
    EXPECT_DOUBLE_EQ(c.XmlRpcOnExecuteTimeoutSeconds, 2.0);
    EXPECT_FALSE(c.DeleteAfterExecute);
    EXPECT_FALSE(c.InputValues.valid());
    EXPECT_FALSE(c.WasExecuted());
    EXPECT_FALSE(c.IsFault());
}

TEST(TRpcCommand, WaitedForCommandIsKeptAfterSuccessForItsCaller)
{
    TRpcCommand* c = NewCommand({0}, false);
    c->SetInputValue(XmlRpcValue(3));
    EXPECT_EQ(c->Execute(nullptr), 0);
    EXPECT_EQ(gLastInputType, XmlRpcValue::TypeInt);
    EXPECT_EQ(gLastName, "GameStart");
    EXPECT_TRUE(c->WasExecuted());
    XmlRpcValue out;
    ASSERT_EQ(c->GetResult(&out), 0);
    EXPECT_EQ(static_cast<int>(out), 42);
    EXPECT_TRUE(c->ReleaseByCaller());   // finished: the caller frees it
    delete c;
}

TEST(TRpcCommand, FailsForGoodAfterFiveAttempts)
{
    TRpcCommand* c = NewCommand({-2}, false);
    for (int attempt = 1; attempt < 5; ++attempt)
        EXPECT_EQ(c->Execute(nullptr), -2) << attempt;
    EXPECT_FALSE(c->IsFault());
    EXPECT_EQ(c->Execute(nullptr), 0);
    EXPECT_TRUE(c->IsFault());
    XmlRpcValue out(7);
    EXPECT_EQ(c->GetResult(&out), -1);
    EXPECT_EQ(static_cast<int>(out), 7);   // untouched
    delete c;
}

TEST(TRpcCommand, FireAndForgetCommandFreesItself)
{
    // Success on the third attempt: freed, 1. Five failures: freed, 2. LeakSanitizer checks both.
    TRpcCommand* ok = NewCommand({-2, -2, 0}, true);
    EXPECT_EQ(ok->Execute(nullptr), -2);
    EXPECT_EQ(ok->Execute(nullptr), -2);
    EXPECT_EQ(ok->Execute(nullptr), 1);
    EXPECT_EQ(gCalls, 3);

    TRpcCommand* failing = NewCommand({-2}, true);
    int r = 0;
    for (int attempt = 0; attempt < 5; ++attempt)
        r = failing->Execute(nullptr);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(gCalls, 5);
}

TEST(TRpcCommand, WithoutExecutorEveryAttemptFails)
{
    TRpcCommand c;
    c.pfOnExecute = nullptr;
    EXPECT_EQ(c.Execute(nullptr), -1);
    EXPECT_FALSE(c.WasExecuted());
}

TEST(TRpcCommand, DefaultExecutorRefusesMissingArguments)
{
    XmlRpcValue result;
    EXPECT_EQ(TRpcCommand::_DefaultOnExecute(nullptr, "GameStart", XmlRpcValue(), &result, 1.0), -1);
    XmlRpc::XmlRpcClient client("127.0.0.1", 1);
    EXPECT_EQ(TRpcCommand::_DefaultOnExecute(&client, "", XmlRpcValue(), &result, 1.0), -1);
    EXPECT_EQ(TRpcCommand::_DefaultOnExecute(&client, "GameStart", XmlRpcValue(), nullptr, 1.0), -1);
}

TEST(TRpcCommand, HandOverAndGiveUpDecideOnceWhoFrees)
{
    // The caller stops waiting first: the worker frees the command when it gives it up.
    TRpcCommand* a = NewCommand({-2}, false);
    EXPECT_FALSE(a->ReleaseByCaller());
    EXPECT_TRUE(a->GiveUp());
    delete a;

    // The worker gives up first: the command is marked failed and its caller frees it.
    TRpcCommand* b = NewCommand({-2}, false);
    EXPECT_FALSE(b->GiveUp());
    EXPECT_TRUE(b->IsFault());
    EXPECT_TRUE(b->ReleaseByCaller());
    delete b;

    // Handed over before its last attempt: that attempt frees it.
    TRpcCommand* c = NewCommand({0}, false);
    EXPECT_FALSE(c->ReleaseByCaller());
    EXPECT_EQ(c->Execute(nullptr), 1);
}

TEST(TRpcCommand, HandOverRacingTheLastAttemptFreesExactlyOnce)
{
    for (int round = 0; round < 300; ++round)
    {
        TRpcCommand* c = NewCommand({0}, false);
        std::atomic<bool> go{false};
        int executed = -1;
        bool callerFrees = false;
        std::thread worker([&] {
            while (!go)
                std::this_thread::yield();
            executed = c->Execute(nullptr);
        });
        go = true;
        callerFrees = c->ReleaseByCaller();
        worker.join();
        // Exactly one side frees: the attempt (result 1) or the caller.
        if (callerFrees)
        {
            EXPECT_EQ(executed, 0);
            delete c;
        }
        else
            EXPECT_EQ(executed, 1);
    }
}
