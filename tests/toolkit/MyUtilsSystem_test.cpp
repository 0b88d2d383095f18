/*
 * Checks helpers that deal with the operating system, such as interface choice, ping, window lists
 * and status files, along with some text checks and the reference count of swipe records. Where a
 * test needs a known set of network interfaces, it hands a probe to a forked child with a network
 * namespace of its own; the probe's answer returns as one string through a pipe, and the test is
 * skipped if the namespace can't be set up. Whatever a probe changes, such as the terminal server
 * address, ends with the child. The other tests rely on loopback, fixed text or temporary folders,
 * so they don't depend on how the machine is configured.
 */
#include "MyUtils.h"
#include "TMachineCommands.h"
#include "TSwipeData.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <net/if.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace MyUtils;

namespace
{

// Keeps line ends, unlike StatusFileGet, so tests can check the newline in the file itself. A file
// that can't be opened reads as an empty string.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces earlier content. The temporary stream is closed at the end of the statement, so the
// text can be read back by the next line.
void WriteWhole(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// One interface of a test network namespace: a bridge of that name (it has a hardware address),
// with an IPv4 address when one is given. Links stay down, so nothing is ever sent.
struct FakeInterface
{
    // Linux allows at most 15 characters here; with a longer name the link is not made and the
    // test is skipped.
    std::string name;
    std::string address; // "a.b.c.d/len" or empty
};

// Runs probe in a child process inside a network namespace of its own that holds only the given
// interfaces; returns what probe returned, or nothing when such a namespace cannot be made here.
std::optional<std::string> InFreshNetworkNamespace(const std::vector<FakeInterface>& interfaces,
                                                   const std::function<std::string()>& probe)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    // The fork keeps the test process in its own network: unshare moves only the process that
    // calls it.
    const pid_t child = fork();
    if (child == 0)
    {
        close(fds[0]);
        // Marks "no namespace" and is replaced only once every interface exists. A probe must not
        // return exactly this text, but it may return an empty string, which counts as a real
        // answer.
        std::string answer = "\x01";
        // Needs administrator rights on the machine. The new namespace starts with nothing but a
        // loopback interface that is down.
        if (unshare(CLONE_NEWNET) == 0)
        {
            bool made = true;
            for (const FakeInterface& fake : interfaces)
            {
                kivra_sdl2::MachineCommands().Capture({"ip", "link", "add", "name", fake.name, "type", "bridge"});
                if (!fake.address.empty())
                    kivra_sdl2::MachineCommands().Capture({"ip", "addr", "add", fake.address, "dev", fake.name});
                // What the ip commands return is not looked at; whether the link exists afterwards
                // decides.
                made = made && if_nametoindex(fake.name.c_str()) != 0;
            }
            if (made)
                answer = probe();
        }
        ssize_t ignored = write(fds[1], answer.data(), answer.size());
        (void)ignored;
        close(fds[1]);
        // Leaves at once, without returning into googletest or flushing output buffers copied from
        // the parent, which would run tests or print text twice.
        _exit(0);
    }
    // The parent has to close its own writing end, or the read loop below would never see the end
    // of the pipe and would wait forever.
    close(fds[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    // Collects the ended child so that it doesn't remain as a zombie process.
    waitpid(child, &status, 0);
    // If fork failed, there is no writer left and the loop above ended at once with an empty
    // answer, so the child's number has to be checked too.
    if (child < 0 || answer == "\x01")
        return std::nullopt;
    return answer;
}

// A macro and not a function because GTEST_SKIP returns from the function it stands in; inside a
// helper it would leave only the helper and the test would go on to read an empty answer.
#define SKIP_WITHOUT_NAMESPACE(answer)                                                                          \
    if (!(answer))                                                                                             \
    GTEST_SKIP() << "network namespaces with bridges are not available here"

} // namespace

// ---- dotted quads and the Internet checksum -------------------------------------------------------

TEST(Ipv4Parse, ResultsAndParts)
{
    struct Case
    {
        std::string text;
        int result;
    };
    // Each kind of error has its own code: -1 a part above 255, -2 a dot with no digits before it,
    // -3 a dot after the fourth part, -4 a character that is neither digit nor dot, -5 a dot at
    // the end with parts still missing, -6 too few parts.
    const std::vector<Case> cases = {
        {"192.168.0.255", 0}, {"0.0.0.0", 0},  {"1.2.3", -6},     {"1..2.3", -2},   {".1.2.3", -2},
        {"1.2.3.", -5},       {"1.2.3.256", -1}, {"256.1.1.1", -1}, {"1.2.3.4.", -3}, {"1.2.3.4.5", -3},
        {"1.2.x.4", -4},      {"1.2.3.4 ", -4}, {"", -6},          {"12", -6},
    };
    for (const Case& c : cases)
    {
        ipv4_type parts{};
        EXPECT_EQ(c.result, ipv4_parse(reinterpret_cast<const unsigned char*>(c.text.data()),
                                       static_cast<uint8_t>(c.text.size()), parts))
            << c.text;
    }
    // The length is passed separately and leaves out the terminator: four parts of two digits and
    // three dots make 11.
    ipv4_type parts{};
    ASSERT_EQ(0, ipv4_parse(reinterpret_cast<const unsigned char*>("10.20.30.40"), 11, parts));
    EXPECT_EQ((std::vector<int>{10, 20, 30, 40}),
              (std::vector<int>{parts.data[0], parts.data[1], parts.data[2], parts.data[3]}));
}

TEST(Ipv4Parse, ReadsExactlyTheGivenLengthAndKeepsEarlierParts)
{
    ipv4_type parts{};
    // Only the first seven bytes count: "1.2.3.4" of "1.2.3.4999".
    EXPECT_EQ(0, ipv4_parse(reinterpret_cast<const unsigned char*>("1.2.3.4999"), 7, parts));
    EXPECT_EQ(4, parts.data[3]);

    // Parts are stored as they are read, so the failure at 300 leaves 7 and 8 in place. After a
    // code other than 0 the result may therefore be partly filled.
    ipv4_type partial{};
    EXPECT_EQ(-1, ipv4_parse(reinterpret_cast<const unsigned char*>("7.8.300.1"), 9, partial));
    EXPECT_EQ(7, partial.data[0]);
    EXPECT_EQ(8, partial.data[1]);
}

TEST(InternetChecksum, KnownSumsAndSelfCheck)
{
    // The example of RFC 1071: the words 0001 f203 f4f5 f6f7 sum to ddf2, complemented 220d.
    const unsigned char example[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    uint16_t words[4];
    std::memcpy(words, example, sizeof example);
    // Traced: 0001 + f203 + f4f5 + f6f7 = 2ddf0; the carry 2 is added back at the low end, giving
    // ddf2, and its complement is 220d. The result is compared byte by byte in memory order, so
    // the check doesn't depend on the machine's byte order.
    const uint16_t sum = in_cksum(words, 8);
    const unsigned char* sumBytes = reinterpret_cast<const unsigned char*>(&sum);
    EXPECT_EQ(0x22, sumBytes[0]);
    EXPECT_EQ(0x0d, sumBytes[1]);

    // An odd last byte counts as the first byte of a word whose second byte is 0.
    const unsigned char odd[] = {0x12, 0x34, 0x56, 0x00};
    uint16_t oddWords[2];
    std::memcpy(oddWords, odd, sizeof odd);
    EXPECT_EQ(in_cksum(oddWords, 4), in_cksum(oddWords, 3));

    // Data followed by its own checksum sums to zero.
    unsigned char packet[10] = {0x45, 0x00, 0x00, 0x1c, 0xab, 0xcd, 0x40, 0x00, 0, 0};
    uint16_t packetWords[5];
    std::memcpy(packetWords, packet, sizeof packet);
    // Only the first eight bytes are summed; the last two are reserved for the checksum. 4500 +
    // 001c + abcd + 4000 = 130e9, folded to 30ea, complement cf15. Summed again with it, 30ea +
    // cf15 = ffff, whose complement is 0.
    const uint16_t check = in_cksum(packetWords, 8);
    std::memcpy(packet + 8, &check, 2);
    std::memcpy(packetWords, packet, sizeof packet);
    EXPECT_EQ(0, in_cksum(packetWords, 10));
}

// ---- network interfaces of this machine (loopback) -----------------------------------------------

TEST(NetworkInterfaces, LoopbackHardwareAndIPv4Address)
{
    // Six pairs of hex digits and five colons take 17 characters, plus the terminator. The
    // starting text shows whether a call wrote anything.
    char text[18] = "unchanged";
    // Filled with ones because the loopback hardware address is all zeros; an untouched array
    // would otherwise pass.
    unsigned char bytes[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(0, GetMacAddress("lo", text, bytes));
    EXPECT_STREQ("00:00:00:00:00:00", text);
    EXPECT_EQ(0, std::memcmp(bytes, "\0\0\0\0\0\0", 6));

    std::string address = "before";
    EXPECT_EQ(0, GetIPAddress("lo", address));
    EXPECT_EQ("127.0.0.1", address);

    std::string name;
    // The byte output may be null as long as the text output is given.
    EXPECT_EQ(0, GetMacAddressForIP("127.0.0.1", name, text, nullptr));
    EXPECT_EQ("lo", name);

    const std::vector<std::string> all = GetAllIPAddresses();
    EXPECT_NE(all.end(), std::find(all.begin(), all.end(), "127.0.0.1"));

    std::string mac = "CAN_NOT_FETCH_MAC!";
    // Loopback is accepted when it is asked for by name, although the automatic choice passes it
    // over.
    EXPECT_EQ("lo", GetFirstMacAddress(mac, nullptr, "lo"));
    EXPECT_EQ("00:00:00:00:00:00", mac);
}

TEST(NetworkInterfaces, MissingInterfacesAndArguments)
{
    char text[18] = "unchanged";
    unsigned char bytes[6] = {};
    // Codes to keep apart: -1 for unusable arguments, here no output at all or no name, and 1 for
    // an interface that isn't found. In the second case the outputs keep their old content.
    EXPECT_EQ(-1, GetMacAddress("lo", nullptr, nullptr));
    EXPECT_EQ(-1, GetMacAddress(nullptr, text, bytes));
    EXPECT_EQ(1, GetMacAddress("nosuchif0", text, bytes));
    EXPECT_STREQ("unchanged", text);

    std::string address = "before";
    EXPECT_EQ(1, GetIPAddress("nosuchif0", address));
    EXPECT_EQ("before", address);

    std::string name = "before";
    // Loopback answers for this address as well, but it isn't assigned to the interface. The
    // lookup therefore has to compare the address itself, not the subnet.
    EXPECT_EQ(1, GetMacAddressForIP("127.0.0.254", name, text, bytes));
    EXPECT_EQ("before", name);
}

TEST(NetworkInterfaces, ChoiceOrderAmongNames)
{
    struct Case
    {
        std::vector<std::string> listed; // interfaces with an IPv4 address, in the kernel's order
        std::string chosen;
    };
    // In the second case "eno1" comes first in the list and in the alphabet, yet "enp2s0" wins, so
    // neither order decides. Loopback, "docker0" and "br0" are never chosen, even with nothing
    // else there; the result is then empty.
    const std::vector<Case> cases = {
        {{"enp3s0", "eth1"}, "eth1"},              // the fixed list's order, not the kernel's
        {{"eno1", "enp2s0"}, "enp2s0"},
        {{"eth7", "enx00163e5e6c00"}, "eth7"},     // the fixed list before any other name
        {{"wlp2s0", "enx00163e5e6c00"}, "enx00163e5e6c00"}, // wired before wireless
        {{"lo", "wlan0"}, "wlan0"},
        {{"lo", "docker0", "br0"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases)
    {
        // Stands in for the question whether an interface has an IPv4 address, so the order can be
        // checked without any real interface.
        auto usable = [&](const std::string& name) {
            return std::find(c.listed.begin(), c.listed.end(), name) != c.listed.end();
        };
        EXPECT_EQ(c.chosen, ChooseInterfaceName(c.listed, usable)) << ::testing::PrintToString(c.listed);
    }
}

// ---- the machine's interface in namespaces of their own ------------------------------------------

TEST(NetworkIdentity, FixedListBeforeModernNamesAndWiredBeforeWireless)
{
    struct Case
    {
        std::vector<FakeInterface> interfaces;
        std::string chosen;
    };
    const std::vector<Case> cases = {
        {{{"enp3s0", "198.51.100.3/24"}, {"eth1", "198.51.100.2/24"}}, "eth1"},
        {{{"wlp2s0", "198.51.100.4/24"}, {"enx0a1b", "198.51.100.5/24"}}, "enx0a1b"},
        {{{"wlp2s0", "198.51.100.4/24"}, {"enx0a1b", ""}}, "wlp2s0"}, // en* without IPv4 does not count
        {{{"br7", "198.51.100.6/24"}}, ""},
    };
    for (const Case& c : cases)
    {
        auto answer = InFreshNetworkNamespace(c.interfaces, [] {
            // A marker that must survive when no interface is chosen; the caller can then tell
            // that nothing was fetched.
            std::string mac = "CAN_NOT_FETCH_MAC!";
            const std::string name = GetFirstMacAddress(mac, nullptr, "");
            // Only one string travels through the pipe, so both results are joined by a character
            // that neither contains and split again in the parent.
            return name + "|" + mac;
        });
        SKIP_WITHOUT_NAMESPACE(answer);
        const std::string name = answer->substr(0, answer->find('|'));
        const std::string mac = answer->substr(answer->find('|') + 1);
        EXPECT_EQ(c.chosen, name);
        // The bridge's hardware address isn't known beforehand, so only its length is checked: 17
        // characters for six bytes.
        if (c.chosen.empty())
            EXPECT_EQ("CAN_NOT_FETCH_MAC!", mac);
        else
            EXPECT_EQ(17u, mac.size()) << mac;
    }
}

TEST(NetworkIdentity, PreferredNameThenServerAddressThenList)
{
    const std::vector<FakeInterface> interfaces = {
        {"eth0", "198.51.100.10/24"}, {"vnet0", "203.0.113.1/24"}, {"enp9s9", ""}, {"wan1", "198.51.100.11/24"}};
    auto answer = InFreshNetworkNamespace(interfaces, [] {
        std::string mac;
        std::string result;
        // The address of vnet0, so that interface is taken as the one carrying the server, ahead
        // of eth0 from the fixed list.
        SetTerminalServerAddress("203.0.113.1");
        result += GetFirstMacAddress(mac, nullptr, "wan1") + ",";   // named and carrying IPv4
        result += GetFirstMacAddress(mac, nullptr, "enp9s9") + ","; // named but no IPv4: server address
        result += GetFirstMacAddress(mac, nullptr, "") + ",";
        // Lies in the subnet of vnet0 but is assigned to no interface, which shows that the match
        // needs the exact address.
        SetTerminalServerAddress("203.0.113.99");
        result += GetFirstMacAddress(mac, nullptr, "enp9s9") + ","; // nothing carries it: the list
        std::string address = "none";
        // An empty name lets the function choose the interface itself. The server address still
        // matches nothing, so this is eth0 and its address.
        GetIPAddress("", address);
        result += address;
        return result;
    });
    SKIP_WITHOUT_NAMESPACE(answer);
    EXPECT_EQ("wan1,vnet0,vnet0,eth0,198.51.100.10", *answer);
}

TEST(NetworkIdentity, NoInterfaceAtAll)
{
    // The loopback of a new namespace is down and has no address, so the list of addresses is
    // empty, the result is -1 and the output text stays as it was.
    auto answer = InFreshNetworkNamespace({}, [] {
        std::string address = "before";
        const int result = GetIPAddress("", address);
        return std::to_string(result) + " " + address + " " + std::to_string(GetAllIPAddresses().size());
    });
    SKIP_WITHOUT_NAMESPACE(answer);
    EXPECT_EQ("-1 before 0", *answer);
}

// ---- ICMP echo, to loopback only ----------------------------------------------------------------

TEST(Ping, EchoFromLoopback)
{
    // Starts negative so that the check for 0 or more proves the call has set it.
    int duration = -1;
    const PingResult result = Ping("127.0.0.1", duration);
    // Raw sockets need special rights on Linux. An ordinary user's error skips the test, while the
    // same error under root still fails it.
    if (result == PING_ERROR && geteuid() != 0)
        GTEST_SKIP() << "no right to open raw sockets";
    ASSERT_EQ(PING_OK, result);
    EXPECT_GE(duration, 0);
    EXPECT_LT(duration, 1000);
}

TEST(WindowManager, FindsTheWindowOfThisHostByWholeTitle)
{
    // Each line holds a window id, a number, the host and then the title up to the line end. The
    // other host's line comes first, so a search that ignores the host returns the wrong id.
    const std::string list = "0x00a00003  0 otherhost Rotavista\n"
                             "0x00c00007  0 kiosk Rotavista2\n"
                             "0x00e00001  0 kiosk Rotavista\n"
                             "0x00e00002  0 kiosk Rotavista\n"
                             "0x00f00001  0 kiosk Rota.ista - (copy)\n";
    struct Case
    {
        std::string host;
        std::string title;
        std::string id;
    };
    // The title has to match as a whole word, not as the full rest of the line: "Rota" finds
    // "Rota.ista - (copy)" because the dot ends the word, but not "Rotavista", where a letter
    // follows.
    const std::vector<Case> cases = {
        {"kiosk", "Rotavista", "0x00e00001"}, // the first whole-word match of this host
        {"kiosk", "Rota", "0x00f00001"},      // "Rotavista" lines do not end a word at "Rota"
        {"kiosk", "Rotavista2", "0x00c00007"},
        {"otherhost", "Rotavista", "0x00a00003"},
        {"kiosk", "Rota.ista", "0x00f00001"}, // matched literally: "." is no wildcard
        {"kiosk", "Rot.vista", ""},
        {"nohost", "Rotavista", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.id, FindWindowId(list, c.host, c.title)) << c.host << " " << c.title;
    EXPECT_EQ("", FindWindowId("", "kiosk", "Rotavista"));
    EXPECT_EQ("0x1", FindWindowId("0x1 0 kiosk Rotavista", "kiosk", "Rotavista")); // no line end
}

TEST(WindowManager, HostNameComesFromTheSystem)
{
    char name[256] = {};
    // One byte less than the buffer is offered because gethostname may leave a cut name without a
    // terminator; the last zero byte then ends it.
    ASSERT_EQ(0, gethostname(name, sizeof name - 1));
    EXPECT_EQ(std::string(name), HostName());
}

// ---- status files --------------------------------------------------------------------------------

TEST(StatusFiles, WriteCreatesFoldersAndReplacesTheFile)
{
    TempDir dir;
    const std::string folder = dir / "a/b/c";
    // "-" stands for a file that can't be read, here because even its folder is missing. An empty
    // file gives "" instead, so the two can be told apart.
    EXPECT_EQ("-", StatusFileGet(folder, "state"));
    ASSERT_TRUE(StatusFileWrite(folder, "state", "first value that is long"));
    EXPECT_EQ("first value that is long\n", ReadWhole(folder + "/state"));
    // Shorter than the first value on purpose of the check: leftover bytes of the old text would
    // show up behind "second".
    ASSERT_TRUE(StatusFileWrite(folder, "state", "second"));
    EXPECT_EQ("second", StatusFileGet(folder, "state"));

    WriteWhole(dir / "empty", "");
    EXPECT_EQ("", StatusFileGet(dir.Path().string(), "empty"));
    WriteWhole(dir / "lines", "one\ntwo\n");
    EXPECT_EQ("one", StatusFileGet(dir.Path().string(), "lines"));

    // A regular file where the folder should be: nothing written, nothing thrown.
    WriteWhole(dir / "plain", "x");
    EXPECT_FALSE(StatusFileWrite(dir / "plain", "state", "v"));
}

TEST(StatusFiles, SetWritesInTheBackground)
{
    TempDir dir;
    const std::string folder = dir / "status";
    StatusFileSet(folder, "power", "ON");
    // The writer runs on its own thread; wait for its result, bounded.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The time limit lets a writer that never finishes fail the check below rather than hang the
    // whole run.
    while (StatusFileGet(folder, "power") != "ON" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ("ON\n", ReadWhole(folder + "/power"));
}

// ---- file and folder tests -----------------------------------------------------------------------

TEST(FileTests, RegularFilesFoldersAndLinks)
{
    TempDir dir;
    const std::string file = dir / "file";
    const std::string folder = dir / "folder";
    const std::string linkToFile = dir / "link-to-file";
    const std::string linkToFolder = dir / "link-to-folder";
    const std::string dangling = dir / "dangling";
    WriteWhole(file, "x");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    ASSERT_EQ(0, symlink(file.c_str(), linkToFile.c_str()));
    ASSERT_EQ(0, symlink(folder.c_str(), linkToFolder.c_str()));
    // The target doesn't exist, so only a look at the link itself, without following it, can find
    // this path.
    ASSERT_EQ(0, symlink((dir / "nothing").c_str(), dangling.c_str()));

    struct Case
    {
        std::string path;
        // Expected results for the calls below: no flags, regular files only, links only, and both
        // flags.
        bool none, regular, link, both;
    };
    // Without flags anything that exists counts, folders and dangling links included. With both
    // flags either kind is enough, so a plain file passes though it is no link. A link to a file
    // counts as regular because that test follows links.
    const std::vector<Case> cases = {
        {file, true, true, false, true},
        {folder, true, false, false, false},
        {linkToFile, true, true, true, true},
        {linkToFolder, true, false, true, true},
        {dangling, true, false, true, true},
        {dir / "missing", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.none, FileExists(c.path)) << c.path;
        EXPECT_EQ(c.regular, FileExists(c.path, true, false)) << c.path;
        EXPECT_EQ(c.link, FileExists(c.path, false, true)) << c.path;
        EXPECT_EQ(c.both, FileExists(c.path, true, true)) << c.path;
    }
    EXPECT_TRUE(FolderExists(folder));
    EXPECT_TRUE(FolderExists(linkToFolder));
    EXPECT_FALSE(FolderExists(file));
    EXPECT_FALSE(FolderExists(dir / "missing"));
    EXPECT_FALSE(FolderExists(""));
}

// ---- text checks ---------------------------------------------------------------------------------

TEST(TextChecks, LoggableTicketNumber)
{
    // Digits before the last four become "*", and texts with four digits or fewer stay readable. A
    // dash survives only if something other than a dash follows it: "12--34" becomes "12-34", and
    // the dash closing "123456-" disappears.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1234-5678-9012", "****-****-9012"},
        {"123", "123"},
        {"1234", "1234"},
        {"12345678", "****5678"},
        {"12--34", "12-34"},
        {"-123456", "-**3456"},
        {"123456-", "**3456"},
        {"", ""},
        {"---", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, CreateLoggableTicketNumber(c.first)) << c.first;
}

TEST(TextChecks, EmailAddresses)
{
    // A hex escape in C++ takes in every hex digit that follows, so a new case needs a character
    // such as "@" right after it, or a split string.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"a@b.c", true},
        {"first.last@example.com", true},
        {"a@bc", false},            // the domain needs a dot
        {"a.@b.c", false},          // the local part must not end with a dot
        {"@b.c", false},
        {"a@.b.c", false},
        {"a@b..c", false},
        {"a@", false},
        {"abc", false},             // no "@" at all
        {"a b@c.d", false},         // a blank outside quotes
        {"\"a b\"@c.d", true},      // a blank inside quotes
        {"\"a\\ b\"@c.d", true},
        {"\"a\tb\"@c.d", false},    // a control character inside quotes
        {"\"ab@c.d", false},        // no closing quote
        {"\"ab\"x@c.d", false},     // the closing quote must be followed by "@" or "."
        {"\"ab\".cd@e.f", true},
        {"cd.\"a b\"@e.f", true},
        {"a(b@c.d", false},         // a special character
        {"a@b,c.d", false},
        {"a@b c.d", false},
        {"\xC3\xA9@b.c", false},    // bytes of 128 and above
        {"a\x7F@b.c", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, IsEmailAddressValid(c.first.c_str())) << c.first;
    EXPECT_FALSE(IsEmailAddressValid(nullptr));
}

// ---- swipe records -------------------------------------------------------------------------------

TEST(SwipeRecord, LastReferenceDeletesTheRecord)
{
    // AddressSanitizer reports a leak if the last decRef does not delete, a double free if an earlier
    // one does.
    TSwipeData* swipe = new TSwipeData();
    // Set by hand to stand for two holders. decRef deletes the record itself when the count
    // reaches 0, so it must come from new, and the pointer must not be used after the second call.
    swipe->ReferenceCounter = 2;
    swipe->decRef();
    EXPECT_EQ(1u, swipe->ReferenceCounter);
    swipe->decRef();
}
