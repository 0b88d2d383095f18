/*
 * Turns a flavour and the stored skin suffix into one row of fixed settings. The stored suffix
 * matters for just two editions: QUORVEL compares it with its three skins, and TALV takes any
 * well-formed one. Nothing is kept between calls, so the result depends on the arguments alone.
 */
#include "TFlavourSettings.h"

const char* const DEFAULT_SKIN_SUFFIX = "/SKIN1/";

namespace
{

const char* const OEM_SKIN1 = "/OEM_SKIN1/";
const char* const OEM_SKIN2 = "/OEM_SKIN2/";
const char* const OEM_SKIN3 = "/OEM_SKIN3/";

// A suffix taken as it is stored; anything else falls back to the default skin.
std::string KeptSuffix(const std::string& storedSuffix)
{
    // "/NEW/" comes back unchanged, while "" or "/../" gives "/SKIN1/".
    return IsPlainSkinSuffix(storedSuffix) ? storedSuffix : DEFAULT_SKIN_SUFFIX;
}

// QUORVEL chooses among its three skins and takes the first for anything else.
std::string QuorvelSuffix(const std::string& storedSuffix)
{
    if (storedSuffix == OEM_SKIN1 || storedSuffix == OEM_SKIN2 || storedSuffix == OEM_SKIN3)
        return storedSuffix;
    return OEM_SKIN1;
}

TFlavourSettings Row(const char* folder, std::string skin, int width, int height, int doubleZero)
{
    TFlavourSettings row;
    row.Folder = folder;
    row.SkinSuffix = std::move(skin);
    row.ScreenW = width;
    row.ScreenH = height;
    row.DoubleZero = doubleZero;
    return row;
}

} // namespace

bool IsPlainSkinSuffix(const std::string& suffix)
{
    // The size test comes first because front() and back() must not be called on an empty string.
    // The shortest suffix that passes has three characters, such as "/A/".
    if (suffix.size() < 3 || suffix.front() != '/' || suffix.back() != '/')
        return false;
    const std::string name = suffix.substr(1, suffix.size() - 2);
    if (name == "." || name == "..")
        return false;
    // A slash inside the name would add a folder level: "/A/B/" leaves "A/B" here and is refused.
    // An embedded null would cut the path short wherever it is read as a C string.
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool FlavourSettingsFor(kivra_sdl2::TFlavour flavour, const std::string& storedSuffix, TFlavourSettings& settings)
{
    using namespace kivra_sdl2;
    const int keep = -1;
    switch (flavour)
    {
    case QUORVEL_FLAVOUR:
        settings = Row("/QUORVEL", QuorvelSuffix(storedSuffix), 1280, 720, keep);
        return true;
    case DRENT_FLAVOUR:
        settings = Row("/DRENT", OEM_SKIN2, 1920, 1080, keep);
        return true;
    case DRENT2_FLAVOUR:
        settings = Row("/DRENT2", OEM_SKIN2, 1280, 720, 1);
        return true;
    case PELUX_FLAVOUR:
        settings = Row("/PELUX", OEM_SKIN2, 1920, 1080, 0);
        return true;
    case OXU_FLAVOUR:
        settings = Row("/OXU", OEM_SKIN2, 1920, 1080, 0);
        return true;
    case TALV_FLAVOUR:
        settings = Row("/TALV", KeptSuffix(storedSuffix), 1920, 1080, keep);
        return true;
    case TAVRUNE_FLAVOUR:
        settings = Row("/TAVRUNE", OEM_SKIN1, 1280, 720, keep);
        return true;
    case VULDEK_FLAVOUR:
        settings = Row("/VULDEK", OEM_SKIN1, 1920, 1080, keep);
        return true;
    case MIRVANO_FLAVOUR:
        // MIRVANO shares TAVRUNE's artwork at full HD.
        settings = Row("/TAVRUNE", OEM_SKIN1, 1920, 1080, keep);
        return true;
    case UNKNOWN_FLAVOUR:
        break;
    }
    return false;
}
