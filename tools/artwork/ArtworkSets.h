#pragma once
// The sets of files the generator writes, each a list of entries relative to the output folder.

#include "ArtworkMakers.h"

#include <string>
#include <vector>

namespace artwork
{

struct ArtworkSet
{
    std::string name;
    std::string description;
    std::vector<Entry> (*entries)();
};

// "billboard": the tree under the image folder that the billboard loads.
// "tests": fixtures with exact metrics that the tests read back.
const std::vector<ArtworkSet>& ArtworkSets();

} // namespace artwork
