#pragma once
// The edition table: what each terminal flavour takes for its working folder, its skin, its screen
// size and, for three editions, its wheel kind.

#include "TApplication.h"

#include <string>

struct TFlavourSettings
{
    // Appended to the working folder ("/QUORVEL", ...).
    std::string Folder;
    // The skin folder appended to the edition's working folder ("/OEM_SKIN1/", ...).
    std::string SkinSuffix;
    int ScreenW = 1920;
    int ScreenH = 1080;
    // 1 double zero, 0 single zero, -1 the stored setting "IS_DOUBLE_ZERO" decides.
    int DoubleZero = -1;
};

// The skin used when the stored one is empty (or refused) for the editions that keep it.
extern const char* const DEFAULT_SKIN_SUFFIX;

// Whether a skin suffix read from the database is one folder name framed by slashes ("/NAME/"):
// nothing that leaves the edition's folder ("/../", "/./", "//", more than one level).
bool IsPlainSkinSuffix(const std::string& suffix);

// The row of the table for the flavour; storedSuffix is "IMAGE_DIR_SUFFIX" as configured (empty,
// or not a plain suffix, counts as DEFAULT_SKIN_SUFFIX). False for UNKNOWN_FLAVOUR or a number
// outside the table, and settings are then left alone.
bool FlavourSettingsFor(kivra_sdl2::TFlavour flavour, const std::string& storedSuffix, TFlavourSettings& settings);
