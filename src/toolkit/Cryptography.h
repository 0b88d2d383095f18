#pragma once
// Checksums, digests and random numbers: 16-bit CRCs and CRC-32, MD5, SHA-1 and SHA-256 as hexadecimal
// text, triple DES on 8-byte blocks, random bytes and numbers from a Mersenne twister seeded from the
// operating system, and conversions between bytes and hexadecimal text.
//
// The digests and triple DES go through OpenSSL's EVP interfaces. None of the functions writes to the
// log; keys and data stay out of every message.

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace crypto
{

// CRC tables. CRC_16_MY_TAB is the program's own substitution table (not a polynomial table);
// CRC_16_TAB is the reflected table of the polynomial 0x8005, CRC_CCITT_TAB the non-reflected table of
// 0x1021 and CRC_32_TAB the standard reflected CRC-32 table.
extern const std::array<uint32_t, 256> CRC_16_MY_TAB;
extern const std::array<uint32_t, 256> CRC_16_TAB;
extern const std::array<uint32_t, 256> CRC_CCITT_TAB;
extern const std::array<uint32_t, 256> CRC_32_TAB;

// The 16-bit CRCs start from the given register and apply no final XOR.
// Reflected scheme with the program's own table.
uint16_t Crc_16_MY(uint16_t crc, const uint8_t* pBuffer, uint16_t Length);
// Polynomial 0x8005, reflected: start 0 gives CRC-16/ARC, 0xFFFF CRC-16/MODBUS.
uint16_t Crc_16(uint16_t crc, const uint8_t* pBuffer, uint16_t Length);
// Polynomial 0x1021, not reflected: start 0 gives CRC-16/XMODEM, 0xFFFF CRC-16/IBM-3740.
uint16_t Crc_CCITT(uint16_t crc, const uint8_t* pBuffer, uint16_t Length);
// CRC-16/KERMIT by nibbles from the given start; a length of 0 gives 0 whatever the start.
uint16_t Crc_CCITT_jcm(uint16_t crc, const uint8_t* pBuffer, uint16_t Length);
// CRC-16/KERMIT by nibbles from the given start; a length of 0 or less gives the start value.
uint16_t CcittCrcSAS(const uint8_t* s, int32_t len, uint16_t crcval);
// CRC-32 (ISO-HDLC). crc is an earlier result to continue (0 to begin a new checksum), so data may be
// fed in pieces; a length of 0 or less processes nothing and gives crc back.
uint64_t Crc_32(uint64_t crc, const uint8_t* pBuffer, int16_t Length);

// MD5 of a buffer into 16 bytes; false when the digest failed.
bool Calculate_MD5(const void* pBuffer, size_t Length, uint8_t* pDestination);
// MD5 of a file's content into 16 bytes: 1 on success, 0 when the file cannot be opened or read.
int Calculate_File_MD5(const std::string& filename, uint8_t* pDestination);

// Digests as lower-case hexadecimal text, "" when the digest failed. SHA-1 and SHA-256 hash the salt's
// bytes followed by the data; MD5 ignores its salt (hashes stored by earlier versions rely on that).
std::string HashMD5(const void* data, size_t dataLen, const std::string& salt);
std::string HashSHA1(const void* data, size_t dataLen, const std::string& salt);
std::string HashSHA1(const uint8_t& data, size_t dataLen, const std::string& salt);
std::string HashSHA256(const void* data, size_t dataLen, const std::string& salt);
std::string HashSHA256(const uint8_t& data, size_t dataLen, const std::string& salt);

// Triple DES (encrypt with key1, decrypt with key2, encrypt with key3) in electronic code book mode,
// without padding. pDest receives DataLength bytes and may be pData itself. 0 on success; -1 when a
// buffer is missing, DataLength is negative or not a multiple of 8, or the cipher failed.
int Encrypt_3DES(const uint8_t* pData, int32_t DataLength, uint8_t* pDest, const uint8_t* key1,
                 const uint8_t* key2, const uint8_t* key3);
int Decrypt_3DES(const uint8_t* pData, int32_t DataLength, uint8_t* pDest, const uint8_t* key1,
                 const uint8_t* key2, const uint8_t* key3);

// The shared engines: mTwister keeps its default seed; mRandomEngine is seeded from the operating
// system at program start. Neither is locked: the unseeded random functions below must not run on
// several threads at once. They are not meant for keys or secrets.
extern std::mt19937 mTwister;
extern std::mt19937 mRandomEngine;
extern std::uniform_int_distribution<int> mUniformInt;

// numBytes random bytes. With a seed (not null, numSeedBytes not 0) the bytes come from an engine of
// their own seeded with the first 624 seed bytes at most, so the same seed gives the same bytes;
// otherwise from mRandomEngine. The fourth byte of each group of four is below 128.
void RandomBytes(uint8_t* out, size_t numBytes, const uint8_t* seed = nullptr, size_t numSeedBytes = 0);
// A uniformly distributed number from min to max inclusive (the bounds may come in either order).
int32_t GetRandomInRange(int32_t min, int32_t max);
// numBytes bytes of RandomBytes as 2 × numBytes lower-case hexadecimal digits.
std::string GenRandID(size_t numBytes, const uint8_t* seed = nullptr, size_t seedLen = 0);

// Bytes of a hexadecimal text, pairs read from the left ("0" put in front of an odd length); each pair
// is read like strtol in base 16 and its low byte stored. out holds (length + 1) / 2 bytes.
void HexToBytes(const char* hexStr, uint8_t* out);
void HexToBytes(const std::string& hexStr, uint8_t* out);
// 2 × size hexadecimal digits, high half of each byte first.
std::string BytesToHex(const uint8_t* in, size_t size, bool bUppercase);

} // namespace crypto

// Reads dstlen bytes from /dev/urandom; the number of bytes read (0 when it cannot be opened).
size_t sysrandom(void* dst, size_t dstlen);

// An engine seeded with a seed sequence of one word per byte of random data, as many bytes as the
// engine's state has bits.
template <typename Engine = std::mt19937>
Engine ProperlySeededRandomEngine()
{
    std::vector<uint8_t> randomData(Engine::state_size * Engine::word_size, 0);
    sysrandom(randomData.data(), randomData.size());
    std::seed_seq seeds(randomData.begin(), randomData.end());
    return Engine(seeds);
}
