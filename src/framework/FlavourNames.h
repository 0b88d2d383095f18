#pragma once
// The editions' names as the setting "TERMINAL_FLAVOUR" holds them.

#include "TApplication.h"

#include <string>

namespace kivra_sdl2
{

// The edition of that name ("QUORVEL", ...); UNKNOWN_FLAVOUR for any other text.
TFlavour FlavourNamed(const std::string& flavour);

} // namespace kivra_sdl2
