/*
 * Turns command-line text into integers, picture sizes and dates, and refuses bad input by
 * returning false. Month lengths and leap years are not worked out here: both the date check and
 * the search for the last second rest on advance_date.
 */
#include "number_parsing.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace dtool {

bool parse_int_in(const std::string &text, long long low, long long high, long long &value) {
    // strtoll would skip leading blanks, so " 5" is refused before it runs. errno is cleared
    // because a successful strtoll leaves an old ERANGE in place.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0' || end == text.c_str() || v < low || v > high) return false;
    value = v;
    return true;
}

bool parse_size(const std::string &text, long long &width, long long &height) {
    std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    // A second x, as in 1x2x3, ends up in h and fails the digit test.
    std::string w = text.substr(0, x), h = text.substr(x + 1);
    for (const std::string *side : {&w, &h}) {
        if (side->empty() || side->size() > 18) return false;
        for (char c : *side) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        }
    }
    width = std::atoll(w.c_str());
    height = std::atoll(h.c_str());
    return width > 0 && height > 0;
}

bool parse_date(const std::string &text, OverlayDate &date) {
    OverlayDate d;
    char tail;
    // The final %c matches when anything follows the seconds and makes the count 7, so exactly 6
    // means the text ended there.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &d.year, &d.month, &d.day, &d.hour, &d.minute,
                    &d.second, &tail) != 6) {
        return false;
    }
    if (d.year < kFirstOverlayYear || d.year > kLastOverlayYear || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour < 0 ||
        d.hour > 23 || d.minute < 0 || d.minute > 59 || d.second < 0 || d.second > 59) {
        return false;
    }
    // A day the month does not have comes back as another day.
    OverlayDate same = advance_date(d, 0);
    if (same.year != d.year || same.month != d.month || same.day != d.day) return false;
    date = d;
    return true;
}

long long seconds_to_last_date(const OverlayDate &date) {
    // The dates advance_date gives grow with the seconds: the last second
    // still in the last year is found by halving.
    long long low = 0, high = 256LL * 366 * 86400;
    // For a date within the overlay's years, low is always a count that stays in them; high starts
    // at 256 years of 366 days, beyond the whole span.
    while (low < high) {
        // Rounded up so that the range shrinks in both branches: with low 4 and high 5, mid is 5.
        // Rounding down would give 4 and could loop for ever.
        long long mid = (low + high + 1) / 2;
        if (advance_date(date, mid).year <= kLastOverlayYear) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

}  // namespace dtool
