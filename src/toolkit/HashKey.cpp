/*
 * Scrambles a byte buffer in place and undoes it again. The forward path makes four passes of
 * position-dependent XOR, one shift common to the whole buffer and a series of swaps, then puts
 * single bytes and 4-byte words through eight mixing rounds. The inverse walks the same steps
 * backwards. Both directions call the same helpers for table indexes, swap targets and step order,
 * so a change to one of these alters both. The text overloads only convert to and from hexadecimal
 * around the in-place scrambler.
 */
#include "HashKey.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Constant tables. Every stored credential depends on them: never change a value.

// Substitution bytes: a permutation of 0..255.
const uint8_t randBytes[256] = {
    241,  68, 235, 191,  37,  44, 245, 198,  77,  87, 122,  21, 126,  23,  22, 249,
    117,  79, 108,   1,  47, 134, 166,  84, 132, 240,  69,  99, 105, 215, 114,  80,
     59, 165, 200, 162,  30,   9, 104,  88, 109,  29, 128, 251,  18, 157, 179, 223,
    247, 182, 197,  91,  98, 119,  82,  33,  60, 185,  57, 250, 234, 228, 115, 145,
     46, 254, 207, 133,  42, 168, 135, 231, 140,  12,  73, 253, 192, 226, 178,  95,
    212,  49, 209, 190, 202, 232,  52,  40, 221,  15, 173,  64,  34, 159, 146,  38,
    243,  62, 227,  26, 106, 143, 196, 204, 180, 137, 141, 206, 129, 175, 158,  63,
    118, 217, 255, 101, 169, 194,  39,  27, 193,  65,   3, 195, 225, 150, 199,  70,
    111, 213, 187,  56,  41,   8, 230, 124,  24,  89, 201, 147,  16, 125,  85,  66,
     94, 222, 154, 167,  71,  78, 113,  67, 242, 151,   0, 171, 163, 155, 116, 172,
    174, 216, 156, 103, 229, 218, 181,  75,  97,  55,  74, 107, 214,  20,   4,   5,
     51,  45, 224, 188,  14,  76, 211,   7, 153,  13, 160, 237,   2, 236, 164, 100,
     54, 233,  10,  96, 246, 189, 186, 176, 220, 177, 161, 248, 210,  36, 131,  92,
    170, 252,  50, 138,  31, 144,  93, 219,  72,  35,  81,  25, 139,  28,  11, 205,
    142, 148, 130, 120, 136, 203, 184,  90,  17,  61,  48, 127,   6, 110, 183, 123,
     43, 112,  19, 149, 238,  53,  58, 152,  32,  83, 239, 121,  86, 244, 102, 208,
};

// Bit positions of a 32-bit word: a permutation of 0..31.
const int32_t remaps[32] = {
    2, 8, 9, 10, 14, 3, 12, 19, 21, 7, 18, 16, 17, 29, 15, 5,
    6, 11, 22, 0, 27, 1, 31, 26, 13, 30, 23, 20, 4, 25, 28, 24,
};

// Bit positions of a byte: a permutation of 0..7.
const int32_t singleRemaps[8] = {2, 1, 0, 7, 3, 6, 5, 4};

// Per-round offsets of the substitution index and of the bit permutation.
const int32_t mixerShiftOffsets[8] = {5, -3, 11, -17, 2, 29, -7, 13};
// Negative entries are allowed because NonNegativeMod folds them into the bit width: -1 becomes 7
// for one byte and 31 for a word.
const int32_t mixerMapOffsets[8] = {-1, 7, -12, 3, 19, -25, 9, -4};

