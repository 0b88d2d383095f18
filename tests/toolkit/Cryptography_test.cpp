// Checksums, digests, triple DES and random numbers: the published check values and test vectors of
// each algorithm, the tables against a bit-by-bit definition, the edge cases of the lengths and keys,
// and reproducible seeded random bytes.
#include "Cryptography.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace crypto;

namespace
{
// A view of the same memory, not a copy: the text must outlive the pointer.
const uint8_t* Bytes(const char* text)
{
    return reinterpret_cast<const uint8_t*>(text);
}

const char* const Check = "123456789";

std::vector<uint8_t> FromHex(const std::string& hex)
{
    // Rounded up because HexToBytes puts a "0" in front of an odd number of digits: "ABC" needs
    // two bytes.
    std::vector<uint8_t> bytes((hex.size() + 1) / 2);
    HexToBytes(hex, bytes.data());
    return bytes;
}

// Bit-by-bit definitions, one byte at a time, to hold the tables against.
uint32_t ReflectedBitwise(uint32_t reg, uint8_t byte, uint32_t reflectedPolynomial)
{
    // The lowest bit goes first: the byte enters at the low end and the register shifts right.
    // With a polynomial and a start value of 16 bits the upper half stays zero, so the same
    // function serves the CRC-32 and the reflected 16-bit checksums.
    reg ^= byte;
    for (int bit = 0; bit < 8; ++bit)
        reg = (reg & 1) ? (reg >> 1) ^ reflectedPolynomial : reg >> 1;
    return reg;
}

uint16_t ForwardBitwise16(uint16_t reg, uint8_t byte, uint16_t polynomial)
{
    // The highest bit goes first here, so the byte enters at the top. The shifts are done in int,
    // and the cast in the loop drops the bit that leaves the 16-bit register.
    reg ^= static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit)
        reg = static_cast<uint16_t>((reg & 0x8000) ? (reg << 1) ^ polynomial : reg << 1);
    return reg;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// CRCs

TEST(Crc, CheckValuesOfThePublishedCatalogue)
{
    // The first argument is the starting register. The same function with another start is another
    // catalogue entry, as with 0 and 0xFFFF for Crc_16. CcittCrcSAS takes its start last.
    const uint8_t* data = Bytes(Check);
    EXPECT_EQ(0xCBF43926u, Crc_32(0, data, 9));
    EXPECT_EQ(0xBB3D, Crc_16(0, data, 9));          // CRC-16/ARC
    EXPECT_EQ(0x4B37, Crc_16(0xFFFF, data, 9));     // CRC-16/MODBUS
    EXPECT_EQ(0x31C3, Crc_CCITT(0, data, 9));       // CRC-16/XMODEM
    EXPECT_EQ(0x29B1, Crc_CCITT(0xFFFF, data, 9));  // CRC-16/IBM-3740
    EXPECT_EQ(0x2189, Crc_CCITT_jcm(0, data, 9));   // CRC-16/KERMIT
    EXPECT_EQ(0x2189, CcittCrcSAS(data, 9, 0));
}

TEST(Crc, TablesMatchTheBitwiseDefinition)
{
    // One-byte inputs over all 256 values make the low (or, for the forward form, high) register
    // byte combined with the input take each value once, so each entry of a byte-indexed table is
    // used.
    for (uint32_t byte = 0; byte < 256; ++byte)
    {
        const uint8_t b = static_cast<uint8_t>(byte);
        SCOPED_TRACE(byte);
        // Crc_32 inverts the register on the way in and out: a start of 0 means a register of
        // 0xFFFFFFFF, and the result is inverted again.
        EXPECT_EQ(ReflectedBitwise(0xFFFFFFFF, b, 0xEDB88320) ^ 0xFFFFFFFF, Crc_32(0, &b, 1));
        EXPECT_EQ(ReflectedBitwise(0x1234, b, 0xA001), Crc_16(0x1234, &b, 1));
        EXPECT_EQ(ForwardBitwise16(0x1234, b, 0x1021), Crc_CCITT(0x1234, &b, 1));
        // 0x8408 is 0x1021 with its 16 bits in reverse order, as the reflected form needs.
        EXPECT_EQ(ReflectedBitwise(0x1234, b, 0x8408), Crc_CCITT_jcm(0x1234, &b, 1));
        EXPECT_EQ(ReflectedBitwise(0x1234, b, 0x8408), CcittCrcSAS(&b, 1, 0x1234));
    }
}

TEST(Crc, LengthsOfNothing)
{
    const uint8_t* data = Bytes(Check);
    // The exception among these: with no data it returns 0 and drops the start value, while the
    // others hand the start value back.
    EXPECT_EQ(0, Crc_CCITT_jcm(0x1234, data, 0));
    EXPECT_EQ(0x1234, CcittCrcSAS(data, 0, 0x1234));
    // A negative length counts as no data.
    EXPECT_EQ(0x1234, CcittCrcSAS(data, -5, 0x1234));
    EXPECT_EQ(0x1234, Crc_16(0x1234, data, 0));
    EXPECT_EQ(0x1234, Crc_CCITT(0x1234, data, 0));
    EXPECT_EQ(0x1234, Crc_16_MY(0x1234, data, 0));
    EXPECT_EQ(0u, Crc_32(0, data, 0));
}

TEST(Crc, Crc32ContinuesAnEarlierChecksum)
{
    const uint8_t* data = Bytes(Check);
    // An earlier result can be passed as the next start because the inversion on entry undoes the
    // one at the end of the previous call. The pieces are 4 + 5 bytes here and 1 + 0 + 8 below,
    // where the empty piece must change nothing.
    EXPECT_EQ(0xCBF43926u, Crc_32(Crc_32(0, data, 4), data + 4, 5));
    EXPECT_EQ(0xCBF43926u, Crc_32(Crc_32(Crc_32(0, data, 1), data + 1, 0), data + 1, 8));
}

TEST(Crc, Crc32LengthIsSixteenBitsSigned)
{
    // 32767 bytes are processed; a larger count reads as negative and processes nothing.
    std::vector<uint8_t> large(40000, 'a');
    EXPECT_NE(0u, Crc_32(0, large.data(), 32767));
    // 40000 as a signed 16-bit number is 40000 - 65536 = -25536.
    EXPECT_EQ(0u, Crc_32(0, large.data(), static_cast<int16_t>(40000)));
}

TEST(Crc, OwnTableIsNoPolynomialTableAndSeesEveryByte)
{
    // In a plain polynomial table entry 0 is 0, because a zero byte leaves a zero register
    // unchanged.
    EXPECT_NE(0u, CRC_16_MY_TAB[0]);
    for (uint32_t entry : CRC_16_MY_TAB)
        EXPECT_LE(entry, 0xFFFFu);

    std::string text = Check;
    const uint16_t whole = Crc_16_MY(0, Bytes(text.c_str()), 9);
    EXPECT_NE(Crc_16(0, Bytes(text.c_str()), 9), whole);
    // The start value has to influence the result.
    EXPECT_NE(whole, Crc_16_MY(1, Bytes(text.c_str()), 9));
    for (size_t i = 0; i < text.size(); ++i)
    {
        std::string changed = text;
        // Flips the lowest bit of a single character, '1' to '0' for instance, so a byte the loop
        // skipped would show as an unchanged checksum.
        changed[i] ^= 0x01;
        EXPECT_NE(whole, Crc_16_MY(0, Bytes(changed.c_str()), 9)) << "byte " << i;
    }
}

// ---------------------------------------------------------------------------------------------
// Digests

TEST(Digest, PublishedTestVectors)
{
    struct Vector
    {
        const char* message;
        const char* md5;
        const char* sha1;
        const char* sha256;
    };
    // The 56-byte message is a padding edge case: 56 bytes, one marker byte and an 8-byte length
    // make 65, one more than a 64-byte block, so a second block is needed.
    const Vector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const Vector& v : vectors)
    {
        SCOPED_TRACE(v.message);
        const size_t length = std::strlen(v.message);
        EXPECT_EQ(v.md5, HashMD5(v.message, length, ""));
        EXPECT_EQ(v.sha1, HashSHA1(v.message, length, ""));
        EXPECT_EQ(v.sha256, HashSHA256(v.message, length, ""));

        uint8_t md5[16];
        ASSERT_TRUE(Calculate_MD5(v.message, length, md5));
        // The raw digest must agree with the text form: 16 bytes become 32 lower-case digits.
        EXPECT_EQ(v.md5, BytesToHex(md5, 16, false));
    }
}

