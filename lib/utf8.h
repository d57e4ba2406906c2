#ifndef LIB_UTF8_H_
#define LIB_UTF8_H_

#include <cstddef>
#include <string_view>

namespace P4::Util {

/// The length of the UTF-8 character that `text` starts with, or 0 when its
/// first bytes are none: a stray continuation byte, a cut or overlong
/// sequence, a surrogate or a code point past U+10FFFF.
inline size_t utf8Length(std::string_view text) {
    if (text.empty()) return 0;
    auto byte = static_cast<unsigned char>(text[0]);
    if (byte < 0x80) return 1;
    size_t length = byte >= 0xC2 && byte <= 0xDF   ? 2
                    : byte >= 0xE0 && byte <= 0xEF ? 3
                    : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || length > text.size()) return 0;
    // The second byte's range also rules out overlong forms, surrogates and
    // code points past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (byte == 0xE0) low = 0xA0;
    if (byte == 0xED) high = 0x9F;
    if (byte == 0xF0) low = 0x90;
    if (byte == 0xF4) high = 0x8F;
    for (size_t k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(text[k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

/// Whether `text` is well-formed UTF-8.
inline bool wellFormedUtf8(std::string_view text) {
    while (!text.empty()) {
        size_t length = utf8Length(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

/// The start of the well-formed UTF-8 character that holds byte `position`
/// of `text`: `position` itself unless that byte continues a character that
/// starts before it.
inline size_t utf8CharacterStart(std::string_view text, size_t position) {
    for (size_t back = 1; back <= 3 && back <= position && position < text.size(); ++back)
        if (utf8Length(text.substr(position - back)) > back) return position - back;
    return position;
}

}  // namespace P4::Util

#endif  // LIB_UTF8_H_
