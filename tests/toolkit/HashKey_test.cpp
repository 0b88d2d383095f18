// The key scrambler: pinned results (stored credentials depend on them), its edge cases, that it
// is one-to-one, and the credentials tool that inverts it.
#include "HashKey.h"
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A change of any of these locks every installation out of its database.
struct Golden {
    const char* key;
    const char* scrambled;
};
// Keys are hexadecimal text. An odd digit count is filled up at the end, so "ABC" is read as AB
// C0, and the result has two upper-case digits for each byte.
const Golden kGolden[] = {
    {"", ""},
    {"00", "C2"},
    {"0A", "08"},
    {"0a", "08"},            // lower-case digits
    {"0G", "C2"},            // a non-digit counts as 0
    {"FF", "43"},
    {"ABC", "CC30"},         // odd length: AB C0
    {"0102", "820F"},
    {"01020304", "AF570F6A"},
    {"0102030405", "F5A0494DF0"},
    {"010203040506", "83C7D17B81EE"},
    {"01020304050607", "AFB4519D6C00BE"},
    {"4B495652415F54455354", "4EA083819562AD570E6D"},
    {"0000000000000000", "4A15287D3340B4F1"},
};

TEST(HashKey, GoldenVectors)
{
    // The second argument asks for hexadecimal text; with false the result is the raw bytes.
    for (const Golden& g : kGolden)
        EXPECT_EQ(HashKey(std::string(g.key), true), g.scrambled) << "key " << g.key;
}

uint64_t Fnv1a(const std::string& text)
{
    // Both constants are part of the pinned digests below: changing either would change them all.
    // The multiplication is meant to wrap modulo 2^64.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string PatternKey(size_t bytes)
{
    std::string hex;
    char pair[3];
    for (size_t i = 0; i < bytes; ++i) {
        // Starts 0B, 30, 55 (11, 48, 85). Since 37 is odd, the pattern runs through all 256 byte
        // values before it repeats. The buffer holds two digits and the terminator.
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>((i * 37 + 11) & 255));
        hex += pair;
    }
    return hex;
}

// Long keys, pinned by a digest of the result: around the two-round swap (257 bytes and more)
// and the skipped shift pass (512 bytes and more).
TEST(HashKey, GoldenDigestsOfLongKeys)
{
    // The lengths lie on both sides of each change: 256 and 257 for the swap, 511 and 512 for the
    // shift pass.
    const struct {
        size_t bytes;
        uint64_t digest;
    } cases[] = {{255, 0xB2C228C949ED9BD7ull}, {256, 0x8C9DBE2C38279CABull},
                 {257, 0xD1E71444A308B09Dull}, {511, 0xD39E8B41886AD480ull},
                 {512, 0xF636148BBDB88BA7ull}, {600, 0xC2C3DADB2B7264B5ull}};
    for (const auto& c : cases) {
        std::string scrambled = HashKey(PatternKey(c.bytes), true);
        EXPECT_EQ(scrambled.size(), 2 * c.bytes);
        EXPECT_EQ(Fnv1a(scrambled), c.digest) << c.bytes << " bytes";
    }
}

TEST(HashKey, ByteResultEndsAtTheFirstZeroByte)
{
    // "01020304050607" scrambles to AF B4 51 9D 6C 00 BE.
    std::string bytes = HashKey(std::string("01020304050607"), false);
    // The sixth byte is 00, so it and the BE behind it are missing from the result. The five-byte
    // key below has no zero byte and comes back whole.
    EXPECT_EQ(bytes, "\xAF\xB4\x51\x9D\x6C");
    EXPECT_EQ(HashKey(std::string("0102030405"), false), "\xF5\xA0\x49\x4D\xF0");
}

TEST(HashKey, OneByteKeyIsOnlyMixed)
{
    for (int b = 0; b < 256; ++b) {
        unsigned char viaMix = static_cast<unsigned char>(b);
        // With a single byte the other steps have no effect, so mix alone must give the same
        // result as the whole scrambler.
        mix(&viaMix, 1);
        unsigned char key = static_cast<unsigned char>(b);
        EXPECT_EQ(HashKey(&key, 1, true), bytesToHex(&viaMix, 1));
    }
}

TEST(HashKey, OneToOneOnEveryByteAndWord)
{
    std::set<int> seen;
    for (int b = 0; b < 256; ++b) {
        unsigned char v = static_cast<unsigned char>(b);
        mix(&v, 1);
        seen.insert(v);
    }
    // 256 different results from 256 inputs: no two bytes collide, which is what makes an inverse
    // possible.
    EXPECT_EQ(seen.size(), 256u);

    std::set<uint32_t> words;
    for (uint32_t w = 0; w < 65536; ++w) {
        // 65537 is 0x10001, so w appears in both halves: 0x1234 becomes 0x12341234. This is a
        // sample of 65536 words out of 2^32.
        uint32_t value = w * 65537u;  // spread over all four bytes
        unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value >> 16),
                                  static_cast<unsigned char>(value >> 24)};
        mix(bytes, 4);
        // Puts the four bytes together again, lowest first. The cast keeps the shift by 24 out of
        // the sign bit of an int.
        words.insert(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    }
    EXPECT_EQ(words.size(), 65536u);
}

TEST(HashKey, UnhashUndoesHashForAllLengths)
{
    // A fixed seed, so a failing key comes up again on the next run.
    std::mt19937 random(2120);
    // Short lengths, odd and even, and the neighbours of 256 and 512, where the scrambler changes
    // its steps.
    for (size_t len : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 255, 256, 257, 511, 512, 513, 1000}) {
        for (int round = 0; round < 5; ++round) {
            std::vector<unsigned char> key(len);
            for (auto& b : key)
                b = static_cast<unsigned char>(random());
            std::vector<unsigned char> work = key;
            // This form works in place, as does UnhashKey, so the original key is kept apart for
            // the comparison.
            HashKey(work.data(), len);
            UnhashKey(work.data(), len);
            EXPECT_EQ(work, key) << len << " bytes";
        }
    }
}

