#include "TMainLoopWake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace kivra_sdl2
{

TMainLoopWake& TMainLoopWake::Instance()
{
    static TMainLoopWake wake;
    return wake;
}

TMainLoopWake::TMainLoopWake() : mEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TMainLoopWake::~TMainLoopWake()
{
    if (mEvent >= 0)
        close(mEvent);
}

void TMainLoopWake::Nudge()
{
    if (mEvent < 0)
        return;
    const int savedErrno = errno;
    const uint64_t one = 1;
    // A full counter (never in practice) still wakes the sleeper: nothing to do on failure.
    [[maybe_unused]] const ssize_t written = write(mEvent, &one, sizeof(one));
    errno = savedErrno;
}

bool TMainLoopWake::Sleep(uint32_t ms)
{
    // (Without an event, never in practice, it only sleeps: nudges are seen at the next due pass.)
    pollfd event{mEvent, POLLIN, 0};
    const nfds_t watched = mEvent >= 0 ? 1 : 0;
    // A signal cuts the sleep short: the pass comes early, and that is no failure.
    const int ready = poll(watched ? &event : nullptr, watched, ms > INT_MAX ? INT_MAX : static_cast<int>(ms));
    if (ready <= 0)
        return false;
    uint64_t taken = 0;
    return read(mEvent, &taken, sizeof(taken)) == static_cast<ssize_t>(sizeof(taken));
}

} // namespace kivra_sdl2
