#include "lib/stringify.h"

#include <algorithm>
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
    std::string digits;
    do {
        big_int quotient, remainder;
        boost::multiprecision::divide_qr(magnitude, big_int(base), quotient, remainder);
        digits += DigitToChar(remainder.convert_to<int>());
        magnitude = quotient;
    } while (magnitude != 0);
    std::reverse(digits.begin(), digits.end());
    out << digits;
    return cstring(out.str());
}

}  // namespace P4::Util
