#include "number_parsing.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace dtool {

bool parse_int_in(const std::string &text, long long low, long long high, long long &value) {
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

}  // namespace dtool
