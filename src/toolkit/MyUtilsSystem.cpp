/*
 * Queries and drives the Linux machine: network interfaces, ping, window settings, shell commands
 * and small status files, plus checks on addresses and masking of ticket numbers. Interface
 * lookups share one path: open a datagram socket, read the kernel's list, then query one entry at
 * a time. GetFirstMacAddress picks an adapter from several sources, and GetIPAddress relies on it
 * when no name is given. SystemAsync, SetWindowsProperties and StatusFileSet hand copies of their
 * arguments to detached threads, so their callers get no result and cannot wait. The terminal
 * server address is shared state without a lock.
 */
#include "MyUtilsSystem.h"

#include "TMachineCommands.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <thread>

namespace MyUtils
{

namespace
{

const int kMaxListedInterfaces = 64;

std::string& ServerAddressSetting()
{
    // A local static is built on first use, so the setting also works during the start-up of other
    // static objects. The reference leads to the live string, so a change must not overlap a read
    // on another thread.
    static std::string address = "10.0.0.1";
    return address;
}

// A socket closed on every path.
class DatagramSocket
{
public:
    // This socket carries no traffic here; it only serves as the handle that the interface ioctls
    // need.
    DatagramSocket() : mFd(socket(AF_INET, SOCK_DGRAM, 0)) {}
    // Takes over the descriptor, which the destructor then closes. A negative value is accepted
    // and reported by IsOpen.
    explicit DatagramSocket(int fd) : mFd(fd) {}
    ~DatagramSocket()
    {
        if (mFd >= 0)
            close(mFd);
    }
    // A copy would close the same descriptor twice.
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    bool IsOpen() const { return mFd >= 0; }
    int Fd() const { return mFd; }

private:
    int mFd;
};

// The kernel's list of configured IPv4 interfaces (at most 64 entries).
bool ReadInterfaceList(int fd, std::vector<ifreq>& entries)
{
    ifreq buffer[kMaxListedInterfaces];
    std::memset(buffer, 0, sizeof buffer);
    ifconf conf{};
    // ifc_len works both ways: the buffer size in bytes goes in, and the number of bytes filled
    // comes out, from which the entry count is derived.
    conf.ifc_len = sizeof buffer;
    conf.ifc_req = buffer;
    if (ioctl(fd, SIOCGIFCONF, &conf) < 0)
        return false;
    const size_t count = static_cast<size_t>(conf.ifc_len) / sizeof(ifreq);
    entries.assign(buffer, buffer + count);
    return true;
}

// Opens the socket and reads the interface list; false when either fails.
bool OpenInterfaceList(const DatagramSocket& sock, std::vector<ifreq>& entries)
{
    return sock.IsOpen() && ReadInterfaceList(sock.Fd(), entries);
}

std::string EntryName(const ifreq& entry)
{
    // The length is bounded because the name field is a fixed array of IFNAMSIZ characters.
    return std::string(entry.ifr_name, strnlen(entry.ifr_name, IFNAMSIZ));
}

// The entry of that name (names compared on at most 16 characters), or null.
const ifreq* FindEntry(const std::vector<ifreq>& entries, const char* name)
{
    for (const ifreq& entry : entries)
        if (std::strncmp(entry.ifr_name, name, IFNAMSIZ) == 0)
            return &entry;
    return nullptr;
}

bool QueryHardwareAddress(int fd, const ifreq& entry, unsigned char mac[6])
{
    // The query goes through a fresh request, since the kernel writes its answer into the
    // structure. The list entry stays intact for later queries.
    ifreq request{};
    std::memcpy(request.ifr_name, entry.ifr_name, IFNAMSIZ);
    if (ioctl(fd, SIOCGIFHWADDR, &request) < 0)
        return false;
    std::memcpy(mac, request.ifr_hwaddr.sa_data, 6);
    return true;
}

bool QueryIPv4Address(int fd, const ifreq& entry, std::string& dotted)
{
    ifreq request{};
    std::memcpy(request.ifr_name, entry.ifr_name, IFNAMSIZ);
    if (ioctl(fd, SIOCGIFADDR, &request) < 0)
        return false;
    sockaddr_in address;
    // Copied into the proper type instead of casting the generic address in place.
    std::memcpy(&address, &request.ifr_addr, sizeof address);
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address.sin_addr, text, sizeof text))
        return false;
    dotted = text;
    return true;
}

