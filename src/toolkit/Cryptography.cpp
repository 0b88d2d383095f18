/*
 * Computes checksums, digests and triple DES, draws random bytes and numbers, and converts between
 * bytes and hexadecimal text. The CRC functions step a register through constant tables or, for
 * the Kermit kind, nibble by nibble. Buffer digests run through one helper that hashes pieces in
 * order, and both cipher directions share one routine. Random functions draw from the shared
 * mRandomEngine, seeded through sysrandom during program start, unless RandomBytes is given a
 * seed; static initialisers elsewhere must not count on that engine being ready.
 */
#include "Cryptography.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>

namespace
{
// Table of a reflected CRC (register shifted right) for the reflected polynomial.
constexpr std::array<uint32_t, 256> ReflectedTable(uint32_t reflectedPolynomial)
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        // Each entry is the register after eight single-bit steps on the index. For 0xA001, index
        // 1 runs through 0xA001, 0xF001, 0xD801 and so on to 0xC0C1.
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ reflectedPolynomial : c >> 1;
        table[i] = c;
    }
    return table;
}

// Table of a 16-bit CRC that is not reflected (register shifted left).
constexpr std::array<uint32_t, 256> ForwardTable16(uint32_t polynomial)
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i << 8;
        // The mask drops the bit shifted out of the 16-bit register, which the wider type would
        // keep. For 0x1021, index 1 starts as 0x0100, reaches 0x8000 after seven shifts and ends
        // as 0x1021.
        for (int bit = 0; bit < 8; ++bit)
            c = ((c & 0x8000) ? (c << 1) ^ polynomial : c << 1) & 0xFFFF;
        table[i] = c;
    }
    return table;
}

// The program's own table: the reflected table of 0x8BB7 with every entry XORed with 0xA5A5.
constexpr std::array<uint32_t, 256> OwnTable()
{
    // 0xEDD1 is 0x8BB7 with its bits in reverse order. After the XOR entry 0 is 0xA5A5, so even a
    // zero byte changes a zero register.
    std::array<uint32_t, 256> table = ReflectedTable(0xEDD1);
    for (uint32_t& entry : table)
        entry ^= 0xA5A5;
    return table;
}

uint16_t ReflectedCrc16(const std::array<uint32_t, 256>& table, uint16_t crc, const uint8_t* buffer,
                        uint16_t length)
{
    // The low byte of the register meets the next data byte, as the reflected direction demands; a
    // length of 0 returns crc unchanged.
    for (uint16_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>(table[(crc ^ buffer[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

// CRC-16/KERMIT by nibbles.
uint16_t KermitByNibbles(uint16_t crc, const uint8_t* buffer, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        const uint8_t byte = buffer[i];
        // Low nibble first, then the high one. Multiplying by 0x1081 puts copies of q at bits 0, 7
        // and 12; q is below 16, so they never overlap and the product equals their XOR. Byte 0x01
        // from register 0 gives 0x1081, then 0x0108 ^ 0x1081 = 0x1189.
        uint16_t q = (crc ^ byte) & 15;
        crc = static_cast<uint16_t>((crc >> 4) ^ (q * 0x1081));
        q = (crc ^ (byte >> 4)) & 15;
        crc = static_cast<uint16_t>((crc >> 4) ^ (q * 0x1081));
    }
    return crc;
}

// Lets unique_ptr release the OpenSSL context on each early return.
struct DigestContextFree
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

struct Piece
{
    // Borrowed, not owned: the bytes must stay valid until Digest returns.
    const void* data;
    size_t length;
};

// The digest of the pieces in order into out (EVP_MAX_MD_SIZE bytes); its length, 0 on failure.
unsigned int Digest(const EVP_MD* algorithm, std::initializer_list<Piece> pieces, uint8_t* out)
{
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), algorithm, nullptr) != 1)
        return 0;
    // Empty pieces are skipped, so an empty salt or empty data needs no valid pointer.
    for (const Piece& piece : pieces)
        if (piece.length > 0 && EVP_DigestUpdate(context.get(), piece.data, piece.length) != 1)
            return 0;
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), out, &length) != 1)
        return 0;
    return length;
}

