// Checks shared by decode and info, so that both report the same things
// about a stream file the same way.
#pragma once
#include <string>

#include "stream_file.h"

namespace dtool {

// Whether the size in the file's header agrees with its units: the first
// units that carry a picture are read with that size (see unit_fits_size).
// Empty when they agree (or nothing can be told), else the warning, which
// names the size the units read as when one of H.263's sizes fits them.
std::string stream_size_warning(const StreamFile &stream);

// Empty for a whole file, else where it is damaged and how many whole
// units come before the damage.
std::string damage_message(const StreamFile &stream);

// "1 unit", "2 units".
std::string count_of(std::size_t n, const char *singular, const char *plural);

}  // namespace dtool
