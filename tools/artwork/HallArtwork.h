#pragma once
// The hall's own artwork, what a hall's designer would have drawn for each layout: every place of
// LayoutPlaces.h at its size and frame count, showing what it stands for, in each edition's look.

#include "ArtworkMakers.h"
#include "LayoutPlaces.h"

#include <vector>

namespace artwork
{

// Every place of every layout under the image folder of each edition that shows it.
std::vector<Entry> HallArtwork();

// The currency signs of every layout only (the places that show the hall's currency).
std::vector<Entry> HallCurrencySigns();

// The maker of one place in the look of the edition whose image folder is `folder`.
Maker HallMaker(const Place& place, const std::string& folder);

} // namespace artwork
