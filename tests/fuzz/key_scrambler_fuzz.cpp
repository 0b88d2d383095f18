// The key scrambler on any input: decoding a hexadecimal text of any characters, scrambling to
// text and to bytes, and the round trip of the byte scrambler and its inverse.
#include "FuzzCheck.h"
#include "HashKey.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Decoding: one byte per two characters, whatever the characters are.
    size_t len = 0;
    std::unique_ptr<unsigned char[]> decoded(hexToBytes(text, len));
    FUZZ_CHECK(len == (size + 1) / 2);
    FUZZ_CHECK((decoded != nullptr) == (len != 0));

    const std::string hex = HashKey(text, true);
    FUZZ_CHECK(hex.size() == 2 * len);
    const std::string bytes = HashKey(text, false);
    FUZZ_CHECK(bytes.size() <= len);

    // Round trip: the scrambler is one-to-one and UnhashKey undoes it.
    std::vector<unsigned char> scrambled(data, data + size);
    HashKey(scrambled.data(), scrambled.size());
    FUZZ_CHECK(bytesToHex(scrambled.data(), scrambled.size()) == HashKey(data, size, true));
    UnhashKey(scrambled.data(), scrambled.size());
    FUZZ_CHECK(size == 0 || std::memcmp(scrambled.data(), data, size) == 0);

    // A stored credential gives the plain text back after the program's two scrambles.
    std::string stored;
    if (StoredCredentialFor(text, stored))
        FUZZ_CHECK(HashKey(HashKey(stored, true), false) == text);
    return 0;
}
