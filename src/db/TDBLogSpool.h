#pragma once
// The file that keeps the database log rows still unwritten when the program ends, so that the next start
// writes them (TDBApplication). It lies in the working folder; the program trusts it only when it is
// whole and names the instance that reads it.
//
// Layout, numbers little-endian:
//   "KVDBLOGS" (8 bytes), format version (u32, 1), instance (text), row count (u32),
//   each row: client identifier (text), game id (u64), log type (u64), time logged (i64, calendar
//   seconds), message (text),
//   CRC-32 of every byte before it (u32).
// A text is its length in bytes (u32) followed by the bytes.
//
// The file never grows beyond MaxFileBytes: the oldest rows that do not fit are left out, and a row at
// its head says how many. It is written to a file beside it and renamed over the old one once it is on
// disk, so a file is either the old one or the new one, never half of each.

#include "TDBLogBacklog.h"

#include <cstddef>
#include <string>
#include <vector>

class TDBLogSpool
{
public:
    using Row = TDBLogBacklog::Row;

    // The bound of the file, header and checksum included.
    static constexpr size_t MaxFileBytes = 2u << 20;
    static constexpr uint32_t FormatVersion = 1;
    // The file's name in the working folder.
    static const char* const FileName;

    enum class Outcome
    {
        Missing,
        Loaded,
        Refused
    };

    explicit TDBLogSpool(std::string path);
    const std::string& Path() const { return mPath; }
    // Where a refused file is moved to.
    std::string RefusedPath() const { return mPath + ".refused"; }
    bool Exists() const;

    // Stores the rows (the oldest first) for the instance in place of the file there was. False, with
    // the reason, when it could not be written; the old file then stays as it was.
    bool Save(const std::string& instance, const std::vector<Row>& rows, std::string& error) const;
    // The rows of the file when it is whole and belongs to the instance; Refused, with the reason, when
    // it is not (damaged, foreign, too big, not a regular file).
    Outcome Load(const std::string& instance, std::vector<Row>& rows, std::string& reason) const;
    // Moves a refused file aside, in place of the one refused before, so that it is never read again.
    bool SetAside(std::string& error) const;
    bool Remove() const;

    // The file's bytes for the rows; the oldest rows that do not fit in maxBytes give way to a row that
    // counts them, logged at `now`.
    static std::string Encode(const std::string& instance, const std::vector<Row>& rows, std::time_t now,
                              size_t maxBytes = MaxFileBytes);
    // The rows of a file's bytes; false, with the reason, when they are not a whole file of this format.
    static bool Decode(const std::string& bytes, std::string& instance, std::vector<Row>& rows, std::string& reason);

private:
    std::string mPath;
};
