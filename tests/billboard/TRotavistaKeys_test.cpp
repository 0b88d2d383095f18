// The application's event pass in this process: SDL events pushed into the queue, one RunOnce, and
// what it did with them. Nothing here starts the database, a window or a wheel.

#include "TRotavista.h"

#include "FakeClock.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

using namespace kivra_sdl2;

namespace
{

class RotavistaKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (const char* name : {"ShowFPS", "ShowJackpotWin"})
            app.AddActionListener(
                name, new TahLambda([this](std::string raised, void*) { raisedActions.push_back(raised); },
                                    TActionHandler::ahtExecuteEndless),
                ACTION_NORMAL);
    }
    void TearDown() override { SDL_Quit(); }

    static void PushKey(SDL_Keycode key, bool pressed = true, Uint16 modifiers = KMOD_NONE)
    {
        SDL_Event event{};
        event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.mod = modifiers;
        SDL_PushEvent(&event);
    }

    static int QueuedEvents() { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT); }

    // The actions that the pass raised, as their handlers see them on the main thread.
    std::vector<std::string> RaisedActions()
    {
        app.ProcessActions();
        app.ExecuteActions(ACTION_NORMAL);
        return raisedActions;
    }

    FakeClock clock;
    TRotavista app;
    std::vector<std::string> raisedActions;
};

TEST_F(RotavistaKeysTest, EscapeEndsThePassAndLeavesTheRestQueued)
{
    PushKey(SDLK_ESCAPE);
    PushKey(SDLK_F10);
    PushKey(SDLK_F3);
    EXPECT_EQ(app.RunOnce(), 1);
    EXPECT_EQ(app.status(), TApplication::APP_TERMINATE);
    EXPECT_EQ(app.GetTerminationType(), DEFAULT);
    EXPECT_EQ(QueuedEvents(), 2);
    EXPECT_FALSE(app.ScreenRotate);
    EXPECT_TRUE(RaisedActions().empty());
}

TEST_F(RotavistaKeysTest, QuitEventEndsTheProgram)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(app.RunOnce(), 1);
    EXPECT_EQ(app.status(), TApplication::APP_TERMINATE);
}

TEST_F(RotavistaKeysTest, ServiceKeysDoTheirWork)
{
    const int cursorBefore = SDL_ShowCursor(SDL_QUERY);
    PushKey(SDLK_F3);
    PushKey(SDLK_F10);
    PushKey(SDLK_F11);
    PushKey(SDLK_F10);
    PushKey(SDLK_F4);
    PushKey(SDLK_F1);
    // F9 without a wheel: the request has no client and is refused quietly.
    PushKey(SDLK_F9);
    EXPECT_EQ(app.RunOnce(), 0);
    EXPECT_EQ(QueuedEvents(), 0);
    EXPECT_TRUE(app.ScreenRotate);
    EXPECT_NE(SDL_ShowCursor(SDL_QUERY), cursorBefore);
    EXPECT_EQ(RaisedActions(), (std::vector<std::string>{"ShowFPS", "ShowJackpotWin", "ShowFPS"}));
    EXPECT_EQ(app.status(), TApplication::APP_INITIALIZING);

    // F3 again turns the picture back.
    PushKey(SDLK_F3);
    app.RunOnce();
    EXPECT_FALSE(app.ScreenRotate);
}

TEST_F(RotavistaKeysTest, KeyReleasesChangeNothing)
{
    for (SDL_Keycode key : {SDLK_F3, SDLK_F4, SDLK_F9, SDLK_F10, SDLK_F11, SDLK_ESCAPE})
        PushKey(key, false);
    const int cursorBefore = SDL_ShowCursor(SDL_QUERY);
    EXPECT_EQ(app.RunOnce(), 0);
    EXPECT_FALSE(app.ScreenRotate);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), cursorBefore);
    EXPECT_TRUE(RaisedActions().empty());
    EXPECT_EQ(app.status(), TApplication::APP_INITIALIZING);
}

TEST_F(RotavistaKeysTest, DisabledFunctionKeysEndThePassButNotEscape)
{
    app.SetDisableFunctionKeys(true);
    PushKey(SDLK_F3);
    PushKey(SDLK_ESCAPE);
    // The pass stops at the function key; the Esc behind it waits for the next pass.
    EXPECT_EQ(app.RunOnce(), 0);
    EXPECT_FALSE(app.ScreenRotate);
    EXPECT_EQ(QueuedEvents(), 1);
    EXPECT_EQ(app.RunOnce(), 1);
    EXPECT_EQ(app.status(), TApplication::APP_TERMINATE);
    for (SDL_Keycode key : {SDLK_F4, SDLK_F9, SDLK_F10, SDLK_F11})
    {
        PushKey(key);
        app.RunOnce();
    }
    EXPECT_TRUE(RaisedActions().empty());
}

TEST_F(RotavistaKeysTest, ControlF10ShowsTheLabelsAndQuitsInASecond)
{
    PushKey(SDLK_F10, true, KMOD_LCTRL);
    EXPECT_EQ(app.RunOnce(), 0);
    EXPECT_EQ(RaisedActions(), std::vector<std::string>{"ShowFPS"});
    // The end comes from a task a second later, as an Esc in the queue.
    EXPECT_EQ(app.status(), TApplication::APP_INITIALIZING);
    clock.Advance(500);
    app.ProcessTasks(TASK_NORMAL);
    EXPECT_EQ(QueuedEvents(), 0);
    clock.Advance(501);
    app.ProcessTasks(TASK_NORMAL);
    EXPECT_EQ(QueuedEvents(), 1);
    EXPECT_EQ(app.RunOnce(), 1);
    EXPECT_EQ(app.status(), TApplication::APP_TERMINATE);
}

} // namespace
