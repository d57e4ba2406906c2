#ifndef LIB_WRITTEN_TEXT_H_
#define LIB_WRITTEN_TEXT_H_

#include <string>
#include <string_view>

#include "lib/cstring.h"
#include "lib/source_file.h"

namespace P4::Util {

/// The text of `position` as the program wrote it, on one line: a range
/// over a few lines is joined, each line break with the indentation around
/// it and any comment ending a line taken as one space. Empty for a range
/// over more lines, or out of the input. Diagnostics quote it where the
/// compiler's own form of the node would show what the program did not
/// write (a lowered constant, a temporary).
inline cstring writtenText(const SourceInfo &position) {
    if (!position.isValid() || position.getSources() == nullptr) return cstring::empty;
    SourcePosition start = position.getStart();
    SourcePosition end = position.getEnd();
    unsigned first = start.getLineNumber();
    unsigned last = end.getLineNumber();
    // A statement written over a few lines; a longer range is a block.
    constexpr unsigned maxLines = 6;
    if (last < first || last - first >= maxLines) return cstring::empty;
    std::string text;
    auto trimEnd = [&text]() { text.erase(text.find_last_not_of(" \t\r\n") + 1); };
    for (unsigned number = first; number <= last; ++number) {
        std::string_view line = position.getSources()->getLine(number);
        unsigned from = number == first ? start.getColumnNumber() : 0;
        unsigned to = number == last ? end.getColumnNumber() : static_cast<unsigned>(line.size());
        if (to > line.size() || from > to) return cstring::empty;
        std::string_view part = line.substr(from, to - from);
        if (number != last) {
            // A comment that ends the line is no part of the quote.
            bool quoted = false;
            for (size_t i = 0; i + 1 < part.size(); ++i) {
                if (part[i] == '"' && (i == 0 || part[i - 1] != '\\')) quoted = !quoted;
                if (!quoted && part[i] == '/' && part[i + 1] == '/') {
                    part = part.substr(0, i);
                    break;
                }
            }
        }
        if (number != first) {
            size_t indent = part.find_first_not_of(" \t\r\n");
            part = indent == std::string_view::npos ? std::string_view() : part.substr(indent);
            trimEnd();
            // No space after an opening bracket or before a closing one.
            bool tight = (!text.empty() && (text.back() == '(' || text.back() == '[')) ||
                         (!part.empty() && (part.front() == ')' || part.front() == ']'));
            if (!text.empty() && !part.empty() && !tight) text += ' ';
        }
        text.append(part);
    }
    trimEnd();
    if (text.empty()) return cstring::empty;
    return cstring(text);
}

}  // namespace P4::Util

#endif  // LIB_WRITTEN_TEXT_H_
