// Key scrambler: turns a key of hexadecimal digits into a scrambled key of the same number of
// bytes. The transformation is fixed, deterministic and one-to-one; the credentials in the
// environment are stored for exactly this set of tables, so the tables must never change.
#pragma once

#include <cstddef>
#include <string>

// Scrambles a key given as hexadecimal text; the result is upper-case hexadecimal text, or the
// raw bytes up to the first zero byte when returnHex is false. An empty key gives "".
std::string HashKey(const std::string& hexString, bool returnHex);

// The same for raw bytes (read only).
std::string HashKey(const unsigned char* keyData, size_t len, bool returnHex);

// Scrambles bytes in place.
void HashKey(unsigned char* keyData, size_t len);

// Mixes 1 or 4 bytes in place (one round group of the scrambler).
void mix(unsigned char* bytes, size_t len);

// Bytes of a hexadecimal text ("0"-"9", "A"-"F", "a"-"f"; any other character counts as 0; an
// odd length pads the last low half with 0). The caller frees the array with delete[]; null and
// len 0 for an empty text.
unsigned char* hexToBytes(const std::string& hexString, size_t& len);

// Upper-case hexadecimal text of bytes, high half first.
std::string bytesToHex(const unsigned char* bytes, size_t len);

// Undoes HashKey(keyData, len) in place.
void UnhashKey(unsigned char* keyData, size_t len);

// The hexadecimal text to store for a plain credential (a database user name or password):
// the program scrambles the stored text twice, once to hexadecimal and once to bytes, and hands
// those bytes to the database. Returns false (and leaves hexOut alone) for a credential that
// holds a zero byte, which cannot come out of the byte form.
bool StoredCredentialFor(const std::string& plain, std::string& hexOut);
