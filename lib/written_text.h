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

/// The range of the statement as written that begins at `position`, up to
/// and without its ";" (brackets and strings skipped); invalid when no ";"
/// ends it within a few lines or a bracket closes first.
inline SourceInfo writtenStatement(const SourceInfo &position) {
    if (!position.isValid() || position.getSources() == nullptr) return SourceInfo();
    const InputSources *sources = position.getSources();
    SourcePosition start = position.getStart();
    constexpr unsigned maxLines = 6;
    int depth = 0;
    bool quoted = false;
    for (unsigned number = start.getLineNumber(); number < start.getLineNumber() + maxLines;
         ++number) {
        std::string_view line = sources->getLine(number);
        unsigned from = number == start.getLineNumber() ? start.getColumnNumber() : 0;
        for (unsigned column = from; column < line.size(); ++column) {
            char c = line[column];
            if (quoted) {
                if (c == '\\') ++column;
                else if (c == '"') quoted = false;
                continue;
            }
            if (c == '"') {
                quoted = true;
            } else if (c == '/' && column + 1 < line.size() && line[column + 1] == '/') {
                break;
            } else if (c == '(' || c == '[' || c == '{') {
                ++depth;
            } else if (c == ')' || c == ']' || c == '}') {
                if (--depth < 0) return SourceInfo();
            } else if (c == ';' && depth == 0) {
                return SourceInfo(sources, start, SourcePosition(number, column));
            }
        }
        if (number >= sources->lineCount()) break;
    }
    return SourceInfo();
}

/// The range from `position` through the end of the first bracket group
/// after it on its line ("@name(K)" from the "@"); invalid when the group
/// does not close there.
inline SourceInfo writtenThroughBrackets(const SourceInfo &position) {
    if (!position.isValid() || position.getSources() == nullptr) return SourceInfo();
    SourcePosition start = position.getStart();
    std::string_view line = position.getSources()->getLine(start.getLineNumber());
    int depth = 0;
    for (unsigned column = start.getColumnNumber(); column < line.size(); ++column) {
        char c = line[column];
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if ((c == ')' || c == ']' || c == '}') && --depth == 0) {
            return SourceInfo(position.getSources(), start,
                              SourcePosition(start.getLineNumber(), column + 1));
        }
    }
    return SourceInfo();
}

/// The statement as written (see `writtenStatement`) when `destination` is
/// the left side of an assignment there: a single "=" follows it on its
/// line. Invalid otherwise.
inline SourceInfo writtenAssignment(const SourceInfo &destination) {
    if (!destination.isValid() || destination.getSources() == nullptr) return SourceInfo();
    SourcePosition end = destination.getEnd();
    std::string_view line = destination.getSources()->getLine(end.getLineNumber());
    size_t column = line.find_first_not_of(" \t", end.getColumnNumber());
    if (column == std::string_view::npos || line[column] != '=' ||
        (column + 1 < line.size() && line[column + 1] == '='))
        return SourceInfo();
    return writtenStatement(destination);
}

}  // namespace P4::Util

#endif  // LIB_WRITTEN_TEXT_H_
