#pragma once
// The machine around the program: its network interfaces (hardware and IPv4 address), an ICMP echo
// test, commands started without waiting (the window-manager request, status files), file and folder
// tests, and two small text checks.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace MyUtils
{

// The four parts of an IPv4 address, from left to right.
struct ipv4_type
{
    unsigned char data[4];
};
typedef ipv4_type ipv4;

enum PingResult
{
    PING_OK = 0,
    PING_TIMEOUT = 1,
    PING_BAD_HOST = 2,
    PING_ERROR = 3,
    PING_PACKET_LOSS = 4
};

// The server address of the terminal network (also the default address of the wheel server). An
// interface that carries it is the machine's own interface on that network.
const std::string& TerminalServerAddress();
void SetTerminalServerAddress(const std::string& address);

// The interface names tried in this order when neither the preferred name nor the server address
// finds one.
extern const std::vector<std::string> KnownInterfaceNames;

// Chooses among interfaces that have an IPv4 address: the first of KnownInterfaceNames that usable()
// accepts, else the first listed name beginning with "en" that it accepts, else the first beginning
// with "wl". Empty when none.
std::string ChooseInterfaceName(const std::vector<std::string>& listedNames,
                                const std::function<bool(const std::string&)>& usable);

// The names of the interfaces that have an IPv4 address, in the kernel's order (empty on failure).
std::vector<std::string> ListIPv4Interfaces();

// Hardware address of the named interface: pStrMac (at least 18 characters) receives the text
// "xx:xx:xx:xx:xx:xx", pHexMac (6 bytes) the raw bytes, each where given.
// 0 found, 1 no such interface with an IPv4 address, -1 error (also for no name or no output).
int GetMacAddress(const char* IfName, char* pStrMac, unsigned char* pHexMac);
// The same for the interface whose IPv4 address is IPAddress (dotted); IfName receives its name.
// 0 found, 1 no interface has that address, -1 error.
int GetMacAddressForIP(const std::string& IPAddress, std::string& IfName, char* pStrMac,
                       unsigned char* pHexMac);
// Chooses the machine's interface: defName when it has one, else the interface carrying the terminal
// server address, else the first of the usual names (ChooseInterfaceName). On success MACAddress
// (and pHexMac where given) receive its hardware address and its name is returned; otherwise the
// result is empty and MACAddress is left as it was.
std::string GetFirstMacAddress(std::string& MACAddress, unsigned char* pHexMac, const std::string& defName);
// The dotted IPv4 address of the interface (an empty name: the one GetFirstMacAddress chooses).
// 0 found, 1 no such interface, -1 error or no interface at all. IPAddress changes only on 0.
int GetIPAddress(const std::string& adapter, std::string& IPAddress);
// The dotted IPv4 addresses of all interfaces that have one, in the kernel's order.
std::vector<std::string> GetAllIPAddresses();

// Reads exactly string_length bytes as a dotted quad into result. 0, or: -1 a part above 255,
// -2 a dot without a digit before it, -3 a fourth dot, -4 another character, -5 no digit after the
// last dot, -6 not three dots. Parts stored before an error stay in result.
int ipv4_parse(const unsigned char* string, uint8_t string_length, ipv4_type& result);
// The Internet checksum (RFC 1071) of len bytes.
uint16_t in_cksum(const uint16_t* addr, int len);
// One ICMP echo to target (dotted address or host name), waiting at most one second. durationOut
// receives the round trip in whole milliseconds on PING_OK only. Needs the right to open raw sockets.
PingResult Ping(const std::string& target, int& durationOut);

// This machine's host name (gethostname), empty when it cannot be read.
std::string HostName();
// The identifier of the window in a window-manager list ("wmctrl -l"): the first blank-separated
// field of the first line that holds the host name, a blank and the window name ending at a word
// boundary. Empty when no line does.
std::string FindWindowId(const std::string& windowList, const std::string& hostName,
                         const std::string& windowName);

// On a detached thread: creates folder with its parents and replaces folder/filename by value and a
// line end. Nothing is reported.
void StatusFileSet(const std::string& folder, const std::string& filename, const std::string& value);
// The same on the calling thread; false when the file could not be written.
bool StatusFileWrite(const std::string& folder, const std::string& filename, const std::string& value);
// The first line of folder/filename, or "-" when it cannot be opened.
std::string StatusFileGet(const std::string& folder, const std::string& filename);

// Whether path exists (a symbolic link counts itself) and, with the flags: checkIfRegFile → is a
// regular file (following links); checkIfLink → is a symbolic link; both → either of the two.
bool FileExists(const std::string& path, bool checkIfRegFile = false, bool checkIfLink = false);
// Whether path is an existing folder (following links).
bool FolderExists(const std::string& path);

// The ticket number with all but its last four digits replaced by "*", dashes kept where they were.
std::string CreateLoggableTicketNumber(const std::string& ticketValidationNumber);
// A simplified RFC 822 address test: local part (plain or quoted), "@", a domain with at least one dot.
bool IsEmailAddressValid(const char* address);

} // namespace MyUtils