// Either target may be null and is then skipped. The text target needs room for 18 characters:
// twelve digits, five colons and the terminator. The binary target needs 6 bytes.
void WriteHardwareAddress(const unsigned char mac[6], char* pStrMac, unsigned char* pHexMac)
{
    if (pStrMac)
        std::snprintf(pStrMac, 18, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                      mac[5]);
    if (pHexMac)
        std::memcpy(pHexMac, mac, 6);
}

bool BeginsWith(const std::string& text, const char* prefix)
{
    // compare stops at the end of a shorter text and reports it as different, so no length check
    // is needed.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool IsWordCharacter(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

// Whether a match of needle that ends at position end of line ends at a word boundary (as grep's \b).
bool EndsAtWordBoundary(const std::string& line, size_t end)
{
    // A boundary needs a word character on exactly one side. "pc Main" matches in "pc Main - 1"
    // but not in "pc Mainframe", where letters stand on both sides.
    const bool before = end > 0 && IsWordCharacter(line[end - 1]);
    const bool after = end < line.size() && IsWordCharacter(line[end]);
    return before != after;
}

bool LineHoldsWindow(const std::string& line, const std::string& needle)
{
    // The search resumes one character after a rejected match, so a later or overlapping one on
    // the same line is still found.
    for (size_t at = line.find(needle); at != std::string::npos; at = line.find(needle, at + 1))
    {
        if (EndsAtWordBoundary(line, at + needle.size()))
            return true;
    }
    return false;
}

// What a program run with its arguments (no shell) wrote on standard output; empty when it cannot be
// started.
std::string OutputOrEmpty(const std::vector<std::string>& argv)
{
    try
    {
        return kivra_sdl2::MachineCommands().Capture(argv);
    }
    catch (const std::exception&)
    {
        return std::string();
    }
}

bool IsRfc822Special(unsigned char c)
{
    // strchr also finds the terminating zero, so zero is excluded first.
    return c != 0 && std::strchr("()<>@,;:\\\"[]", c) != nullptr;
}

// The byte test outside quotes: no control character, blank, 127 or byte of 128 and above, no special.
bool IsPlainAddressByte(unsigned char c)
{
    return c > ' ' && c < 127 && !IsRfc822Special(c);
}

// The byte test inside quotes: no control character, 127 or byte of 128 and above.
bool IsQuotedAddressByte(unsigned char c)
{
    return c >= ' ' && c < 127;
}

// The steady clock is used so that a change of the system time cannot distort a timeout or a
// measured duration.
long MicrosecondsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
}

bool ResolveIPv4(const std::string& target, in_addr& address)
{
    ipv4_type parts{};
    // A dotted address is taken directly without asking the resolver. The size test comes first
    // because ipv4_parse takes its length as one byte, and a longer name would be cut by the cast.
    if (target.size() <= 255 &&
        ipv4_parse(reinterpret_cast<const unsigned char*>(target.data()), static_cast<uint8_t>(target.size()),
                   parts) == 0)
    {
        // The four parts are already in network order, first part first.
        std::memcpy(&address, parts.data, 4);
        return true;
    }
    addrinfo hints{};
    // Limiting the answer to IPv4 is what makes the cast to sockaddr_in below valid. Only the
    // first address found is used.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(target.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    std::memcpy(&address, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, sizeof address);
    freeaddrinfo(found);
    return true;
}

