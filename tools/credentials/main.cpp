// credentials: prints the DB_UNAME and DB_PASS values that the billboard expects in its
// environment for a database user name and password.
//
//   KIVRA_DB_USER=name KIVRA_DB_PASSWORD=secret credentials
//   printf '%s\n%s\n' name secret | credentials
//
// Either value missing from the environment is read from standard input (the user name on the
// first line, the password on the next). Nothing is taken from the command line, and nothing but
// the two result lines is printed.
#include "HashKey.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

const char* kUsage =
    "usage: credentials   (reads KIVRA_DB_USER and KIVRA_DB_PASSWORD from the environment,\n"
    "                      or the user name and then the password as lines of standard input)\n"
    "prints: DB_UNAME=<hex> and DB_PASS=<hex>\n";

bool ReadValue(const char* variable, std::string& value)
{
    if (const char* env = std::getenv(variable)) {
        value = env;
        return true;
    }
    if (!std::getline(std::cin, value))
        return false;
    if (!value.empty() && value.back() == '\r')
        value.pop_back();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        std::cerr << kUsage;
        return std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    std::string user, password;
    if (!ReadValue("KIVRA_DB_USER", user) || !ReadValue("KIVRA_DB_PASSWORD", password)) {
        std::cerr << "credentials: the user name or the password is missing\n" << kUsage;
        return 1;
    }
    if (user.empty() || password.empty()) {
        std::cerr << "credentials: the user name and the password must not be empty\n";
        return 1;
    }
    std::string storedUser, storedPassword;
    if (!StoredCredentialFor(user, storedUser) || !StoredCredentialFor(password, storedPassword)) {
        std::cerr << "credentials: a zero byte cannot be part of a credential\n";
        return 1;
    }
    std::cout << "DB_UNAME=" << storedUser << "\nDB_PASS=" << storedPassword << "\n";
    return std::cout.good() ? 0 : 1;
}
