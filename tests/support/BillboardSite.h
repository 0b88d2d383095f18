#pragma once
// An installation of the billboard for one test: the working folder, the old-games folder with its
// command folder, the log file and the recorder of machine commands in a temporary folder, and
// the environment that the program reads at start. The database login and address are those of the
// test server (see TestDatabase); the artwork is linked from the build's generated artwork.

#include "TempDir.h"

#include <string>
#include <vector>

class BillboardSite
{
public:
    BillboardSite();

    // The working folder of the environment ("WORKING_DIR").
    std::string WorkingDir() const { return mDir / "site/billboard"; }
    // "OLD_GAMES_DIR"; command files go into its "CMD" folder.
    std::string OldGamesDir() const { return mDir / "site/old"; }
    std::string LogFile() const { return mDir / "logs/billboard.log"; }
    // Where the machine commands of the program are recorded, one per line.
    std::string MachineCommandLog() const { return mDir / "machine-commands.log"; }
    std::vector<std::string> MachineCommands() const;
    const TempDir& Folder() const { return mDir; }

    // Links the generated artwork into an image folder (relative to the working folder, as
    // "/DRENT2/OEM_SKIN2/"), so that it holds "BILLBOARD" and "Fonts".
    void LinkArtwork(const std::string& imageFolder) const;

    // Every variable the program needs, with the credentials of the test server's login.
    std::vector<std::string> Environment() const;

    // The rotavista program of this build.
    static std::string Program();

private:
    TempDir mDir;
};