std::string SaltedDigestHex(const EVP_MD* algorithm, const void* data, size_t dataLen, const std::string& salt)
{
    uint8_t digest[EVP_MAX_MD_SIZE];
    // The salt goes in first; swapping the pieces would change the digests of salted input.
    const unsigned int length = Digest(algorithm, {{salt.data(), salt.size()}, {data, dataLen}}, digest);
    if (length == 0)
        return "";
    return crypto::BytesToHex(digest, length, false);
}

int TripleDes(const uint8_t* pData, int32_t DataLength, uint8_t* pDest, const uint8_t* key1, const uint8_t* key2,
              const uint8_t* key3, bool encrypt)
{
    // Checked before the zero-length shortcut, so a missing buffer gives -1 even for length 0. A
    // length of 16 passes, 12 does not.
    if (!pData || !pDest || DataLength < 0 || DataLength % 8 != 0 || !key1 || !key2 || !key3)
        return -1;
    if (DataLength == 0)
        return 0;
    uint8_t key[24];
    // Each key must supply 8 readable bytes. The order is the same for both directions, because
    // the cipher itself reverses the steps when decrypting.
    std::memcpy(key, key1, 8);
    std::memcpy(key + 8, key2, 8);
    std::memcpy(key + 16, key3, 8);
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    bool ok = context && EVP_CipherInit_ex(context.get(), EVP_des_ede3_ecb(), nullptr, key, nullptr,
                                           encrypt ? 1 : 0) == 1;
    // The context has its own key schedule by now, so the local copy is wiped whether or not the
    // setup succeeded.
    OPENSSL_cleanse(key, sizeof key);
    // With padding left on, encryption would add a block of 8 bytes and write past DataLength. It
    // must follow the initialisation and precede the data.
    ok = ok && EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1;
    int written = 0;
    ok = ok && EVP_CipherUpdate(context.get(), pDest, &written, pData, DataLength) == 1;
    int finalWritten = 0;
    ok = ok && EVP_CipherFinal_ex(context.get(), pDest + written, &finalWritten) == 1;
    return ok && written + finalWritten == DataLength ? 0 : -1;
}
} // namespace

