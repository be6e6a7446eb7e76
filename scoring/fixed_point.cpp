#include "scoring/fixed_point.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// round(|v| * 10^decimals) as a string of decimal digits (no leading zeros but "0").
std::string RoundedDigits(double v, int decimals) {
    v = std::fabs(v);
    if (!std::isfinite(v) || v == 0)
        return "0";
    // printf's %e rounds the binary value correctly to the digits asked for; the program never
    // changes the "C" locale, so the point is a point.
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%.*e", kSignificantDigits - 1, v);
    if (n <= 0 || n >= static_cast<int>(sizeof buf))
        return "0";
    std::string text(buf, static_cast<std::size_t>(n));
    std::size_t e = text.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits.push_back(text[i]);
    int exponent = std::atoi(text.c_str() + e + 1);
    // digits = d1 d2 ... with the point after (exponent + 1) of them.
    long keep = static_cast<long>(exponent) + 1 + decimals;
    if (keep < 0)
        return "0";
    if (keep >= static_cast<long>(digits.size()))
        return digits + std::string(static_cast<std::size_t>(keep) - digits.size(), '0');
    bool up = digits[static_cast<std::size_t>(keep)] >= '5';
    std::string kept = digits.substr(0, static_cast<std::size_t>(keep));
    if (up) {
        long i = static_cast<long>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
            kept[static_cast<std::size_t>(i--)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[static_cast<std::size_t>(i)];
    }
    std::size_t nonZero = kept.find_first_not_of('0');
    return nonZero == std::string::npos ? "0" : kept.substr(nonZero);
}

// The rounded digits with a point before the last `decimals` of them.
std::string WithPoint(double v, int decimals) {
    std::string digits = RoundedDigits(v, decimals);
    if (decimals <= 0)
        return digits;
    std::size_t n = static_cast<std::size_t>(decimals);
    if (digits.size() < n + 1)
        digits.insert(0, n + 1 - digits.size(), '0');
    return digits.substr(0, digits.size() - n) + "." + digits.substr(digits.size() - n);
}

bool IsZero(const std::string& digits) {
    return digits.find_first_not_of("0.") == std::string::npos;
}

} // namespace

double RoundToDecimals(double v, int decimals) {
    std::string text = WithPoint(v, decimals);
    double result = std::strtod(text.c_str(), nullptr);
    return (v < 0 && !IsZero(text)) ? -result : result;
}

double ToSignificantDigits(double v) {
    if (!std::isfinite(v))
        return v;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", kSignificantDigits - 1, v);
    return std::strtod(buf, nullptr);
}

long long RoundToInteger(double v) {
    return static_cast<long long>(RoundToDecimals(v, 0));
}

std::string FixedPointText(double v, int decimals, int width) {
    std::string text = WithPoint(v, decimals);
    if (v < 0 && !IsZero(text))
        text.insert(text.begin(), '-');
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}