TEST(Digest, SaltComesBeforeTheDataExceptForMd5)
{
    // Salt "ab" followed by data "c" is the same byte sequence as "abc" without a salt.
    EXPECT_EQ(HashSHA256("abc", 3, ""), HashSHA256("c", 1, "ab"));
    EXPECT_EQ(HashSHA1("abc", 3, ""), HashSHA1("c", 1, "ab"));
    EXPECT_NE(HashSHA256("abc", 3, ""), HashSHA256("abc", 3, "salt"));
    // HashMD5 accepts a salt but its result does not depend on it.
    EXPECT_EQ(HashMD5("abc", 3, ""), HashMD5("abc", 3, "salt"));
}

TEST(Digest, FormsTakingTheFirstByteHashTheSameBytes)
{
    const std::vector<uint8_t> data = {'a', 'b', 'c', 'd'};
    // data[0] stands for the address of the first byte, and the length counts the bytes from
    // there: 3 takes a, b and c and leaves out d. The caller must have that many bytes in a row.
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", HashSHA256(data[0], 3, ""));
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", HashSHA1(data[0], 3, ""));
    EXPECT_EQ(HashSHA256(data.data(), 4, "x"), HashSHA256(data[0], 4, "x"));
}

TEST(Digest, FileDigestOverSeveralChunks)
{
    TempDir dir;
    // Longer than two read chunks, with a remainder, and content that differs per position.
    std::vector<uint8_t> content(2 * 262144 + 5);
    // 7 * i alone would repeat every 256 bytes and make both full chunks identical. The slow i /
    // 251 term makes them differ, so a chunk read twice or in the wrong order changes the digest.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 7 + i / 251);
    const std::string path = dir / "content.bin";
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // it is read below.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()), content.size());

    uint8_t fromFile[16] = {};
    uint8_t fromMemory[16] = {};
    ASSERT_EQ(1, Calculate_File_MD5(path, fromFile));
    ASSERT_TRUE(Calculate_MD5(content.data(), content.size(), fromMemory));
    EXPECT_EQ(BytesToHex(fromMemory, 16, false), BytesToHex(fromFile, 16, false));

    const std::string small = dir / "abc.txt";
    std::ofstream(small, std::ios::binary) << "message digest";
    ASSERT_EQ(1, Calculate_File_MD5(small, fromFile));
    EXPECT_EQ("f96b697d7cb7938d525a2f31aaf161d0", BytesToHex(fromFile, 16, false));

    const std::string empty = dir / "empty";
    std::ofstream(empty, std::ios::binary).flush();
    // An empty file is a success and gives the digest of no data, unlike the unreadable paths of
    // the next test.
    ASSERT_EQ(1, Calculate_File_MD5(empty, fromFile));
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", BytesToHex(fromFile, 16, false));
}

