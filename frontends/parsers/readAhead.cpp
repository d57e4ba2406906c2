#include "frontends/parsers/readAhead.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace P4 {

bool ReadAheadInput::readMore() {
    if (in.eof() || in.fail()) return false;
    // Text both served and matched is not needed any more.
    if (consumed > 0 && consumed * 2 >= text.size()) {
        text.erase(0, consumed);
        served -= consumed;
        consumed = 0;
    }
    std::size_t old = text.size();
    std::size_t chunk = std::max<std::size_t>(old, 1 << 16);
    text.resize(old + chunk);
    in.read(&text[old], static_cast<std::streamsize>(chunk));
    text.resize(old + static_cast<std::size_t>(in.gcount()));
    return text.size() > old;
}

int ReadAheadInput::read(char *buf, int maxSize) {
    if (served == text.size() && !readMore()) return in.bad() ? -1 : 0;
    std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(maxSize), text.size() - served);
    std::memcpy(buf, text.data() + served, count);
    served += count;
    return static_cast<int>(count);
}

std::string ReadAheadInput::restOfLine() {
    // Only for a message: the line is not read on past a NUL byte (a quote
    // ends there) nor beyond a length far past any useful quote, so that an
    // endless stream without line breaks still gets its message and ends.
    static constexpr std::size_t longestRest = 1 << 16;
    static constexpr char stops[] = {'\n', '\0'};
    std::string_view ends(stops, sizeof stops);
    std::size_t end = std::string_view(text).find_first_of(ends, consumed);
    while (end == std::string::npos && text.size() - consumed < longestRest) {
        // Reading more may drop the matched text in front of `consumed`.
        std::size_t searched = text.size() - consumed;
        if (!readMore()) break;
        end = std::string_view(text).find_first_of(ends, consumed + searched);
    }
    std::size_t length = text.size() - consumed;
    if (end != std::string::npos) length = end - consumed + (text[end] == '\n' ? 1 : 0);
    return text.substr(consumed, std::min(length, longestRest));
}

}  // namespace P4