namespace crypto
{

const std::array<uint32_t, 256> CRC_16_MY_TAB = OwnTable();
// 0xA001 is 0x8005 with its bits reversed, as 0xEDB88320 below is for 0x04C11DB7.
const std::array<uint32_t, 256> CRC_16_TAB = ReflectedTable(0xA001);
const std::array<uint32_t, 256> CRC_CCITT_TAB = ForwardTable16(0x1021);
const std::array<uint32_t, 256> CRC_32_TAB = ReflectedTable(0xEDB88320);

std::mt19937 mTwister;
std::mt19937 mRandomEngine = ProperlySeededRandomEngine<std::mt19937>();
// The default range is 0 to the largest int, so bit 31 of a draw is never set; RandomBytes
// inherits this.
std::uniform_int_distribution<int> mUniformInt;

uint16_t Crc_16_MY(uint16_t crc, const uint8_t* pBuffer, uint16_t Length)
{
    return ReflectedCrc16(CRC_16_MY_TAB, crc, pBuffer, Length);
}

uint16_t Crc_16(uint16_t crc, const uint8_t* pBuffer, uint16_t Length)
{
    return ReflectedCrc16(CRC_16_TAB, crc, pBuffer, Length);
}

uint16_t Crc_CCITT(uint16_t crc, const uint8_t* pBuffer, uint16_t Length)
{
    // Here the high byte of the register selects the entry, and the cast cuts the left shift back
    // to 16 bits. Register 0 and byte 1 give 0x1021.
    for (uint16_t i = 0; i < Length; ++i)
        crc = static_cast<uint16_t>(CRC_CCITT_TAB[((crc >> 8) ^ pBuffer[i]) & 0xFF] ^ (crc << 8));
    return crc;
}

uint16_t Crc_CCITT_jcm(uint16_t crc, const uint8_t* pBuffer, uint16_t Length)
{
    // Needed because the nibble routine would hand back the start value for no data; CcittCrcSAS
    // differs in just this case.
    if (Length == 0)
        return 0;
    return KermitByNibbles(crc, pBuffer, Length);
}

uint16_t CcittCrcSAS(const uint8_t* s, int32_t len, uint16_t crcval)
{
    // Also keeps a negative length from turning into a huge size_t in the cast below.
    if (len <= 0)
        return crcval;
    return KermitByNibbles(crcval, s, static_cast<size_t>(len));
}

uint64_t Crc_32(uint64_t crc, const uint8_t* pBuffer, int16_t Length)
{
    // Undoes the final XOR of an earlier result, which is what allows continuing it; a start of 0
    // becomes 0xFFFFFFFF. One call takes at most 32767 bytes, so longer data has to come in
    // pieces.
    uint32_t reg = static_cast<uint32_t>(crc) ^ 0xFFFFFFFFu;
    for (int16_t i = 0; i < Length; ++i)
        reg = CRC_32_TAB[(reg ^ pBuffer[i]) & 0xFF] ^ (reg >> 8);
    return reg ^ 0xFFFFFFFFu;
}

bool Calculate_MD5(const void* pBuffer, size_t Length, uint8_t* pDestination)
{
    uint8_t digest[EVP_MAX_MD_SIZE];
    // The digest goes to a local buffer first, so pDestination stays untouched on failure.
    if (Digest(EVP_md5(), {{pBuffer, Length}}, digest) != 16)
        return false;
    std::memcpy(pDestination, digest, 16);
    return true;
}

int Calculate_File_MD5(const std::string& filename, uint8_t* pDestination)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(filename.c_str(), "rb"), &std::fclose);
    if (!file)
        return 0;
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1)
        return 0;
    std::vector<uint8_t> chunk(262144);
    size_t got = 0;
    // Reads piece by piece, so memory use does not grow with the file. Zero means the end or an
    // error, told apart below; an empty file gives the digest of no data.
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0)
        if (EVP_DigestUpdate(context.get(), chunk.data(), got) != 1)
            return 0;
    // A read that failed part way (or a folder) must not pass for the digest of the whole file.
    if (std::ferror(file.get()))
        return 0;
    unsigned int length = 0;
    uint8_t digest[EVP_MAX_MD_SIZE];
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1 || length != 16)
        return 0;
    std::memcpy(pDestination, digest, 16);
    return 1;
}

std::string HashMD5(const void* data, size_t dataLen, const std::string& /*salt*/)
{
    uint8_t digest[16];
    if (!Calculate_MD5(data, dataLen, digest))
        return "";
    return BytesToHex(digest, sizeof digest, false);
}

std::string HashSHA1(const void* data, size_t dataLen, const std::string& salt)
{
    return SaltedDigestHex(EVP_sha1(), data, dataLen, salt);
}

std::string HashSHA1(const uint8_t& data, size_t dataLen, const std::string& salt)
{
    // The reference stands for the first of dataLen consecutive bytes, so it must refer to an
    // element of a buffer that long.
    return HashSHA1(static_cast<const void*>(&data), dataLen, salt);
}

std::string HashSHA256(const void* data, size_t dataLen, const std::string& salt)
{
    return SaltedDigestHex(EVP_sha256(), data, dataLen, salt);
}

std::string HashSHA256(const uint8_t& data, size_t dataLen, const std::string& salt)
{
    return HashSHA256(static_cast<const void*>(&data), dataLen, salt);
}