// The byte constants of the mix rounds. Each pair has one parity, so that adding to odd bytes
// and adding or subtracting for even bytes stays one-to-one.
const uint8_t kOddAdd1 = 0x35;   // stage 1, added to odd bytes
// Both stage 1 constants are odd, so an odd byte comes out even and an even byte comes out odd:
// 0x01 gives 0x36 and 0x02 gives 0xA7. That flipped parity tells the inverse which constant was
// used.
const uint8_t kEvenSub1 = 0x5B;  // stage 1, subtracted from even bytes
const uint8_t kOddAdd3 = 0x6C;   // stage 3, added to odd bytes
// Both stage 3 constants are even, so a byte keeps its parity here, and again the two cases cannot
// collide.
const uint8_t kEvenAdd3 = 0xA2;  // stage 3, added to even bytes

// ---------------------------------------------------------------------------------------------

int NonNegativeMod(int32_t value, int modulus)
{
    // The % operator keeps the sign of the dividend: -17 % 8 is -1, which the next line lifts to
    // 7.
    int r = value % modulus;
    return r < 0 ? r + modulus : r;
}

// Number of multiplication rounds of the swap pass: ceil(log2(len) / 8), at least 1 for len 2.
int PowerFor(size_t len)
{
    int power = 0;
    uint64_t reach = 1;
    // Lengths 2 to 256 give 1 and lengths 257 to 65536 give 2. Length 1 gives 0, and the callers
    // make no swaps for it.
    while (reach < len) {
        reach <<= 8;
        ++power;
    }
    return power;
}

// The XOR byte depends on position, length and pass but not on the data, which is what makes the
// pass reversible. For i 0, len 4, pass 0: t is 5, (4 ^ 5) & 3 is 1, so s is 8; remaps[8] is 21,
// remaps[10] is 18, and randBytes[19] is 1.
uint8_t XorByte(size_t i, size_t len, int moveIters)
{
    uint64_t t = i / 3 - i % 3 - ((i % 3) / 2) * (i / 4) + len + static_cast<uint64_t>(moveIters) + 1;
    // Only the low two bits survive, so s is 0, 8, 16 or 24 and a pass uses at most four different
    // XOR bytes. Unsigned wrap-around in t is harmless for the same reason.
    uint64_t s = (((len + i + static_cast<uint64_t>(moveIters)) ^ (t << (i % 3))) & 3) * 8;
    int xorIdx = remaps[31 - remaps[s]] + (1 << moveIters);
    return randBytes[xorIdx];
}

// Running this twice with the same arguments restores the bytes, so both directions share it.
void XorPass(unsigned char* bytes, size_t len, int moveIters)
{
    for (size_t i = 0; i < len; ++i)
        bytes[i] ^= XorByte(i, len, moveIters);
}

// The shift added to every byte; it depends only on the differences of neighbouring bytes,
// which the shift itself leaves unchanged.
uint8_t CommonShift(const unsigned char* bytes, size_t len)
{
    // The first byte's neighbour is the last one, so the differences form a ring. Bytes 10 and 20
    // differ by 246 and 10; the range 236 gives (59 + 236) & 255 = 39, and randBytes[39] adds 88
    // to both. The results 98 and 108 have the same differences, so the inverse finds 88 again.
    int lo = 255, hi = 0;
    for (size_t i = 0; i < len; ++i) {
        uint8_t diff = static_cast<uint8_t>(bytes[i] - bytes[i == 0 ? len - 1 : i - 1]);
        if (diff < lo)
            lo = diff;
        if (diff > hi)
            hi = diff;
    }
    int range = hi - lo;
    return randBytes[(range / 4 + range) & 255];
}

// Picks the partner of position i without looking at the data, so the inverse can recompute it.
// For i 0, len 4, pass 0 and power 1: base is 5, (44 + 239) / 2 is 141, randBytes[141] is 125, and
// 125 % 4 selects position 1.
size_t SwapTarget(size_t i, size_t len, int moveIters, int power)
{
    uint32_t base = static_cast<uint32_t>(i / 5 + i / 3 - i % 3 - (i / 4) * ((i % 3) / 2) + len +
                                          static_cast<size_t>(moveIters) + 1);
    uint8_t swapBase = static_cast<uint8_t>(base & 0xFF);
    uint64_t swap = 1;
    // One table byte stays below 256, so longer buffers multiply several to reach positions
    // further on. With up to eight factors the product still fits 64 bits.
    for (int p = 0; p < power; ++p) {
        swap *= randBytes[(randBytes[swapBase] + randBytes[255 - swapBase]) / 2];
        swapBase = static_cast<uint8_t>(swapBase + p + 1);
    }
    return static_cast<size_t>(swap % len);
}