const uint16_t kEchoSequence = 12345;
const int kEchoPacketSize = 64;   // 8 bytes of header and 56 of data
const int kReceiveBufferSize = 192; // 56 data bytes + 136
const int kIPv4HeaderSize = 20;

} // namespace

const std::string& TerminalServerAddress()
{
    return ServerAddressSetting();
}

void SetTerminalServerAddress(const std::string& address)
{
    ServerAddressSetting() = address;
}

// The order is the priority: ChooseInterfaceName returns the first usable entry.
const std::vector<std::string> KnownInterfaceNames = {
    "eth0",   "eth1",   "enp3s0", "enp4s0", "enp1s0",  "enp2s0",  "eno1",    "eno0",
    "enp5s0", "enp6s0", "enp7s0", "enp8s0", "enp9s0",  "enp10s0", "enp11s0", "enp12s0",
    "eth2",   "eth3",   "eth4",   "eth5",   "eth6",    "eth7"};

// Asks usable for one name after another and stops at the first success, so any side effect of the
// last call belongs to the name returned. GetFirstMacAddress depends on that. With none of the
// known names usable, a list of "wlp2s0" and "enx1" yields "enx1", because the wired prefix is
// tried over the whole list first. An empty result means nothing was usable.
std::string ChooseInterfaceName(const std::vector<std::string>& listedNames,
                                const std::function<bool(const std::string&)>& usable)
{
    for (const std::string& name : KnownInterfaceNames)
        if (usable(name))
            return name;
    // Names given by the kernel's predictable naming (wired first, then wireless) that the list misses.
    for (const char* prefix : {"en", "wl"})
        for (const std::string& name : listedNames)
            if (BeginsWith(name, prefix) && usable(name))
                return name;
    return std::string();
}

std::vector<std::string> ListIPv4Interfaces()
{
    std::vector<std::string> names;
    DatagramSocket sock;
    std::vector<ifreq> entries;
    if (!OpenInterfaceList(sock, entries))
        return names;
    for (const ifreq& entry : entries)
        names.push_back(EntryName(entry));
    return names;
}

// Returns 0 when found, 1 when the interface is not in the list and -1 for missing arguments or a
// failed query. The outputs are written only on success.
int GetMacAddress(const char* IfName, char* pStrMac, unsigned char* pHexMac)
{
    if (!IfName || (!pStrMac && !pHexMac))
        return -1;
    DatagramSocket sock;
    std::vector<ifreq> entries;
    if (!OpenInterfaceList(sock, entries))
        return -1;
    const ifreq* entry = FindEntry(entries, IfName);
    if (!entry)
        return 1;
    unsigned char mac[6];
    if (!QueryHardwareAddress(sock.Fd(), *entry, mac))
        return -1;
    WriteHardwareAddress(mac, pStrMac, pHexMac);
    return 0;
}

int GetMacAddressForIP(const std::string& IPAddress, std::string& IfName, char* pStrMac, unsigned char* pHexMac)
{
    DatagramSocket sock;
    std::vector<ifreq> entries;
    if (!OpenInterfaceList(sock, entries))
        return -1;
    for (const ifreq& entry : entries)
    {
        std::string dotted;
        // One entry whose address cannot be read ends the search with -1, even if a later entry
        // would match. GetAllIPAddresses skips such an entry instead.
        if (!QueryIPv4Address(sock.Fd(), entry, dotted))
            return -1;
        if (dotted != IPAddress)
            continue;
        unsigned char mac[6];
        if (!QueryHardwareAddress(sock.Fd(), entry, mac))
            return -1;
        WriteHardwareAddress(mac, pStrMac, pHexMac);
        IfName = EntryName(entry);
        return 0;
    }
    return 1;
}

