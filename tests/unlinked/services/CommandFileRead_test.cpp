// A command file read where it lies: its cleaned first line, no link followed, the file kept.
#include "CommandFileRead.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

TEST(CommandFileRead, ReadsOnlyARegularFileOfTheFolderAndKeepsIt)
{
    TempDir dir;
    // Blanks on both sides, a carriage return and a second line are all there to be cut off: only
    // "SHOW_MESSAGEBOX hello" may remain.
    std::ofstream(dir / "command.txt") << "  SHOW_MESSAGEBOX hello \r\nsecond line\n";
    std::ofstream(dir / "elsewhere.txt") << "REBOOT\n";
    std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "link.txt");
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink(dir.Path(), dir / "folder-link");

    struct Case
    {
        // Owned, because rows build it from temporaries, while the other texts point at literals.
        std::string folder;
        const char* name;
        CommandFolder::ReadResult result;
        const char* line;
    };
    // Both links lead to something readable: link.txt to a regular file, folder-link to the very
    // folder that holds command.txt. Their rows therefore fail because of the link itself and not
    // because of a missing target.
    const Case cases[] = {
        {dir.Path().string(), "command.txt", CommandFolder::ReadResult::Read, "SHOW_MESSAGEBOX hello"},
        {dir.Path().string(), "missing.txt", CommandFolder::ReadResult::CannotOpen, ""},
        {dir.Path().string(), "link.txt", CommandFolder::ReadResult::CannotOpen, ""},
        {dir.Path().string(), "sub", CommandFolder::ReadResult::CannotOpen, ""},
        {dir / "folder-link", "command.txt", CommandFolder::ReadResult::CannotOpen, ""},
        {dir / "no-folder", "command.txt", CommandFolder::ReadResult::CannotOpen, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder + " " + c.name);
        // Filled beforehand, so the failing rows prove that the call empties the line instead of
        // leaving old text.
        std::string line = "left over";
        EXPECT_EQ(c.result, CommandFolder::ReadCommandFile(c.folder, c.name, line));
        EXPECT_EQ(c.line, line);
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "command.txt")) << "the file stays where it lies";
}
