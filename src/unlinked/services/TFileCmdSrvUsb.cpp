// The USB-stick command of the command-file module: mount the stick, run the command file on it,
// unmount it. The tools get the device and the mount point as arguments of their own, never
// through a shell line.
#include "TFileCmdSrv.h"

#include "CommandFileRead.h"
#include "TGUIMessageData.h"
#include "TMachineCommands.h"

#include <cctype>
#include <cstdio>
#include <sys/stat.h>

#include <string>

namespace
{

const char* const STICK_COMMAND_FILE = ".roulette.cmd";

// The -n option keeps mount from writing an entry to /etc/mtab.
bool Mount(const std::string& device, const std::string& mountPoint)
{
    return kivra_sdl2::MachineCommands().RunQuietly({"mount", "-n", "/dev/" + device, mountPoint}) == 0;
}

bool IsIgnoredStickCommand(const std::string& line)
{
    std::string upper;
    // The cast matters: toupper is undefined for a negative char other than EOF, which a byte
    // above 127 can be.
    for (char c : line)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "PAYOUT" || upper == "OPEN_ADMIN_MENU_FULL_ACCESS" ||
           upper == "OPEN_ADMIN_MENU_CUSTOM_ACCESS_WITH_PIN";
}

} // namespace

void TFileCmdSrv::PollUSBStick()
{
    {
        // The lock covers the mounting only; the block ends before the command runs.
        ScopedLock lock(mount_dev);
        // A reference to the guarded string itself, so a suffix added below stays in mount_dev.
        // With "sdb", /dev/sdb is tried first and then /dev/sdb1.
        std::string& device = &mount_dev;
        if (!Mount(device, mount_point))
        {
            device += "1";
            if (!Mount(device, mount_point))
            {
                std::printf("MOUNT ERROR for /dev/%s on %s\n", device.c_str(), mount_point.c_str());
                return;
            }
        }
    }

    std::printf("MOUNT OK, checking for file %s...\n", STICK_COMMAND_FILE);
    struct stat info;
    const std::string commandPath = mount_point + "/" + STICK_COMMAND_FILE;
    // lstat does not follow a symbolic link, so a link with this name fails the regular-file test
    // below and is not read.
    if (lstat(commandPath.c_str(), &info) == 0)
    {
        std::printf("FILE FOUND, executing command...\n");
        std::string line;
        if (S_ISREG(info.st_mode) &&
            CommandFolder::ReadCommandFile(mount_point, STICK_COMMAND_FILE, line) == CommandFolder::ReadResult::Read)
        {
            const std::string messageBox = "SHOW_MESSAGEBOX";
            // The text after the keyword goes to the message and the line is cut to the bare
            // keyword: "SHOW_MESSAGEBOX Hello" shows " Hello" for ten seconds.
            if (line.compare(0, messageBox.size(), messageBox) == 0 && pGUIMessage)
            {
                pGUIMessage->setText(line.substr(messageBox.size()));
                pGUIMessage->setShowForMs(10000);
                line = messageBox;
            }
            if (!IsIgnoredStickCommand(line))
                ParseCommand(line);
        }
    }

    // Reached with or without a command file; StickParsed is set only once the stick is unmounted.
    if (kivra_sdl2::MachineCommands().RunQuietly({"umount", mount_point}) == 0)
    {
        std::printf("UMOUNT OK\n");
        StickParsed = true;
    }
    else
    {
        std::printf("UMOUNT FAILED\n");
    }
}
