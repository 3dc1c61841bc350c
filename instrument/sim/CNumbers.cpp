#include "CNumbers.h"

#include <charconv>
#include <cmath>

namespace lumetra::sim {

bool parseNumber(const std::string& text, double& value)
{
    std::string t;
    t.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            t += c == ',' ? '.' : c;
    // from_chars takes no leading "+"; a written "+7.5" is still a number.
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last || *first == '+')
        return false;
    double v = 0.0;
    const std::from_chars_result r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

std::string formatFixed(double value, int decimals)
{
    char text[64];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return std::string();
    return std::string(text, r.ptr);
}

} // namespace lumetra::sim
