#include "FatalSignalPath.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "TMachineCommands.h"

namespace kivra_sdl2
{

namespace
{

// Frames of the raw trace.
constexpr int TRACE_FRAMES = 32;
// The size of each thread's alternate signal stack: the handler, the unwinder and the sanitizers' own
// frames fit in it with room to spare.
constexpr size_t ALTERNATE_STACK_BYTES = 256 * 1024;
// How long a fatal signal on a second thread waits for the first thread's trace, in milliseconds.
constexpr int SECOND_FAULT_WAIT_MS = 2000;

std::atomic<int> gLogFd{-1};
// The kernel thread id of the thread inside the fatal path; 0 while none.
std::atomic<long> gFatalThread{0};

long ThreadId() { return syscall(SYS_gettid); }

void WriteText(int fd, const char* text)
{
    if (fd >= 0)
        WriteAll(fd, text, std::strlen(text));
}

// The decimal digits of a small non-negative number, into a buffer of at least 12 characters.
const char* Decimal(int number, char* buffer)
{
    char digits[12];
    int count = 0;
    unsigned value = number < 0 ? 0u : static_cast<unsigned>(number);
    do
    {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 11);
    for (int i = 0; i < count; ++i)
        buffer[i] = digits[count - 1 - i];
    buffer[count] = '\0';
    return buffer;
}

// One log line with the plain prefix the log uses for level 0.
void WriteLogLine(int fd, const char* first, const char* second = "", const char* third = "")
{
    WriteText(fd, ": ");
    WriteText(fd, first);
    WriteText(fd, second);
    WriteText(fd, third);
    WriteText(fd, "\n");
}

void SleepMilliseconds(int milliseconds)
{
    timespec rest{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR)
    {
    }
}

void WriteTrace(int signal, bool reboot)
{
    char number[12];
    Decimal(signal, number);
    const int logFd = gLogFd.load();

    WriteText(STDERR_FILENO, "Error: signal ");
    WriteText(STDERR_FILENO, number);
    WriteText(STDERR_FILENO, ":\n");
    WriteLogLine(logFd, "Signal ", number, " received. Exiting...");

    void* frames[TRACE_FRAMES];
    int count = backtrace(frames, TRACE_FRAMES);
    if (count > 1)
        WriteLogLine(logFd, "================== BACKTRACE ==================");
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    if (logFd >= 0)
        backtrace_symbols_fd(frames, count, logFd);
    if (count > 1)
        WriteLogLine(logFd, "================ BACKTRACE END ================");
    if (reboot)
        WriteLogLine(logFd, "================ WILL REBOOT ON EXIT!!!!! ================");
    if (logFd >= 0)
        fdatasync(logFd);
}

// The alternate stack of one thread; it is switched off before its memory goes.
struct AlternateStack
{
    void* memory = nullptr;
    ~AlternateStack()
    {
        if (!memory)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        std::free(memory);
    }
};

} // namespace

void PrepareFatalPath()
{
    void* frame[1];
    backtrace(frame, 1);
    MachineCommands();
    EnsureAlternateSignalStack();
}

void EnsureAlternateSignalStack()
{
    thread_local AlternateStack own;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return; // this thread has one (its own, or one the sanitizer runtime gave it)
    if (own.memory)
        return;
    own.memory = std::malloc(ALTERNATE_STACK_BYTES);
    if (!own.memory)
        return;
    stack_t stack{};
    stack.ss_sp = own.memory;
    stack.ss_size = ALTERNATE_STACK_BYTES;
    if (sigaltstack(&stack, nullptr) != 0)
    {
        std::free(own.memory);
        own.memory = nullptr;
    }
}

void SetFatalLogFile(const std::string& path)
{
    int fd = path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    int old = gLogFd.exchange(fd);
    if (old >= 0)
        close(old);
}

void DieBySignal(int signal)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void EndOnFatalSignal(int signal, bool reboot)
{
    const long self = ThreadId();
    long none = 0;
    if (gFatalThread.compare_exchange_strong(none, self))
    {
        WriteTrace(signal, reboot);
    }
    else if (none != self)
    {
        // Another thread is writing its trace: let it finish, then end the same way.
        for (int waited = 0; waited < SECOND_FAULT_WAIT_MS; waited += 10)
            SleepMilliseconds(10);
    }
    if (reboot)
        RebootFromSignalHandler();
    // Reboot off, or the reboot did not happen: never return into the fault.
    DieBySignal(signal);
}

} // namespace kivra_sdl2