// Tries the preferred name, then the interface that itself holds the terminal server address, then
// the list of names. Returns the chosen name, or an empty text with both outputs left unchanged.
std::string GetFirstMacAddress(std::string& MACAddress, unsigned char* pHexMac, const std::string& defName)
{
    // The attempts share these buffers. A failed query does not write to them, so they hold the
    // address of the one that succeeded.
    char text[18] = {};
    unsigned char bytes[6] = {};
    std::string chosen;
    if (!defName.empty() && GetMacAddress(defName.c_str(), text, bytes) == 0)
    {
        chosen = defName;
    }
    else
    {
        std::string serverSide;
        if (GetMacAddressForIP(TerminalServerAddress(), serverSide, text, bytes) == 0)
        {
            chosen = serverSide;
        }
        else
        {
            auto usable = [&](const std::string& name) { return GetMacAddress(name.c_str(), text, bytes) == 0; };
            // The last successful query is the chosen one, so text and bytes are its address.
            chosen = ChooseInterfaceName(ListIPv4Interfaces(), usable);
        }
    }
    if (chosen.empty())
        return chosen;
    MACAddress = text;
    if (pHexMac)
        std::memcpy(pHexMac, bytes, sizeof bytes);
    return chosen;
}

int GetIPAddress(const std::string& adapter, std::string& IPAddress)
{
    std::string name = adapter;
    // An empty adapter name means the automatic choice; the hardware address it also delivers is
    // thrown away.
    if (name.empty())
    {
        std::string ignored;
        name = GetFirstMacAddress(ignored, nullptr, std::string());
        if (name.empty())
            return -1;
    }
    DatagramSocket sock;
    std::vector<ifreq> entries;
    if (!OpenInterfaceList(sock, entries))
        return -1;
    // The codes match GetMacAddress: 1 for a name not in the list, -1 for a failure, and IPAddress
    // is changed only with 0.
    const ifreq* entry = FindEntry(entries, name.c_str());
    if (!entry)
        return 1;
    std::string dotted;
    if (!QueryIPv4Address(sock.Fd(), *entry, dotted))
        return -1;
    IPAddress = dotted;
    return 0;
}

std::vector<std::string> GetAllIPAddresses()
{
    std::vector<std::string> addresses;
    DatagramSocket sock;
    std::vector<ifreq> entries;
    if (!OpenInterfaceList(sock, entries))
        return addresses;
    for (const ifreq& entry : entries)
    {
        std::string dotted;
        if (QueryIPv4Address(sock.Fd(), entry, dotted))
            addresses.push_back(dotted);
    }
    return addresses;
}

// Parses exactly four decimal parts from text that needs no terminator. The negative codes tell
// the cause: -1 a part above 255, -2 no digit before a dot, -3 a fourth dot, -4 a foreign
// character, -5 no digit after the third dot, -6 fewer than three dots. On failure, result may
// already hold the first parts.
int ipv4_parse(const unsigned char* string, uint8_t string_length, ipv4_type& result)
{
    int dots = 0;
    int part = 0;
    bool digitSeen = false;
    for (int i = 0; i < string_length; ++i)
    {
        const unsigned char c = string[i];
        if (c >= '0' && c <= '9')
        {
            part = part * 10 + (c - '0');
            // Checked after each digit, so part never exceeds 2559 and cannot overflow on a long
            // row of digits. Leading zeros are accepted and stay decimal: "010" is 10.
            if (part > 255)
                return -1;
            digitSeen = true;
        }
        else if (c == '.')
        {
            if (dots == 3)
                return -3;
            if (!digitSeen)
                return -2;
            result.data[dots++] = static_cast<unsigned char>(part);
            part = 0;
            digitSeen = false;
        }
        else
        {
            return -4;
        }
    }
    // The dot count is tested first, so "1.2." gives -6 while "1.2.3." gives -5. The last part has
    // no dot after it and is stored here.
    if (dots != 3)
        return -6;
    if (!digitSeen)
        return -5;
    result.data[3] = static_cast<unsigned char>(part);
    return 0;
}