TEST(Digest, FileThatCannotBeReadFailsAndLeavesTheDestination)
{
    TempDir dir;
    uint8_t digest[16];
    // The filler shows whether a failed call wrote anything to the destination.
    std::memset(digest, 0xEE, sizeof digest);
    EXPECT_EQ(0, Calculate_File_MD5(dir / "missing", digest));
    // A folder opens for reading but every read fails: no digest of nothing may pass for it.
    EXPECT_EQ(0, Calculate_File_MD5(dir.Path().string(), digest));
    for (uint8_t b : digest)
        EXPECT_EQ(0xEE, b);
}

// ---------------------------------------------------------------------------------------------
// Triple DES

TEST(TripleDes, KnownAnswers)
{
    struct Vector
    {
        const char* key1;
        const char* key2;
        const char* key3;
        const char* plain;
        const char* cipher;
    };
    // With equal keys the encrypt, decrypt and encrypt steps reduce to one encryption, so single
    // DES answers can be used as test vectors.
    const Vector vectors[] = {
        // Three different keys, three blocks ("The quick brown fox jump").
        {"0123456789ABCDEF", "23456789ABCDEF01", "456789ABCDEF0123",
         "54686520717566636B2062726F776E20666F78206A756D70",
         "A826FD8CE53B855FCCE21C8112256FE668D5C05DD9B6B900"},
        // Three equal keys are single DES.
        {"0123456789ABCDEF", "0123456789ABCDEF", "0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        {"133457799BBCDFF1", "133457799BBCDFF1", "133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    };
    for (const Vector& v : vectors)
    {
        SCOPED_TRACE(v.plain);
        const std::vector<uint8_t> k1 = FromHex(v.key1), k2 = FromHex(v.key2), k3 = FromHex(v.key3);
        const std::vector<uint8_t> plain = FromHex(v.plain);
        // Lengths are in bytes and must be a multiple of 8: the first vector has 24, the others 8.
        const int32_t length = static_cast<int32_t>(plain.size());

        std::vector<uint8_t> out(plain.size());
        ASSERT_EQ(0, Encrypt_3DES(plain.data(), length, out.data(), k1.data(), k2.data(), k3.data()));
        EXPECT_EQ(v.cipher, BytesToHex(out.data(), out.size(), true));

        std::vector<uint8_t> back(plain.size());
        // The keys are passed in the same order as for encryption; Decrypt_3DES does the reversing
        // itself.
        ASSERT_EQ(0, Decrypt_3DES(out.data(), length, back.data(), k1.data(), k2.data(), k3.data()));
        EXPECT_EQ(plain, back);

        // In place, both ways.
        std::vector<uint8_t> buffer = plain;
        // Source and destination are the same memory, so each block has to be read completely
        // before its result is stored.
        ASSERT_EQ(0, Encrypt_3DES(buffer.data(), length, buffer.data(), k1.data(), k2.data(), k3.data()));
        EXPECT_EQ(out, buffer);
        ASSERT_EQ(0, Decrypt_3DES(buffer.data(), length, buffer.data(), k1.data(), k2.data(), k3.data()));
        EXPECT_EQ(plain, buffer);
    }
}

TEST(TripleDes, BlocksAreIndependent)
{
    const std::vector<uint8_t> k1 = FromHex("0123456789ABCDEF"), k2 = FromHex("23456789ABCDEF01"),
                               k3 = FromHex("456789ABCDEF0123");
    // The first block of the first vector above, twice. Each copy must give the same cipher block
    // as there; chaining the blocks would change the second one.
    const std::vector<uint8_t> twice = FromHex("54686520717566635468652071756663");
    std::vector<uint8_t> out(16);
    ASSERT_EQ(0, Encrypt_3DES(twice.data(), 16, out.data(), k1.data(), k2.data(), k3.data()));
    EXPECT_EQ("A826FD8CE53B855FA826FD8CE53B855F", BytesToHex(out.data(), 16, true));
}

TEST(TripleDes, RefusedLengthsWriteNothing)
{
    const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t data[24] = {};
    struct Case
    {
        const uint8_t* data;
        int32_t length;
    };
    // 12 and 1 are not multiples of 8, -8 is one but negative, and the last case has a good length
    // but no data.
    const Case refused[] = {{data, 12}, {data, 1}, {data, -8}, {nullptr, 8}};
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.length);
        uint8_t out[24];
        // Both calls share this filler, so a write by either shows in the loop below.
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(-1, Encrypt_3DES(c.data, c.length, out, key, key, key));
        EXPECT_EQ(-1, Decrypt_3DES(c.data, c.length, out, key, key, key));
        for (uint8_t b : out)
            ASSERT_EQ(0xEE, b);
    }
    uint8_t out[8];
    EXPECT_EQ(-1, Encrypt_3DES(data, 8, nullptr, key, key, key));
    // Zero bytes are a valid length: success, with nothing to do.
    EXPECT_EQ(0, Encrypt_3DES(data, 0, out, key, key, key));
}

