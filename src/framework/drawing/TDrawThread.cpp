/*
 * Claim keeps its thread's id in one shared atomic, which debug builds compare with the caller's
 * in Check.
 */
#include "TDrawThread.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace kivra_sdl2
{

std::atomic<std::thread::id> TDrawThread::sOwner{};

TDrawThread::Claim::Claim()
{
    sOwner.store(std::this_thread::get_id());
}

TDrawThread::Claim::~Claim()
{
    // A default id equals no running thread's, so Check lets every caller pass again.
    sOwner.store(std::thread::id());
}

void TDrawThread::Check([[maybe_unused]] const char* call)
{
#ifndef NDEBUG
    // Relaxed order suffices: only the id itself is compared.
    const std::thread::id owner = sOwner.load(std::memory_order_relaxed);
    if (owner == std::thread::id() || owner == std::this_thread::get_id())
        return;
    std::ostringstream message;
    message << call << " called on thread " << std::this_thread::get_id() << " while thread " << owner
            << " draws: SDL render calls belong to the draw thread\n";
    std::fputs(message.str().c_str(), stderr);
    std::abort();
#endif
}

} // namespace kivra_sdl2
