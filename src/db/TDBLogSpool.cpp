/*
 * Turns unwritten log rows into one checksummed block of bytes on disk and back. Save lets Encode
 * build the block, writes and syncs a temporary file, then renames it over the real one; Load
 * reads a bounded number of bytes, lets Decode check and split them, and compares the instance
 * name. PutRow and ReadRow have to agree on the order and width of the fields, and RowBytes on
 * their size. SetAside and Remove work on the file alone, and Load calls neither, so the caller
 * decides what happens to a file after it was read.
 */
#include "TDBLogSpool.h"

#include "Cryptography.h"
#include "MyUtilsTime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <utility>

const char* const TDBLogSpool::FileName = "database-log.spool";

namespace
{
const char MAGIC[8] = {'K', 'V', 'D', 'B', 'L', 'O', 'G', 'S'};
constexpr size_t CHECKSUM_BYTES = 4;
// Client, message: a length each; game id, log type, time: 8 bytes each.
constexpr size_t ROW_FIXED_BYTES = 4 + 8 + 8 + 8 + 4;

// The length is handed to Crc_32 as an int16_t, which ends at 32767, so the bytes go in pieces of
// up to 16384 with the running value passed on: 40000 bytes become 16384, 16384 and 7232.
uint32_t Checksum(const std::string& bytes, size_t length)
{
    uint64_t crc = 0;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t done = 0; done < length;)
    {
        const size_t piece = std::min<size_t>(length - done, 16384);
        crc = crypto::Crc_32(crc, data + done, static_cast<int16_t>(piece));
        done += piece;
    }
    return static_cast<uint32_t>(crc);
}

// Low byte first whatever the machine's byte order: 258 in 4 bytes becomes 02 01 00 00.
void PutNumber(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutText(std::string& out, const std::string& text)
{
    PutNumber(out, text.size(), 4);
    out += text;
}

size_t RowBytes(const TDBLogSpool::Row& row)
{
    return ROW_FIXED_BYTES + row.ClientID.size() + row.Text.size();
}

void PutRow(std::string& out, const TDBLogSpool::Row& row)
{
    PutText(out, row.ClientID);
    PutNumber(out, row.GameId, 8);
    PutNumber(out, row.LogType, 8);
    PutNumber(out, static_cast<uint64_t>(static_cast<int64_t>(row.LoggedAt)), 8);
    PutText(out, row.Text);
}

// Reads the fields of a file's bytes in order; every read stays within the bytes before the checksum.
class Reader
{
public:
    Reader(const std::string& bytes, size_t end) : mBytes(bytes), mEnd(end) {}

    bool Number(uint64_t& value, int bytes)
    {
        // mPos never passes mEnd, so the subtraction cannot wrap; a failed read leaves the value
        // and the position as they were.
        if (mEnd - mPos < static_cast<size_t>(bytes))
            return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<uint64_t>(static_cast<unsigned char>(mBytes[mPos + i])) << (8 * i);
        mPos += bytes;
        return true;
    }

    bool Text(std::string& text)
    {
        uint64_t length = 0;
        // The length comes from the file, so it is compared with what is left before the text is
        // assigned.
        if (!Number(length, 4) || mEnd - mPos < length)
            return false;
        text.assign(mBytes, mPos, length);
        mPos += length;
        return true;
    }

    size_t Left() const { return mEnd - mPos; }

private:
    const std::string& mBytes;
    const size_t mEnd;
    size_t mPos = 0;
};

bool ReadRow(Reader& reader, TDBLogSpool::Row& row)
{
    uint64_t loggedAt = 0;
    if (!reader.Text(row.ClientID) || !reader.Number(row.GameId, 8) || !reader.Number(row.LogType, 8) ||
        !reader.Number(loggedAt, 8) || !reader.Text(row.Text))
        return false;
    row.LoggedAt = static_cast<std::time_t>(static_cast<int64_t>(loggedAt));
    return true;
}

// Reads errno, so it has to run before another call can change it.
std::string ErrnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A rename is on disk once the folder is.
void SyncFolder(const std::string& path)
{
    const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}
} // namespace

TDBLogSpool::TDBLogSpool(std::string path) : mPath(std::move(path))
{
}

bool TDBLogSpool::Exists() const
{
    // lstat looks at the entry itself, so a symbolic link counts as existing even when its target
    // is gone.
    struct stat info{};
    return lstat(mPath.c_str(), &info) == 0;
}

std::string TDBLogSpool::Encode(const std::string& instance, const std::vector<Row>& rows, std::time_t now,
                                size_t maxBytes)
{
    const size_t head = sizeof MAGIC + 4 + 4 + instance.size() + 4;
    // Room for the row that counts the rows left out, whatever their number.
    const Row note{instance, 0, 4, "999999999999 log rows kept at the end did not fit the log spool file (the oldest)",
                   now};
    size_t total = head + CHECKSUM_BYTES;
    for (const Row& row : rows)
        total += RowBytes(row);
    size_t first = 0;
    if (total > maxBytes)
    {
        // The note costs room only once something has to go, so rows that fit exactly all stay;
        // from then on the oldest go until the rest and the note fit.
        total += RowBytes(note);
        while (first < rows.size() && total > maxBytes)
            total -= RowBytes(rows[first++]);
    }

    std::string out;
    out.reserve(total);
    out.append(MAGIC, sizeof MAGIC);
    PutNumber(out, FormatVersion, 4);
    PutText(out, instance);
    // The note counts as a row: 10 rows with 3 left out give 7 + 1 = 8.
    PutNumber(out, rows.size() - first + (first > 0 ? 1 : 0), 4);
    if (first > 0)
    {
        Row counted = note;
        counted.Text = std::to_string(first) + " log rows kept at the end did not fit the log spool file (the oldest)";
        PutRow(out, counted);
    }
    for (size_t i = first; i < rows.size(); ++i)
        PutRow(out, rows[i]);
    // The checksum is computed before PutNumber appends to out, so it does not cover its own 4
    // bytes.
    PutNumber(out, Checksum(out, out.size()), 4);
    return out;
}