// ---------------------------------------------------------------------------------------------
// Random numbers

TEST(Random, SeededBytesAreReproducible)
{
    const uint8_t seed[] = {'k', 'i', 'v', 'r', 'a'};
    // 37 is not a multiple of 4: nine draws give 36 bytes and a tenth is cut to one byte.
    std::vector<uint8_t> first(37), second(37);
    // Each call with a seed starts its sequence from the beginning, so the second one must not
    // continue where this one stopped.
    RandomBytes(first.data(), first.size(), seed, sizeof seed);
    // Unseeded draws in between do not disturb a seeded sequence.
    uint8_t noise[16];
    RandomBytes(noise, sizeof noise);
    RandomBytes(second.data(), second.size(), seed, sizeof seed);
    EXPECT_EQ(first, second);

    const uint8_t otherSeed[] = {'k', 'i', 'v', 'r', 'b'};
    // The seeds differ in their last byte alone, which has to be enough to change the output.
    RandomBytes(second.data(), second.size(), otherSeed, sizeof otherSeed);
    EXPECT_NE(first, second);

    // An identifier made from a seed must come out the same in every version: one seed word per seed
    // byte, draws from 0 to the largest int, little-endian.
    EXPECT_EQ("d49ed47093c58933", GenRandID(8, seed, sizeof seed));
    // GenRandID is the lower-case hexadecimal text of what RandomBytes gives for the same seed.
    EXPECT_EQ(BytesToHex(first.data(), 8, false), GenRandID(8, seed, sizeof seed));
}

