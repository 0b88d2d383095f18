// The fault proxy as a program of its own, for tests that run it beside another program:
//   faultproxy TARGET_PORT [LISTEN_PORT]
// It prints "port N" (the loopback port it listens on) and then takes one mode a line on its standard
// input ("pass", "drop", "hold", "refuse"), answering "ok MODE" once the mode is in effect. It ends at
// the end of its input.

#include "FaultProxy.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: %s TARGET_PORT [LISTEN_PORT]\n", argv[0]);
        return 2;
    }
    try
    {
        FaultProxy proxy(static_cast<uint16_t>(std::atoi(argv[1])),
                         static_cast<uint16_t>(argc > 2 ? std::atoi(argv[2]) : 0));
        std::cout << "port " << proxy.Port() << std::endl;
        std::string line;
        while (std::getline(std::cin, line))
        {
            FaultProxy::Mode mode;
            if (!FaultProxy::ParseMode(line, mode))
            {
                std::cout << "unknown mode " << line << std::endl;
                continue;
            }
            proxy.SetMode(mode);
            std::cout << "ok " << line << std::endl;
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "faultproxy: %s\n", e.what());
        return 1;
    }
    return 0;
}
