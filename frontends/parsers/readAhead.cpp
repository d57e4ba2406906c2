#include "frontends/parsers/readAhead.h"

#include <algorithm>
#include <cstring>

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
    std::size_t end = text.find('\n', consumed);
    while (end == std::string::npos) {
        // Reading more may drop the matched text in front of `consumed`.
        std::size_t searched = text.size() - consumed;
        if (!readMore()) break;
        end = text.find('\n', consumed + searched);
    }
    return text.substr(consumed, end == std::string::npos ? end : end + 1 - consumed);
}

}  // namespace P4
