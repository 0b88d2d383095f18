// Writes the artwork the billboard loads (and the fixtures the tests read) into a folder:
//
//   kivra_artwork [--currency CODE] OUTPUT_FOLDER [SET...]
//
// CODE is the hall's currency ("BILL_CURRENCY", EUR by default): the amounts' currency pictures show
// its sign. OUTPUT_FOLDER is the image folder (working folder + edition folder + skin); the default set is
// "billboard". The set "editions" takes the working folder instead and fills every edition's image
// folder. Fonts come from fonts-dejavu-core; pictures and glyph pages are drawn here.

#include "ArtworkSets.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

void PrintUsage()
{
    std::fprintf(stderr, "usage: kivra_artwork [--currency CODE] OUTPUT_FOLDER [SET...]\nsets:\n");
    for (const artwork::ArtworkSet& set : artwork::ArtworkSets())
        std::fprintf(stderr, "  %-10s %s\n", set.name.c_str(), set.description.c_str());
}

const artwork::ArtworkSet* FindSet(const std::string& name)
{
    for (const artwork::ArtworkSet& set : artwork::ArtworkSets())
        if (set.name == name)
            return &set;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--currency")
    {
        if (!artwork::SetHallCurrency(argv[2]))
        {
            std::fprintf(stderr, "kivra_artwork: a currency is a code of 1 to 4 letters, not \"%s\"\n", argv[2]);
            return 2;
        }
        first = 3;
    }
    if (argc < first + 1)
    {
        PrintUsage();
        return 2;
    }
    const std::string output = argv[first];
    std::vector<const artwork::ArtworkSet*> chosen;
    for (int i = first + 1; i < argc; ++i)
    {
        const artwork::ArtworkSet* set = FindSet(argv[i]);
        if (!set)
        {
            std::fprintf(stderr, "kivra_artwork: unknown set \"%s\"\n", argv[i]);
            PrintUsage();
            return 2;
        }
        chosen.push_back(set);
    }
    if (chosen.empty())
        chosen.push_back(FindSet("billboard"));

    TTF_Init();
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    int written = 0, failed = 0;
    for (const artwork::ArtworkSet* set : chosen)
        for (const artwork::Entry& entry : set->entries())
            artwork::MakeEntry(entry, output) ? ++written : ++failed;
    IMG_Quit();
    TTF_Quit();

    std::printf("kivra_artwork: %d files written to %s", written, output.c_str());
    if (failed)
        std::printf(", %d failed", failed);
    std::printf("\n");
    return failed ? 1 : 0;
}
