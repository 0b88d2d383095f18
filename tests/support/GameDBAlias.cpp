/*
 * Rewrites the server's alias file so that one entry names the test's database, and writes the
 * earlier target back on destruction. An exclusive file lock is held from before the first read
 * until after the restore, so one holder cannot save another's temporary target as the previous
 * one.
 */
#include "GameDBAlias.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

const char* const GameDBAlias::ALIAS = "ROULETTE_DATA.GDB";

namespace
{

const char* const CONFIG_FILE = "/etc/firebird/3.0/databases.conf";
const char* const LOCK_FILE = "/tmp/kivra-gamedb-alias.lock";

// For "ROULETTE_DATA.GDB = /tmp/a.fdb" the target is "/tmp/a.fdb". A longer name such as
// "ROULETTE_DATA.GDB2" does not match, since the next character that is not blank must be '='.
bool IsAliasLine(const std::string& line, std::string* target = nullptr)
{
    const std::string alias = GameDBAlias::ALIAS;
    if (line.compare(0, alias.size(), alias) != 0)
        return false;
    size_t equals = line.find_first_not_of(" \t", alias.size());
    if (equals == std::string::npos || line[equals] != '=')
        return false;
    if (target)
    {
        size_t start = line.find_first_not_of(" \t", equals + 1);
        *target = start == std::string::npos ? "" : line.substr(start);
    }
    return true;
}

std::vector<std::string> ReadLines()
{
    std::vector<std::string> lines;
    std::ifstream in(CONFIG_FILE);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Waits until the clock has left the second in which the file was last changed.
void WaitForNextSecond()
{
    struct stat info;
    if (stat(CONFIG_FILE, &info) != 0)
        return;
    // With a change time of 100 this waits until the clock shows 101, so the new file gets a later
    // whole second.
    while (std::time(nullptr) <= info.st_mtime)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace

GameDBAlias::GameDBAlias(const std::string& databaseFile)
{
    mLockFd = open(LOCK_FILE, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (mLockFd < 0 || flock(mLockFd, LOCK_EX) != 0)
        throw std::runtime_error("cannot lock the game database alias");
    // If the alias occurs more than once, the last entry is the one remembered.
    for (const std::string& line : ReadLines())
        IsAliasLine(line, &mPrevious);
    WriteAlias(databaseFile);
}

GameDBAlias::~GameDBAlias()
{
    try
    {
        // WriteAlias can throw, and an exception leaving a destructor would end the program;
        // catching it also lets the lock be released.
        WriteAlias(mPrevious);
    }
    catch (...)
    {
    }
    flock(mLockFd, LOCK_UN);
    close(mLockFd);
}

void GameDBAlias::WriteAlias(const std::string& target)
{
    std::ostringstream text;
    for (const std::string& line : ReadLines())
        if (!IsAliasLine(line))
            text << line << "\n";
    if (!target.empty())
        text << ALIAS << " = " << target << "\n";

    WaitForNextSecond();
    // Written beside the real file, so that the rename stays on one file system and replaces it in
    // one step: a reader sees the old or the new text, not half of it.
    const std::string temporary = std::string(CONFIG_FILE) + ".kivra-test";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << text.str();
        if (!out.flush())
            throw std::runtime_error("cannot write " + temporary);
    }
    chmod(temporary.c_str(), 0644);
    if (std::rename(temporary.c_str(), CONFIG_FILE) != 0)
        throw std::runtime_error(std::string("cannot replace ") + CONFIG_FILE);
}