// Internet checksum: the ones' complement of the ones' complement sum of 16-bit words. Words are
// taken in memory order, so the result goes into the packet as it is, without a byte swap.
uint16_t in_cksum(const uint16_t* addr, int len)
{
    uint32_t sum = 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(addr);
    int left = len;
    for (; left > 1; left -= 2, bytes += 2)
    {
        uint16_t word;
        std::memcpy(&word, bytes, sizeof word);
        sum += word;
    }
    if (left == 1)
    {
        // A last odd byte takes the first place in memory of a word whose other byte is zero.
        uint16_t word = 0;
        *reinterpret_cast<unsigned char*>(&word) = *bytes;
        sum += word;
    }
    // Carries are folded back twice because the first fold can produce a new one: 0x2FFFF becomes
    // 0x10001, then 0x10002, whose low half 0x0002 is inverted to 0xFFFD.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// Sends one echo request and waits up to a second for its reply. durationOut is set, in
// milliseconds, only when the result is PING_OK.
PingResult Ping(const std::string& target, int& durationOut)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    if (!ResolveIPv4(target, to.sin_addr))
        return PING_BAD_HOST;

    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kReceiveBufferSize]);
    if (!buffer)
        return PING_ERROR;
    // Linux grants raw sockets only to privileged processes; without that right the result is
    // PING_ERROR.
    DatagramSocket sock(socket(AF_INET, SOCK_RAW, IPPROTO_ICMP));
    if (!sock.IsOpen())
        return PING_ERROR;

    // A raw ICMP socket also receives messages meant for other programs, so the process id marks
    // the replies that belong here.
    const uint16_t identifier = static_cast<uint16_t>(getpid() & 0xFFFF);
    unsigned char packet[kEchoPacketSize] = {};
    icmphdr header{};
    header.type = ICMP_ECHO;
    header.code = 0;
    header.un.echo.id = htons(identifier);
    header.un.echo.sequence = htons(kEchoSequence);
    std::memcpy(packet, &header, sizeof header);
    uint16_t words[kEchoPacketSize / 2];
    std::memcpy(words, packet, sizeof words);
    // The sum must run over the packet while its checksum field is still zero. The header is then
    // copied in a second time with the result.
    header.checksum = in_cksum(words, kEchoPacketSize);
    std::memcpy(packet, &header, sizeof header);

    const auto sentAt = std::chrono::steady_clock::now();
    const ssize_t sent =
        sendto(sock.Fd(), packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent != static_cast<ssize_t>(sizeof packet))
        return PING_PACKET_LOSS;

    const long timeoutUs = 1000000;
    for (;;)
    {
        // The deadline counts from the sending, so foreign packets and interrupted waits use up
        // the same second rather than restarting it.
        const long remainingUs = timeoutUs - MicrosecondsSince(sentAt);
        if (remainingUs <= 0)
            return PING_TIMEOUT;
        pollfd waitFor{sock.Fd(), POLLIN, 0};
        // Rounded up to whole milliseconds: 1500 microseconds wait 2. Rounding down would turn the
        // last fraction into a zero timeout.
        const int ready = poll(&waitFor, 1, static_cast<int>((remainingUs + 999) / 1000));
        if (ready < 0)
        {
            // A signal only interrupts the wait; the loop works out the time left and polls again.
            if (errno == EINTR)
                continue;
            return PING_ERROR;
        }
        if (ready == 0)
            return PING_TIMEOUT;
        const ssize_t got = recv(sock.Fd(), buffer.get(), kReceiveBufferSize, 0);
        if (got < 0)
            return PING_BAD_HOST;
        // A raw IPv4 socket delivers the IP header ahead of the message, so 20 bytes of it and 8
        // of ICMP header must be there before the reply is read.
        if (got < kIPv4HeaderSize + 8)
            return PING_ERROR;
        icmphdr reply;
        std::memcpy(&reply, buffer.get() + kIPv4HeaderSize, sizeof reply);
        // When the target is this machine, the socket can also see the request itself, which the
        // type test skips.
        if (reply.type != ICMP_ECHOREPLY || ntohs(reply.un.echo.sequence) != kEchoSequence ||
            ntohs(reply.un.echo.id) != identifier)
            continue;
        long elapsedUs = MicrosecondsSince(sentAt);
        if (elapsedUs < 1)
            elapsedUs = 1;
        // Rounded to the nearest millisecond: 1499 microseconds give 1, 1500 give 2, and less than
        // 500 give 0.
        durationOut = static_cast<int>((elapsedUs + 500) / 1000);
        return PING_OK;
    }
}

