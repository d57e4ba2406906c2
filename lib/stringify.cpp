#include "lib/stringify.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "lib/exceptions.h"

namespace P4::Util {

cstring toString(bool value) { return value ? "true"_cs : "false"_cs; }

cstring toString(const std::string &value) { return cstring(value.data(), value.size()); }

cstring toString(const char *value) {
    if (value == nullptr) return "<nullptr>"_cs;
    return cstring(value);
}

cstring toString(cstring value) {
    if (value.isNull()) return "<nullptr>"_cs;
    return value;
}

cstring toString(std::string_view value) { return cstring(value.data(), value.size()); }

cstring toString(const void *value) {
    if (value == nullptr) return "<nullptr>"_cs;
    std::ostringstream out;
    out << value;
    return cstring(out.str());
}

char DigitToChar(int digit) {
    static const char digits[] = "0123456789abcdef";
    if (digit < 0 || digit > 15) INTERNAL_BUG("Unexpected digit: %1%", digit);
    return digits[digit];
}

cstring toString(const big_int &value, unsigned width, bool sign, unsigned base) {
    std::ostringstream out;
    big_int magnitude = value;
    if (magnitude < 0) {
        out << '-';
        magnitude = -magnitude;
    }
    if (width != 0) out << width << (sign ? 's' : 'w');
    switch (base) {
        case 2: out << "0b"; break;
        case 8: out << "0o"; break;
        case 10: break;
        case 16: out << "0x"; break;
        default: INTERNAL_BUG("Unexpected base %1%", base);
    }
    // The digits are taken a machine word at a time, so that a value of n
    // digits is divided about n / 19 times (in base 10), not n times: a
    // constant of a million digits is written in seconds, not in minutes.
    uint64_t chunkBase = base;
    unsigned chunkDigits = 1;
    while (chunkBase <= UINT64_MAX / base) {
        chunkBase *= base;
        ++chunkDigits;
    }
    const big_int divisor(chunkBase);
    std::string digits;
    do {
        big_int quotient, remainder;
        boost::multiprecision::divide_qr(magnitude, divisor, quotient, remainder);
        auto chunk = remainder.convert_to<uint64_t>();
        magnitude = quotient;
        // A chunk below the leading one keeps its leading zeros.
        for (unsigned i = 0; i < chunkDigits && (chunk != 0 || magnitude != 0); ++i) {
            digits += DigitToChar(static_cast<int>(chunk % base));
            chunk /= base;
        }
    } while (magnitude != 0);
    if (digits.empty()) digits = "0";
    std::reverse(digits.begin(), digits.end());
    out << digits;
    return cstring(out.str());
}

}  // namespace P4::Util