int Encrypt_3DES(const uint8_t* pData, int32_t DataLength, uint8_t* pDest, const uint8_t* key1,
                 const uint8_t* key2, const uint8_t* key3)
{
    return TripleDes(pData, DataLength, pDest, key1, key2, key3, true);
}

int Decrypt_3DES(const uint8_t* pData, int32_t DataLength, uint8_t* pDest, const uint8_t* key1,
                 const uint8_t* key2, const uint8_t* key3)
{
    return TripleDes(pData, DataLength, pDest, key1, key2, key3, false);
}

void RandomBytes(uint8_t* out, size_t numBytes, const uint8_t* seed, size_t numSeedBytes)
{
    std::unique_ptr<std::mt19937> seeded;
    if (seed && numSeedBytes > 0)
    {
        // Each seed byte becomes one word of the seed sequence; bytes past the first 624 have no
        // influence.
        std::seed_seq seeds(seed, seed + std::min<size_t>(numSeedBytes, std::mt19937::state_size));
        seeded = std::make_unique<std::mt19937>(seeds);
    }
    std::mt19937& engine = seeded ? *seeded : mRandomEngine;
    // Each draw fills up to four bytes, low byte first: 0x12345678 gives 78 56 34 12. For 6 bytes
    // there are two draws, and the upper half of the second is dropped.
    for (size_t offset = 0; offset < numBytes; offset += 4)
    {
        const uint32_t draw = static_cast<uint32_t>(mUniformInt(engine));
        for (size_t i = 0; i < 4 && offset + i < numBytes; ++i)
            out[offset + i] = static_cast<uint8_t>(draw >> (8 * i));
    }
}

int32_t GetRandomInRange(int32_t min, int32_t max)
{
    // The distribution requires its lower bound not to exceed the upper one.
    if (min > max)
        std::swap(min, max);
    std::uniform_int_distribution<int32_t> range(min, max);
    return range(mRandomEngine);
}

std::string GenRandID(size_t numBytes, const uint8_t* seed, size_t seedLen)
{
    std::vector<uint8_t> bytes(numBytes);
    RandomBytes(bytes.data(), numBytes, seed, seedLen);
    return BytesToHex(bytes.data(), bytes.size(), false);
}

void HexToBytes(const std::string& hexStr, uint8_t* out)
{
    // "ABC" is read as "0ABC" and gives the bytes 0A and BC.
    const std::string text = hexStr.size() % 2 ? "0" + hexStr : hexStr;
    for (size_t pair = 0; pair * 2 < text.size(); ++pair)
    {
        const char digits[3] = {text[pair * 2], text[pair * 2 + 1], '\0'};
        // The terminator limits strtol to this pair. It stops at the first character that is no
        // digit, so "4g" gives 4 and "zz" gives 0.
        out[pair] = static_cast<uint8_t>(std::strtol(digits, nullptr, 16) & 0xFF);
    }
}

void HexToBytes(const char* hexStr, uint8_t* out)
{
    // A null pointer counts as empty text, and nothing is written to out.
    HexToBytes(std::string(hexStr ? hexStr : ""), out);
}

std::string BytesToHex(const uint8_t* in, size_t size, bool bUppercase)
{
    const char* digits = bUppercase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i)
    {
        // Byte 0x3F gives "3" from its high half, then "F" or "f" from its low one.
        text += digits[in[i] >> 4];
        text += digits[in[i] & 15];
    }
    return text;
}

} // namespace crypto

size_t sysrandom(void* dst, size_t dstlen)
{
    std::ifstream source("/dev/urandom", std::ios::in | std::ios::binary);
    if (!source)
        return 0;
    source.read(static_cast<char*>(dst), static_cast<std::streamsize>(dstlen));
    // The count can be below dstlen after a short read; the rest of dst then keeps what it held.
    return static_cast<size_t>(source.gcount());
}