void SystemAsync(const std::string& cmd)
{
    // The command is captured by value because the thread can outlive the caller's string.
    std::thread([cmd] { kivra_sdl2::MachineCommands().RunShell(cmd); }).detach();
}

std::string HostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    // One byte less than the buffer is offered, so the zero at the end survives even if the name
    // is cut.
    if (gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}

// Returns the first word of the first line that holds the host name, one blank and the window
// name. For host "pc" and window "Main", the line "0x03c00007  0 pc Main" gives "0x03c00007". An
// empty text means no line matched.
std::string FindWindowId(const std::string& windowList, const std::string& hostName, const std::string& windowName)
{
    const std::string needle = hostName + " " + windowName;
    size_t start = 0;
    while (start < windowList.size())
    {
        size_t end = windowList.find('\n', start);
        if (end == std::string::npos)
            end = windowList.size();
        const std::string line = windowList.substr(start, end - start);
        if (LineHoldsWindow(line, needle))
            return line.substr(0, line.find(' '));
        // After a last line without a newline this passes the size, which ends the loop.
        start = end + 1;
    }
    return std::string();
}

void ApplyWindowProperties(const std::string& windowName, const std::vector<std::string>& actions,
                           const std::string& extraCommandsInLine)
{
    // The list comes from wmctrl without a shell, so blanks and quotes in names need no escaping.
    // If the program fails with an exception, the list is empty and no window is found.
    const std::string windowId = FindWindowId(OutputOrEmpty({"wmctrl", "-l"}), HostName(), windowName);
    if (!windowId.empty())
    {
        for (const std::string& action : actions)
            OutputOrEmpty({"wmctrl", "-i", "-r", windowId, "-b", action});
    }
    // Runs through the shell after the window actions, and also when the window was not found.
    if (!extraCommandsInLine.empty())
        kivra_sdl2::MachineCommands().RunShell(extraCommandsInLine);
}

void SetWindowsProperties(const std::string& windowName, const std::vector<std::string>& actions,
                          const std::string& extraCommandsInLine)
{
    // The lambda copies its arguments, as it goes on after this function has returned.
    std::thread([windowName, actions, extraCommandsInLine] {
        ApplyWindowProperties(windowName, actions, extraCommandsInLine);
    }).detach();
}

bool StatusFileWrite(const std::string& folder, const std::string& filename, const std::string& value)
{
    std::error_code ignored;
    // An error here is not examined, because opening the file in a folder that does not exist
    // fails anyway.
    std::filesystem::create_directories(folder, ignored);
    std::ofstream out(std::filesystem::path(folder) / filename, std::ios::out | std::ios::trunc);
    if (!out)
        return false;
    out << value << '\n';
    // Buffered text may reach the disk only at this point, so the stream is closed before its
    // state is tested.
    out.close();
    return !out.fail();
}

void StatusFileSet(const std::string& folder, const std::string& filename, const std::string& value)
{
    // Threads for the same file run in no fixed order. A caller that needs an order or the outcome
    // uses StatusFileWrite.
    std::thread([folder, filename, value] { StatusFileWrite(folder, filename, value); }).detach();
}

std::string StatusFileGet(const std::string& folder, const std::string& filename)
{
    std::ifstream in(std::filesystem::path(folder) / filename);
    // "-" stands for a file that cannot be opened, which keeps it apart from an empty first line.
    if (!in.is_open())
        return "-";
    std::string line;
    std::getline(in, line);
    return line;
}

