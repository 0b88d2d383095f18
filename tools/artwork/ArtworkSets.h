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

// The hall's currency as the billboard's "BILL_CURRENCY" names it ("EUR" unless set): the currency
// pictures of the jackpot amounts show its sign. False for a code of other than 1 to 4 letters.
bool SetHallCurrency(const std::string& code);
// The sign drawn for the hall's currency: "€" for EUR, "$" for USD, "£" for GBP, else the code.
std::string HallCurrencySign();

} // namespace artwork
