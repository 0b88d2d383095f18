// A fresh game database for one test, created on the local Firebird server from the project's
// schema and dropped again at the end.
//
// Needs the environment that scripts/test exports: KIVRA_TEST_FB_HOST (host/port on loopback),
// KIVRA_TEST_FB_USER, KIVRA_TEST_FB_PASSWORD, KIVRA_TEST_DB_DIR (a folder the server writes in)
// and KIVRA_SCHEMA. Every instance gets a file of its own, so tests may run in parallel.
#pragma once

#include <string>

namespace kivra_test {

class TestDatabase {
public:
    // Creates the database; throws std::runtime_error with isql's output when that fails.
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // True when the environment names a test server; Require() fails the test otherwise.
    static bool Configured();

    const std::string& Host() const { return mHost; }          // "127.0.0.1/3050"
    const std::string& Path() const { return mPath; }          // file name on the server
    const std::string& User() const { return mUser; }
    const std::string& Password() const { return mPassword; }
    std::string ConnectString() const { return mHost + ":" + mPath; }

    // Runs SQL through isql on this database (statements end with ";"); returns isql's output.
    // Throws std::runtime_error when isql reports an error.
    std::string RunSql(const std::string& script) const;

    // Registers the wheel WHEEL_1, online, at that port of 127.0.0.1 (the simulator of a test).
    void RegisterLoopbackWheel(int port) const;

private:
    std::string mHost, mPath, mUser, mPassword;
    bool mCreated = false;
};

// Runs isql with the test login in its environment (never on its command line) and the given
// input; returns its exit status and combined output.
int RunIsql(const std::string& target, const std::string& input, std::string& output);

}  // namespace kivra_test