// Equal positions are fine and leave the byte as it was. Repeating an exchange undoes it.
void Exchange(unsigned char* bytes, size_t a, size_t b)
{
    unsigned char t = bytes[a];
    bytes[a] = bytes[b];
    bytes[b] = t;
}

// A single byte needs the small table, because every target bit must stay below 8.
const int32_t* RemapTable(size_t len) { return len == 1 ? singleRemaps : remaps; }

// The first byte becomes the lowest one whatever the machine's byte order: 11 22 33 44 in
// hexadecimal loads as 0x44332211. The length must not exceed 4, or the shift would pass the width
// of the word.
uint32_t Load(const unsigned char* bytes, size_t len)
{
    uint32_t value = 0;
    for (size_t k = 0; k < len; ++k)
        value |= static_cast<uint32_t>(bytes[k]) << (8 * k);
    return value;
}

void Store(uint32_t value, unsigned char* bytes, size_t len)
{
    for (size_t k = 0; k < len; ++k)
        bytes[k] = static_cast<uint8_t>(value >> (8 * k));
}

uint8_t ByteOf(uint32_t value, size_t k) { return static_cast<uint8_t>(value >> (8 * k)); }

// For round 1, byte 0 of a word, -3 folds to 29 and the index is 4 + 0 + 4 + 29 = 37. No index
// exceeds 66, so the first XOR reads the start of the table and the second, at 255 minus the
// index, reads its end.
uint8_t ChangeIndex(int round, size_t k, size_t len)
{
    int changeO = NonNegativeMod(mixerShiftOffsets[round], static_cast<int>(8 * len));
    return static_cast<uint8_t>(4 * round + static_cast<int>(k) + static_cast<int>(len) + changeO);
}

uint32_t PermuteBits(uint32_t value, int round, size_t len, bool inverse)
{
    const int numBits = static_cast<int>(8 * len);
    const int32_t* table = RemapTable(len);
    int mapO = NonNegativeMod(mixerMapOffsets[round], numBits);
    uint32_t result = 0;
    for (int b = 0; b < numBits; ++b) {
        // As b runs over the width, the index meets each table entry once, so no two bits share a
        // target. In round 0 of a word, bit 0 uses remaps[31] and lands on bit 24; the inverse
        // reads bit 24 back into bit 0.
        int to = table[(b + mapO) % numBits];
        if (!inverse && (value >> b & 1u))
            result |= 1u << to;
        if (inverse && (value >> to & 1u))
            result |= 1u << b;
    }
    return result;
}

// Undoes "add a to odd bytes, add b to even bytes" for a pair of one parity.
uint8_t UnaddByParity(uint8_t y, uint8_t oddAdd, uint8_t evenAdd)
{
    // If the byte was odd before the addition, subtracting the odd constant gives an odd value
    // again. An even result proves the other constant was used: 0xA7 - 0x35 is 0x72, so the even
    // branch applies.
    uint8_t fromOdd = static_cast<uint8_t>(y - oddAdd);
    if (fromOdd & 1)
        return fromOdd;
    return static_cast<uint8_t>(y - evenAdd);
}

