// Checks shared by the commands that read stream files, so that all report
// the same things about a stream file the same way.
#pragma once
#include <string>

#include "stream_file.h"

namespace dtool {

// Whether the size in the file's header agrees with its units: the first
// units that carry a picture (at most 64, within the first 1,024 units and
// 8 MB) are read
// ahead, each once, and walked with that size and with H.263's sizes (see
// unit_fits_size). Empty when they agree (or nothing can be told), else the
// warning, which names the size the units read as when one of H.263's sizes
// fits them.
std::string stream_size_warning(StreamReader &stream);

// Empty while the reader knows of no damage, else where the file is damaged
// and how many whole units come before the damage.
std::string damage_message(const StreamReader &stream);

// "1 unit", "2 units".
std::string count_of(std::size_t n, const char *singular, const char *plural);

}  // namespace dtool
