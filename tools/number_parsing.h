// Numbers of the command line, checked for overflow and trailing text.
#pragma once
#include <string>

namespace dtool {

// A decimal integer in [low, high].
bool parse_int_in(const std::string &text, long long low, long long high, long long &value);
// WxH with both sides positive decimal integers (at most 18 digits, so no
// overflow; the size limits then say what is too large).
bool parse_size(const std::string &text, long long &width, long long &height);

}  // namespace dtool
