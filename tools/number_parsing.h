// Numbers and dates of the command line, checked for overflow, trailing
// text and the calendar.
#pragma once
#include <string>

#include "unit_builder.h"

namespace dtool {

// A decimal integer in [low, high].
bool parse_int_in(const std::string &text, long long low, long long high, long long &value);
// WxH with both sides positive decimal integers (at most 18 digits, so no
// overflow; the size limits then say what is too large).
bool parse_size(const std::string &text, long long &width, long long &height);

// The years the overlay's date can show (its year is 2000 plus one byte).
constexpr int kFirstOverlayYear = 2000, kLastOverlayYear = 2255;

// 'YYYY-MM-DD hh:mm:ss', a real date of the calendar (leap years, month
// lengths) in the overlay's years 2000..2255.
bool parse_date(const std::string &text, OverlayDate &date);
// Seconds from date to the overlay's last one, 2255-12-31 23:59:59.
long long seconds_to_last_date(const OverlayDate &date);

}  // namespace dtool
