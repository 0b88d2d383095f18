#pragma once
// The one thread that may make the program's SDL render calls while it draws. The application's draw
// thread claims it once its GUI module has made the window, until the drawing ends; in debug builds a
// recorded SDL call from any other thread meanwhile ends the program with a message naming the call
// (release builds check nothing). Before a draw thread claims it and after it has ended, any one
// thread may draw (start-up, tests).

#include <atomic>
#include <thread>

namespace kivra_sdl2
{

class TDrawThread
{
public:
    // Makes the calling thread the draw thread until the claim goes out of scope.
    class Claim
    {
    public:
        Claim();
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;
    };

    // In debug builds: aborts when a draw thread is claimed and the caller is another thread.
    static void Check(const char* call);

private:
    static std::atomic<std::thread::id> sOwner;
};

} // namespace kivra_sdl2