// Inverse of mix, with the rounds from 7 down to 0 and the stages inside each round reversed. It
// does not check the length: len must be 1 or 4, which MixSteps guarantees.
void UnmixBytes(unsigned char* bytes, size_t len)
{
    uint32_t value = Load(bytes, len);
    for (int r = 7; r >= 0; --r) {
        uint32_t stage2 = 0;
        for (size_t k = 0; k < len; ++k) {
            uint8_t x = UnaddByParity(ByteOf(value, k), kOddAdd3, kEvenAdd3);
            stage2 |= static_cast<uint32_t>(x ^ randBytes[255 - ChangeIndex(r, k, len)]) << (8 * k);
        }
        uint32_t stage1 = PermuteBits(stage2, r, len, true);
        uint32_t orig = 0;
        for (size_t k = 0; k < len; ++k) {
            // Stage 1 subtracted from even bytes, so its addend is written as the negated
            // constant, 0xA5 modulo 256.
            uint8_t x = UnaddByParity(ByteOf(stage1, k), kOddAdd1,
                                      static_cast<uint8_t>(0 - kEvenSub1));
            orig |= static_cast<uint32_t>(x ^ randBytes[ChangeIndex(r, k, len)]) << (8 * k);
        }
        value = orig;
    }
    Store(value, bytes, len);
}

// The order in which single bytes and words are mixed after the four passes.
struct MixStep {
    size_t pos, len;
};

std::vector<MixStep> MixSteps(size_t len)
{
    std::vector<MixStep> steps;
    // Length 7 gives byte 0, the word at 0, then bytes 5 and 6. Byte 0 is in two steps, so the
    // steps do not commute and the inverse must walk this list from its end.
    size_t leftOver = len % 4, blocks = len / 4;
    if (leftOver != 0)
        steps.push_back({0, 1});
    for (size_t b = 0; b < blocks; ++b)
        steps.push_back({4 * b, 4});
    if (leftOver == 3)
        steps.push_back({len - 2, 1});
    if (leftOver == 2 || leftOver == 3)
        steps.push_back({len - 1, 1});
    return steps;
}

}  // namespace

void mix(unsigned char* bytes, size_t len)
{
    // Other lengths leave the bytes untouched.
    if (len != 1 && len != 4)
        return;
    uint32_t orig = Load(bytes, len);
    for (int r = 0; r < 8; ++r) {
        uint32_t working = 0;
        for (size_t k = 0; k < len; ++k) {
            uint8_t changed = randBytes[ChangeIndex(r, k, len)] ^ ByteOf(orig, k);
            // The parity test looks at the byte after the XOR. A lone zero byte in round 0 becomes
            // 0xF5, which is odd, and 0xF5 + 0x35 wraps to 0x2A.
            changed = (changed & 1) ? static_cast<uint8_t>(changed + kOddAdd1)
                                    : static_cast<uint8_t>(changed - kEvenSub1);
            working |= static_cast<uint32_t>(changed) << (8 * k);
        }
        uint32_t permuted = PermuteBits(working, r, len, false);
        uint32_t result = 0;
        for (size_t k = 0; k < len; ++k) {
            uint8_t changed = randBytes[255 - ChangeIndex(r, k, len)] ^ ByteOf(permuted, k);
            // Continuing that example, the permutation turns 0x2A into 0x0D, the XOR with 0x53
            // gives 0x5E, and adding 0xA2 wraps to 0.
            changed = (changed & 1) ? static_cast<uint8_t>(changed + kOddAdd3)
                                    : static_cast<uint8_t>(changed + kEvenAdd3);
            result |= static_cast<uint32_t>(changed) << (8 * k);
        }
        orig = result;
    }
    Store(orig, bytes, len);
}

void HashKey(unsigned char* keyData, size_t len)
{
    if (len == 0)
        return;
    const int power = PowerFor(len);
    if (len > 1) {
        for (int moveIters = 0; moveIters < 4; ++moveIters) {
            XorPass(keyData, len, moveIters);
            // UnhashKey must use this same limit, or buffers longer than 511 bytes would not come
            // back.
            if (len <= 511) {
                uint8_t shift = CommonShift(keyData, len);
                for (size_t i = 0; i < len; ++i)
                    keyData[i] = static_cast<uint8_t>(keyData[i] + shift);
            }
            // Each exchange works on the outcome of the ones before it, so the order of i is part
            // of the format.
            for (size_t i = 0; i < len; ++i)
                Exchange(keyData, i, SwapTarget(i, len, moveIters, power));
        }
    }
    for (const MixStep& step : MixSteps(len))
        mix(keyData + step.pos, step.len);
}

