#pragma once
// A test application whose draw thread runs test code: for components that insist on being changed
// on the draw thread, and for their draw tasks. The GUI module opens no window; the draw thread keeps
// drawing loader frames (the application never runs its main loop), and each frame runs the calls
// handed to it by RunOnDraw.

#include "TAppGuiModule.h"
#include "TestApplication.h"

#include <SDL.h>

#include <deque>
#include <functional>
#include <future>
#include <mutex>

class DrawThreadApp : public TestApplication
{
public:
    DrawThreadApp()
    {
        onDrawOnce = [this] {
            RunQueued();
            SDL_Delay(1);
            return 0;
        };
        onInit = [this] {
            if (SetGUI<WindowlessGui>(nullptr) != 0)
                return -1;
            return LoadGUI(nullptr);
        };
        mReady = Init() == 0;
    }
    ~DrawThreadApp() override { StopDrawThread(); }

    // True when the draw thread took the GUI module and is drawing.
    bool Ready() const { return mReady; }

    // Runs the call on the draw thread and waits for it; an exception it throws comes back here.
    void RunOnDraw(const std::function<void()>& call)
    {
        std::packaged_task<void()> task(call);
        std::future<void> done = task.get_future();
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mQueue.push_back(std::move(task));
        }
        done.get();
    }

private:
    class WindowlessGui : public kivra_sdl2::TAppGuiModule
    {
    public:
        int Load(void*) override { return 0; }
    };

    void RunQueued()
    {
        std::deque<std::packaged_task<void()>> calls;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            calls.swap(mQueue);
        }
        for (std::packaged_task<void()>& call : calls)
            call();
    }

    std::mutex mMutex;
    std::deque<std::packaged_task<void()>> mQueue;
    bool mReady = false;
};