bool FileExists(const std::string& path, bool checkIfRegFile, bool checkIfLink)
{
    if (path.empty())
        return false;
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still exists here.
    // With no flags or with checkIfLink it gives true; with checkIfRegFile alone it gives false,
    // since that test follows the link.
    const std::filesystem::file_status own = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::exists(own))
        return false;
    const bool isLink = std::filesystem::is_symlink(own);
    std::error_code followError;
    const bool isRegular = std::filesystem::is_regular_file(std::filesystem::status(path, followError)) && !followError;
    if (checkIfRegFile && checkIfLink)
        return isRegular || isLink;
    if (checkIfRegFile)
        return isRegular;
    if (checkIfLink)
        return isLink;
    return true;
}

bool FolderExists(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code error;
    // Links are followed, so a link to a folder counts as one.
    return std::filesystem::is_directory(path, error) && !error;
}

// Hides all but the last four characters while keeping the groups: "1234-5678-90" loses its
// hyphens, becomes "******7890" and is cut back into "****-**78-90".
std::string CreateLoggableTicketNumber(const std::string& ticketValidationNumber)
{
    std::string digits;
    for (char c : ticketValidationNumber)
        if (c != '-')
            digits.push_back(c);
    // Four or fewer characters stay readable. The size test also keeps end() - 4 inside the text.
    if (digits.size() > 4)
        std::fill(digits.begin(), digits.end() - 4, '*');

    std::string result;
    size_t taken = 0;
    size_t groupStart = 0;
    while (groupStart <= ticketValidationNumber.size())
    {
        size_t groupEnd = ticketValidationNumber.find('-', groupStart);
        if (groupEnd == std::string::npos)
            groupEnd = ticketValidationNumber.size();
        const size_t length = groupEnd - groupStart;
        // Empty groups vanish together with their hyphen, so "12--34" gives "12-34".
        if (length > 0)
        {
            if (groupStart > 0)
                result.push_back('-');
            result.append(digits, taken, length);
            taken += length;
        }
        groupStart = groupEnd + 1;
    }
    return result;
}

bool IsEmailAddressValid(const char* address)
{
    if (!address)
        return false;
    const unsigned char* start = reinterpret_cast<const unsigned char*>(address);
    const unsigned char* c = start;

    // The local part, up to the first "@" outside quotes.
    for (; *c; ++c)
    {
        // A quote may open only at the start, after a dot or after another quote. The start is
        // tested first so that c[-1] is not read before the text.
        if (*c == '"' && (c == start || c[-1] == '.' || c[-1] == '"'))
        {
            while (*++c)
            {
                if (*c == '"')
                    break;
                if (*c == '\\' && c[1] == ' ')
                {
                    ++c;
                    continue;
                }
                if (!IsQuotedAddressByte(*c))
                    return false;
            }
            if (!*c)
                return false; // no closing quote
            ++c;
            if (*c == '@')
                break;
            // A closed quote must be followed by "@" or a dot. The continue then lets the loop
            // step over that dot.
            if (*c != '.')
                return false;
            continue;
        }
        if (*c == '@')
            break;
        if (!IsPlainAddressByte(*c))
            return false;
    }
    // Rejects an empty local part, one that ends in a dot, and a text without "@". The first test
    // again protects c[-1].
    if (c == start || c[-1] == '.' || *c != '@')
        return false;

    // The domain.
    const unsigned char* domain = ++c;
    if (!*domain)
        return false;
    int dots = 0;
    for (; *c; ++c)
    {
        if (*c == '.')
        {
            // No label before a dot may be empty, which rules out "a@.org" and "a@b..org".
            if (c == domain || c[-1] == '.')
                return false;
            ++dots;
        }
        if (!IsPlainAddressByte(*c))
            return false;
    }
    return dots >= 1;
}

} // namespace MyUtils