TEST(Random, OnlyTheFirst624SeedBytesCount)
{
    // With one seed word per byte, 624 bytes fill the 624 state words of the Mersenne Twister.
    // Index 623 is the last that counts; index 650 lies beyond and must not change the identifier.
    std::vector<uint8_t> seed(700, 0x42);
    std::vector<uint8_t> changedTail = seed;
    changedTail[650] = 0x43;
    std::vector<uint8_t> changedHead = seed;
    changedHead[623] = 0x43;
    EXPECT_EQ(GenRandID(16, seed.data(), seed.size()), GenRandID(16, changedTail.data(), changedTail.size()));
    EXPECT_NE(GenRandID(16, seed.data(), seed.size()), GenRandID(16, changedHead.data(), changedHead.size()));
}

TEST(Random, EmptySeedUsesTheSharedEngine)
{
    const uint8_t seed[] = {1};
    // A length of zero or a null pointer means no seed, whatever the other argument says. Were it
    // taken as an empty seed, both calls would return the same identifier.
    EXPECT_NE(GenRandID(16, seed, 0), GenRandID(16, seed, 0));
    EXPECT_NE(GenRandID(16, nullptr, 4), GenRandID(16, nullptr, 4));
    EXPECT_NE(GenRandID(16), GenRandID(16));
}

