// SDL event intake: posting events, the listeners that see them first, function keys, the quit
// request at termination and the swipe records user events carry.

#include "TApplication.h"

#include <gtest/gtest.h>

#include <vector>

#include "TSwipeData.h"
#include "TestApplication.h"

using namespace kivra_sdl2;

namespace
{

class ListenerModule : public TAppModule
{
public:
    ListenerModule(std::vector<std::string>& seen, bool consume) : mSeen(seen), mConsume(consume) {}
    int Load(void*) override { return 0; }
    int Ioctl(uint32_t request, uint64_t argument) override
    {
        if (request != 1 || argument == 0)
            return -1;
        mSeen.push_back(ModuleName);
        return mConsume ? 1 : 0;
    }

private:
    std::vector<std::string>& mSeen;
    bool mConsume;
};

class Events : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SDL ends each polling round with a sentinel (one empty poll); these tests take one event at a time.
        SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
        ASSERT_EQ(0, SDL_Init(SDL_INIT_EVENTS)) << SDL_GetError();
    }
    void TearDown() override
    {
        app.DestroyModules();
        SDL_Quit();
    }

    // Presses (or releases) a key and takes the next event; the result of ProcessNextEvent.
    int Key(SDL_Keycode key, bool pressed = true)
    {
        app.PostSDLKeyboardEvent(pressed, key, KMOD_NONE);
        return app.ProcessNextEvent();
    }

    TestApplication app;
};

} // namespace

TEST_F(Events, PostedEventsComeBackWithTheirFields)
{
    EXPECT_EQ(0, app.ProcessNextEvent()) << "empty queue";

    app.PostSDLKeyboardEvent(true, SDLK_F4, KMOD_LCTRL);
    ASSERT_EQ(1, app.ProcessNextEvent());
    EXPECT_EQ(SDL_KEYDOWN, app.GetLastEvent().type);
    EXPECT_EQ(SDL_PRESSED, app.GetLastEvent().key.state);
    EXPECT_EQ(SDLK_F4, app.GetLastEvent().key.keysym.sym);
    EXPECT_EQ(KMOD_LCTRL, app.GetLastEvent().key.keysym.mod);

    app.PostSDLKeyboardEvent(false, SDLK_a, KMOD_NONE);
    ASSERT_EQ(1, app.ProcessNextEvent());
    EXPECT_EQ(SDL_KEYUP, app.GetLastEvent().type);
    EXPECT_EQ(SDL_RELEASED, app.GetLastEvent().key.state);

    int a = 0, b = 0;
    app.PostSDLUserEvent(77, &a, &b);
    ASSERT_EQ(1, app.ProcessNextEvent());
    EXPECT_EQ(SDL_USEREVENT, app.GetLastEvent().type);
    EXPECT_EQ(77, app.GetLastEvent().user.code);
    EXPECT_EQ(&a, app.GetLastEvent().user.data1);
    EXPECT_EQ(&b, app.GetLastEvent().user.data2);

    app.Quit();
    ASSERT_EQ(1, app.ProcessNextEvent());
    EXPECT_EQ(SDL_KEYDOWN, app.GetLastEvent().type);
    EXPECT_EQ(SDLK_ESCAPE, app.GetLastEvent().key.keysym.sym);
}

TEST_F(Events, DisabledFunctionKeysNeverReachTheApplication)
{
    struct Case
    {
        SDL_Keycode key;
        bool pressed;
        int whenDisabled;
    } cases[] = {
        {SDLK_F1, true, 0},     {SDLK_F5, true, 0}, {SDLK_F5, false, 0}, {SDLK_F12, true, 0},
        {SDLK_ESCAPE, true, 1}, {SDLK_F13, true, 1}, {SDLK_CAPSLOCK, true, 1}, {SDLK_a, true, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(1, Key(c.key, c.pressed)) << SDL_GetKeyName(c.key) << " with the keys enabled";
    app.SetDisableFunctionKeys(true);
    for (const Case& c : cases)
        EXPECT_EQ(c.whenDisabled, Key(c.key, c.pressed)) << SDL_GetKeyName(c.key) << (c.pressed ? " down" : " up");
}

TEST_F(Events, TerminatingApplicationIsAskedToQuitOnEveryCall)
{
    app.terminate(DEFAULT, false);
    ASSERT_EQ(1, app.ProcessNextEvent());
    EXPECT_EQ(SDL_QUIT, app.GetLastEvent().type);
    ASSERT_EQ(1, app.ProcessNextEvent());
    EXPECT_EQ(SDL_KEYDOWN, app.GetLastEvent().type);
    EXPECT_EQ(SDLK_ESCAPE, app.GetLastEvent().key.keysym.sym);
    // Each call added a quit and an Escape press: one of each is still queued.
    SDL_Event left[4];
    ASSERT_EQ(2, SDL_PeepEvents(left, 4, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT));
    EXPECT_EQ(SDL_QUIT, left[0].type);
    EXPECT_EQ(SDL_KEYDOWN, left[1].type);
}

TEST_F(Events, ListenersSeeEventsFirstAndAConsumingOneStopsTheWalk)
{
    std::vector<std::string> seen;
    auto* first = new ListenerModule(seen, false);
    first->Init(&app, "first", nullptr, 0);
    auto* consumer = new ListenerModule(seen, true);
    consumer->Init(&app, "consumer", nullptr, 0);
    auto* last = new ListenerModule(seen, false);
    last->Init(&app, "last", nullptr, 0);
    app.AddEventListener(first, false);
    app.AddEventListener(consumer, false);
    app.AddEventListener(last, false);
    app.AddEventListener(nullptr, false);

    EXPECT_EQ(1, Key(SDLK_a)) << "the application still gets a consumed event";
    EXPECT_EQ((std::vector<std::string>{"first", "consumer"}), seen);

    // Adding a listener again moves it instead of listing it twice.
    seen.clear();
    app.AddEventListener(last, true);
    Key(SDLK_a);
    EXPECT_EQ((std::vector<std::string>{"last", "first", "consumer"}), seen);

    seen.clear();
    app.RemoveEventListener(consumer);
    Key(SDLK_a);
    EXPECT_EQ((std::vector<std::string>{"last", "first"}), seen);

    // A module that is deleted leaves the listeners too.
    seen.clear();
    last->Destroy();
    Key(SDLK_a);
    EXPECT_EQ(std::vector<std::string>{"first"}, seen);
}

TEST_F(Events, SwipeEventDropsOneReferenceOfItsRecord)
{
    auto* swipe = new TSwipeData();
    swipe->ReferenceCounter = 2;
    app.PostSDLUserEvent(0x1010000, swipe, nullptr);
    ASSERT_EQ(1, app.ProcessNextEvent());
    EXPECT_EQ(1u, swipe->ReferenceCounter);

    // Only a code with both bits carries a record.
    app.PostSDLUserEvent(0x1000000, swipe, nullptr);
    app.ProcessNextEvent();
    EXPECT_EQ(1u, swipe->ReferenceCounter);

    // The last reference deletes it (the sanitizer reports a leak otherwise).
    app.PostSDLUserEvent(0x1010000, swipe, nullptr);
    app.ProcessNextEvent();
}