// Restores the input of the in-place HashKey by undoing the mixing first, then passes 3 to 0, each
// with swaps, shift and XOR in that order.
void UnhashKey(unsigned char* keyData, size_t len)
{
    if (len == 0)
        return;
    std::vector<MixStep> steps = MixSteps(len);
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        UnmixBytes(keyData + it->pos, it->len);
    if (len == 1)
        return;
    const int power = PowerFor(len);
    for (int moveIters = 3; moveIters >= 0; --moveIters) {
        // The decrement sits in the condition because size_t cannot go below zero; i runs from len
        // - 1 to 0.
        for (size_t i = len; i-- > 0;)
            Exchange(keyData, i, SwapTarget(i, len, moveIters, power));
        if (len <= 511) {
            // This reads the shifted bytes, yet gives the value used when scrambling, since a
            // common shift cancels out of the differences. It must be taken before the loop
            // changes a byte.
            uint8_t shift = CommonShift(keyData, len);
            for (size_t i = 0; i < len; ++i)
                keyData[i] = static_cast<uint8_t>(keyData[i] - shift);
        }
        XorPass(keyData, len, moveIters);
    }
}

std::string HashKey(const unsigned char* keyData, size_t len, bool returnHex)
{
    std::vector<unsigned char> buffer(keyData, keyData + len);
    // The extra zero lies outside the scrambled range and ends the raw text when the result has no
    // zero byte of its own.
    buffer.push_back(0);
    HashKey(buffer.data(), len);
    if (returnHex)
        return bytesToHex(buffer.data(), len);
    return std::string(reinterpret_cast<const char*>(buffer.data()));  // ends at a zero byte
}

std::string HashKey(const std::string& hexString, bool returnHex)
{
    size_t len = 0;
    // The array comes from new[], so the owner is the array form, which frees it with delete[].
    std::unique_ptr<unsigned char[]> bytes(hexToBytes(hexString, len));
    if (!bytes)
        return "";
    return HashKey(bytes.get(), len, returnHex);
}

unsigned char* hexToBytes(const std::string& hexString, size_t& len)
{
    len = (hexString.size() + 1) / 2;
    if (len == 0)
        return nullptr;
    // The array starts as zeros because each digit is OR-ed into its half. "ABC" gives len 2 and
    // the bytes AB and C0.
    unsigned char* bytes = new unsigned char[len]();
    for (size_t n = 0; n < hexString.size(); ++n) {
        char c = hexString[n];
        unsigned value = 0;
        if (c >= '0' && c <= '9')
            value = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F')
            value = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            value = static_cast<unsigned>(c - 'a' + 10);
        bytes[n / 2] |= static_cast<unsigned char>(n % 2 == 0 ? value << 4 : value);
    }
    return bytes;
}

std::string bytesToHex(const unsigned char* bytes, size_t len)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * len);
    for (size_t i = 0; i < len; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

bool StoredCredentialFor(const std::string& plain, std::string& hexOut)
{
    // The check comes before hexOut is touched. An empty credential passes and yields an empty
    // text.
    if (plain.find('\0') != std::string::npos)
        return false;
    std::vector<unsigned char> bytes(plain.begin(), plain.end());
    // Byte form: the database receives HashKey(stored once scrambled, bytes) == plain.
    UnhashKey(bytes.data(), bytes.size());
    // Hexadecimal form: the start-up scrambles the stored text to the text above.
    UnhashKey(bytes.data(), bytes.size());
    hexOut = bytesToHex(bytes.data(), bytes.size());
    return true;
}