TEST(Random, BytesLayout)
{
    // Every draw is a non-negative int written little-endian: the fourth byte of each group is below 128.
    std::vector<uint8_t> bytes(4000);
    RandomBytes(bytes.data(), bytes.size());
    // Index 3 is the top byte of the first little-endian group, and 4000 bytes make 1000 groups to
    // look at.
    for (size_t i = 3; i < bytes.size(); i += 4)
        ASSERT_LT(bytes[i], 128) << "byte " << i;

    // Exactly the bytes asked for are written.
    uint8_t guarded[12];
    // Seven bytes need two draws, the second cut after three bytes. If it were written whole, its
    // top byte would land at index 7, and being below 128 it could not pass for the 0xEE filler.
    std::memset(guarded, 0xEE, sizeof guarded);
    RandomBytes(guarded, 7);
    EXPECT_EQ(0xEE, guarded[7]);
    const std::string id = GenRandID(7);
    // Two digits for each byte.
    EXPECT_EQ(14u, id.size());
    EXPECT_EQ(std::string::npos, id.find_first_not_of("0123456789abcdef"));
    EXPECT_EQ("", GenRandID(0));
}

TEST(Random, RangeIncludesBothBoundsInEitherOrder)
{
    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i)
    {
        // The larger bound is given first on purpose. 2000 draws over five values make it
        // practically certain that each turns up in the set.
        const int32_t value = GetRandomInRange(5, 1);
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 5);
        seen.insert(value);
    }
    EXPECT_EQ((std::set<int32_t>{1, 2, 3, 4, 5}), seen);
    EXPECT_EQ(-3, GetRandomInRange(-3, -3));
    // From INT32_MIN to INT32_MAX there are 2^32 values, a count that no longer fits in 32 bits.
    const int32_t any = GetRandomInRange(INT32_MAX, INT32_MIN);
    EXPECT_GE(any, INT32_MIN);
}

TEST(Random, SystemSourceAndSeededEngines)
{
    std::vector<uint8_t> a(64, 0), b(64, 0);
    // The return value is the number of bytes delivered.
    EXPECT_EQ(64u, sysrandom(a.data(), a.size()));
    EXPECT_EQ(64u, sysrandom(b.data(), b.size()));
    EXPECT_NE(a, b);

    // Two engines made one after the other must not share their seed, so their first numbers are
    // expected to differ.
    std::mt19937 first = ProperlySeededRandomEngine<std::mt19937>();
    std::mt19937 second = ProperlySeededRandomEngine<std::mt19937>();
    EXPECT_NE(first(), second());
}

// ---------------------------------------------------------------------------------------------
// Hexadecimal text

TEST(Hex, TextToBytes)
{
    struct Case
    {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    // Each pair is read on its own: "zz" gives 0 and does not stop the "12" behind it, while "1z"
    // gives 0x01 and not 0x10.
    const Case cases[] = {
        {"ABC", {0x0A, 0xBC}},       // odd length: a "0" in front
        {"00ff7F", {0x00, 0xFF, 0x7F}},
        {"zz12", {0x00, 0x12}},      // no digit at the start of a pair
        {"1z", {0x01}},              // digits up to the first non-digit
        {"", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // One byte more than expected, as a guard: it must still hold 0xEE afterwards, which shows
        // that nothing was written past the end.
        std::vector<uint8_t> out(c.bytes.size() + 1, 0xEE);
        HexToBytes(c.text, out.data());
        EXPECT_EQ(c.bytes, std::vector<uint8_t>(out.begin(), out.end() - 1));
        EXPECT_EQ(0xEE, out.back());
        std::vector<uint8_t> fromString(c.bytes.size() + 1, 0xEE);
        // The std::string form must agree with the one for plain character pointers, guard byte
        // included.
        HexToBytes(std::string(c.text), fromString.data());
        EXPECT_EQ(out, fromString);
    }
}

TEST(Hex, BytesToText)
{
    const uint8_t bytes[] = {0x00, 0x0A, 0xBC, 0xFF};
    // The last argument selects upper-case digits. Leading zeros are kept, so the text has two
    // digits for each byte.
    EXPECT_EQ("000abcff", BytesToHex(bytes, 4, false));
    EXPECT_EQ("000ABCFF", BytesToHex(bytes, 4, true));
    EXPECT_EQ("", BytesToHex(bytes, 0, true));
}