bool TDBLogSpool::Decode(const std::string& bytes, std::string& instance, std::vector<Row>& rows,
                         std::string& reason)
{
    rows.clear();
    if (bytes.size() > MaxFileBytes)
    {
        reason = "larger than " + std::to_string(MaxFileBytes) + " bytes";
        return false;
    }
    // At least 12 bytes are needed, which also keeps the subtraction for end from wrapping.
    if (bytes.size() < sizeof MAGIC + CHECKSUM_BYTES || bytes.compare(0, sizeof MAGIC, MAGIC, sizeof MAGIC) != 0)
    {
        reason = "not a log spool file";
        return false;
    }
    const size_t end = bytes.size() - CHECKSUM_BYTES;
    uint32_t stored = 0;
    for (size_t i = 0; i < CHECKSUM_BYTES; ++i)
        stored |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[end + i])) << (8 * i);
    if (stored != Checksum(bytes, end))
    {
        reason = "its checksum does not match (damaged)";
        return false;
    }
    Reader reader(bytes, end);
    uint64_t skip = 0, version = 0, count = 0;
    for (size_t i = 0; i < sizeof MAGIC; ++i)
        reader.Number(skip, 1);
    if (!reader.Number(version, 4) || version != FormatVersion)
    {
        reason = "format version " + std::to_string(version) + " is not " + std::to_string(FormatVersion);
        return false;
    }
    // A row takes at least 32 bytes, so 320 bytes left allow a count of 10 at most; without this
    // bound a damaged count could make resize ask for a huge amount of memory.
    if (!reader.Text(instance) || !reader.Number(count, 4) || count > reader.Left() / ROW_FIXED_BYTES)
    {
        reason = "its head is damaged";
        return false;
    }
    rows.resize(static_cast<size_t>(count));
    for (Row& row : rows)
    {
        if (!ReadRow(reader, row))
        {
            rows.clear();
            reason = "a row is damaged";
            return false;
        }
    }
    if (reader.Left() != 0)
    {
        rows.clear();
        reason = "bytes follow the last row";
        return false;
    }
    return true;
}

bool TDBLogSpool::Save(const std::string& instance, const std::vector<Row>& rows, std::string& error) const
{
    const std::string bytes = Encode(instance, rows, MyUtils::GetCalendarTime());
    const std::string temporary = mPath + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        error = ErrnoText(temporary);
        return false;
    }
    // The data is synced before the rename, otherwise a crash could leave the final name on a file
    // whose content never reached the disk.
    const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    if (!written)
        error = ErrnoText(temporary);
    if (close(fd) != 0 && written)
        error = ErrnoText(temporary);
    // Callers pass error empty, since any text in it counts as a failure here.
    if (!written || !error.empty() || std::rename(temporary.c_str(), mPath.c_str()) != 0)
    {
        if (error.empty())
            error = ErrnoText(mPath);
        unlink(temporary.c_str());
        return false;
    }
    SyncFolder(mPath);
    return true;
}

TDBLogSpool::Outcome TDBLogSpool::Load(const std::string& instance, std::vector<Row>& rows,
                                       std::string& reason) const
{
    rows.clear();
    struct stat info{};
    if (lstat(mPath.c_str(), &info) != 0)
        return Outcome::Missing;
    if (!S_ISREG(info.st_mode))
    {
        reason = "not a regular file";
        return Outcome::Refused;
    }
    std::ifstream file(mPath, std::ios::binary);
    // One byte more than the bound: a file that is too big fills it and Decode refuses it by size,
    // without the whole file being read.
    std::string bytes(MaxFileBytes + 1, '\0');
    file.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    // Reaching the end early sets the fail and end bits but not bad, so a shorter file passes;
    // gcount then gives its real length.
    if (file.bad())
    {
        reason = "it cannot be read";
        return Outcome::Refused;
    }
    bytes.resize(static_cast<size_t>(file.gcount()));
    std::string owner;
    if (!Decode(bytes, owner, rows, reason))
        return Outcome::Refused;
    if (owner != instance)
    {
        rows.clear();
        reason = "it belongs to the instance \"" + owner + "\"";
        return Outcome::Refused;
    }
    return Outcome::Loaded;
}

bool TDBLogSpool::SetAside(std::string& error) const
{
    if (std::rename(mPath.c_str(), RefusedPath().c_str()) == 0)
        return true;
    error = ErrnoText(RefusedPath());
    return false;
}

bool TDBLogSpool::Remove() const
{
    // A file that is already gone counts as removed; errno is looked at before SyncFolder can
    // change it.
    const bool removed = unlink(mPath.c_str()) == 0 || errno == ENOENT;
    SyncFolder(mPath);
    return removed;
}