TEST(HashKey, HexConversions)
{
    // Starts with a wrong value to show that the empty text sets the length to 0.
    size_t len = 99;
    EXPECT_EQ(hexToBytes("", len), nullptr);
    EXPECT_EQ(len, 0u);
    // The caller owns the array. The missing digit is added at the end here (AB C0), unlike
    // HexToBytes in Cryptography.h, which puts the zero in front.
    std::unique_ptr<unsigned char[]> bytes(hexToBytes("aBc", len));
    ASSERT_EQ(len, 2u);
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(bytes[1], 0xC0);
    EXPECT_EQ(bytesToHex(bytes.get(), len), "ABC0");
    EXPECT_EQ(bytesToHex(nullptr, 0), "");
}

// The program scrambles the stored text to hexadecimal at start-up and the database layer
// scrambles that to the bytes it logs in with.
std::string LoginBytes(const std::string& stored) { return HashKey(HashKey(stored, true), false); }

TEST(HashKey, StoredCredentialLogsInWithThePlainText)
{
    // Besides ordinary names: a single character, quotes, a backslash, a non-ASCII letter, and 300
    // bytes to get past the 257-byte change.
    for (const std::string& plain : std::vector<std::string>{"SYSDBA", "KIVRA_TEST", "masterkey", "p", "pa ss'wörd\"\\%s", std::string(300, 'z')}) {
        std::string stored;
        // StoredCredentialFor runs the two scrambling steps of LoginBytes backwards.
        ASSERT_TRUE(StoredCredentialFor(plain, stored));
        EXPECT_EQ(LoginBytes(stored), plain);
    }
    std::string untouched = "keep";
    // The login bytes end at the first zero byte, so "a\0b" could not come back whole. It is
    // refused and the output is left as it was. The explicit length 3 keeps the zero byte in the
    // string.
    EXPECT_FALSE(StoredCredentialFor(std::string("a\0b", 3), untouched));
    EXPECT_EQ(untouched, "keep");
}

const std::string kTool = std::string(KIVRA_BINARY_DIR) + "/tools/credentials/credentials";

TEST(CredentialsTool, ReadsTheEnvironmentAndPrintsTheStoredValues)
{
    auto result = kivra_test::RunProgram(
        kTool, {}, {"KIVRA_DB_USER=KIVRA_TEST", "KIVRA_DB_PASSWORD=secret"}, "");
    EXPECT_EQ(result.exitCode, 0);
    // Pinned: installers and tests rely on these values.
    EXPECT_EQ(result.output, "DB_UNAME=02B63A49B5EAB0746EC8\nDB_PASS=7B2E19548C20\n");
}

TEST(CredentialsTool, ReadsStandardInputAndRoundTrips)
{
    const std::string user = "billboard", password = "s3cret with spaces";
    // The two lines end differently, in \n and in \r\n. Neither ending may become part of the
    // value, while the spaces inside the password must stay.
    auto result = kivra_test::RunProgram(kTool, {}, {}, user + "\n" + password + "\r\n",
                                         {"KIVRA_DB_USER", "KIVRA_DB_PASSWORD"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string prefixUser = "DB_UNAME=", prefixPass = "\nDB_PASS=";
    // rfind with position 0 tests whether the output starts with the prefix.
    ASSERT_EQ(result.output.rfind(prefixUser, 0), 0u);
    size_t split = result.output.find(prefixPass);
    ASSERT_NE(split, std::string::npos);
    std::string storedUser = result.output.substr(prefixUser.size(), split - prefixUser.size());
    // The second prefix begins with the line end, so that character belongs to neither value.
    std::string storedPass = result.output.substr(split + prefixPass.size());
    ASSERT_FALSE(storedPass.empty());
    // Left in place, it would be read as one more digit of the stored text.
    storedPass.pop_back();  // line end
    EXPECT_EQ(LoginBytes(storedUser), user);
    EXPECT_EQ(LoginBytes(storedPass), password);
}

TEST(CredentialsTool, RefusesMissingOrEmptyValuesWithoutEchoingThem)
{
    // In the last two cases one value is present and the other empty. The present one must not
    // show up in the output, not even in an error message.
    const struct {
        std::vector<std::string> env;
        std::string input;
    } cases[] = {
        {{}, ""},                                  // nothing at all
        {{}, "onlyuser\n"},                        // no password line
        {{"KIVRA_DB_USER=", "KIVRA_DB_PASSWORD=hidden-value"}, ""},
        {{"KIVRA_DB_USER=hidden-value"}, "\n"},    // empty password
    };
    for (const auto& c : cases) {
        auto result = kivra_test::RunProgram(kTool, {}, c.env, c.input,
                                             {"KIVRA_DB_USER", "KIVRA_DB_PASSWORD"});
        EXPECT_EQ(result.exitCode, 1) << c.input;
        EXPECT_EQ(result.output.find("hidden-value"), std::string::npos);
        EXPECT_EQ(result.output.find("\nDB_PASS="), std::string::npos);
        // No stored value may be printed when either input is missing, so a script cannot pick up
        // half a result.
        EXPECT_NE(result.output.rfind("DB_UNAME=", 0), 0u);
    }
    // Values are not taken from the command line; an argument ends with its own exit code, 2
    // instead of 1.
    EXPECT_EQ(kivra_test::RunProgram(kTool, {"secret"}, {}, "").exitCode, 2);
}

}  // namespace
