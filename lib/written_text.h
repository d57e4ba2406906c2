#ifndef LIB_WRITTEN_TEXT_H_
#define LIB_WRITTEN_TEXT_H_

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cstring.h"
#include "lib/error.h"
#include "lib/source_file.h"

namespace P4::Util {

/// A part of a message given as its text and its place, where a node's own
/// print would not show what the program wrote.
struct QuotedText {
    SourceInfo position;
    cstring text;
    SourceInfo getSourceInfo() const { return position; }
    cstring toString() const { return text; }
};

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

/// Whether `inner` lies within `outer` in one input: a part of what the
/// program wrote there, not a node the compiler brought in from elsewhere.
inline bool writtenWithin(const SourceInfo &inner, const SourceInfo &outer) {
    return inner.isValid() && outer.isValid() && inner.getSources() == outer.getSources() &&
           !(inner.getStart() < outer.getStart()) && !(outer.getEnd() < inner.getEnd());
}

namespace Detail {

inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// The first place at or after `position` in `sources` that is neither a
/// blank, a character of `also`, nor in a comment.
inline SourcePosition firstWritten(const InputSources *sources, SourcePosition position,
                                   std::string_view also = {}) {
    unsigned line = position.getLineNumber();
    unsigned column = position.getColumnNumber();
    bool commented = false;
    while (line <= sources->lineCount()) {
        std::string_view text = sources->getLine(line);
        while (column < text.size()) {
            char next = column + 1 < text.size() ? text[column + 1] : '\0';
            if (commented) {
                if (text[column] == '*' && next == '/') {
                    commented = false;
                    ++column;
                }
            } else if (text[column] == '/' && next == '*') {
                commented = true;
                ++column;
            } else if (text[column] == '/' && next == '/') {
                column = static_cast<unsigned>(text.size());
                break;
            } else if (!blank(text[column]) && also.find(text[column]) == std::string_view::npos) {
                break;
            }
            ++column;
        }
        if (column < text.size()) break;
        ++line;
        column = 0;
    }
    return SourcePosition(line, column);
}

/// The end of `line`'s text from `from` to `to` without the spaces and
/// the comments (each on this line) that it ends with.
inline unsigned withoutTrailingComments(std::string_view line, unsigned from, unsigned to) {
    to = std::min(to, static_cast<unsigned>(line.size()));
    while (true) {
        while (to > from && blank(line[to - 1])) --to;
        if (to < from + 4 || line.substr(to - 2, 2) != "*/") return to;
        size_t opening = line.substr(from, to - 2 - from).rfind("/*");
        if (opening == std::string_view::npos) return to;
        to = from + static_cast<unsigned>(opening);
    }
}

/// The start of `line`'s text from `from` to `to` without the spaces and
/// the comments (each on this line) that it begins with; `to` when such a
/// comment does not close before `to`.
inline unsigned withoutLeadingComments(std::string_view line, unsigned from, unsigned to) {
    while (true) {
        while (from < to && blank(line[from])) ++from;
        if (line.substr(from, std::min<size_t>(2, to - from)) != "/*") return from;
        size_t closing = line.substr(0, to).find("*/", from + 2);
        if (closing == std::string_view::npos) return to;
        from = static_cast<unsigned>(closing) + 2;
    }
}

/// The range as written that begins at `position`, up to and without the
/// ";" that ends a statement or, for an `argument`, the "," or closing
/// bracket that ends an argument (brackets and strings skipped); invalid
/// when none ends it within `maxLines` lines, a statement's bracket closes
/// first, or an argument runs into a ";".
inline SourceInfo writtenUntilEnd(const SourceInfo &position, bool argument,
                                  unsigned maxLines = 6) {
    if (!position.isValid() || position.getSources() == nullptr) return SourceInfo();
    const InputSources *sources = position.getSources();
    SourcePosition start = position.getStart();
    int depth = 0;
    bool quoted = false;
    bool commented = false;
    for (unsigned number = start.getLineNumber(); number < start.getLineNumber() + maxLines;
         ++number) {
        std::string_view line = sources->getLine(number);
        unsigned from = number == start.getLineNumber() ? start.getColumnNumber() : 0;
        for (unsigned column = from; column < line.size(); ++column) {
            char c = line[column];
            char next = column + 1 < line.size() ? line[column + 1] : '\0';
            if (commented) {
                if (c == '*' && next == '/') {
                    commented = false;
                    ++column;
                }
                continue;
            }
            if (quoted) {
                if (c == '\\') ++column;
                else if (c == '"') quoted = false;
                continue;
            }
            if (c == '"') {
                quoted = true;
            } else if (c == '/' && next == '/') {
                break;
            } else if (c == '/' && next == '*') {
                // What a comment holds ends nothing.
                commented = true;
                ++column;
            } else if (c == '(' || c == '[' || c == '{') {
                ++depth;
            } else if (c == ')' || c == ']' || c == '}') {
                if (--depth < 0)
                    return argument ? SourceInfo(sources, start, SourcePosition(number, column))
                                    : SourceInfo();
            } else if (c == ';' && depth == 0) {
                // No argument goes on past the end of a statement.
                return argument ? SourceInfo()
                                : SourceInfo(sources, start, SourcePosition(number, column));
            } else if (c == ',' && depth == 0 && argument) {
                return SourceInfo(sources, start, SourcePosition(number, column));
            }
        }
        if (number >= sources->lineCount()) break;
    }
    return SourceInfo();
}

}  // namespace Detail

/// Whether only blanks, comments and characters of `also` stand between
/// `from` and `to` in `sources`, within a few lines: the two are parts of
/// one construct as written.
inline bool blankBetween(const InputSources *sources, SourcePosition from, SourcePosition to,
                         std::string_view also = {}) {
    if (sources == nullptr || to < from) return false;
    constexpr unsigned maxLines = 6;
    if (to.getLineNumber() - from.getLineNumber() >= maxLines) return false;
    return !(Detail::firstWritten(sources, from, also) < to);
}

/// The range of the statement as written that begins at `position`, up to
/// and without its ";" (brackets and strings skipped); invalid when no ";"
/// ends it within a few lines or a bracket closes first.
inline SourceInfo writtenStatement(const SourceInfo &position) {
    return Detail::writtenUntilEnd(position, false);
}

/// `writtenStatement` over as many lines as the statement takes.
inline SourceInfo writtenLongStatement(const SourceInfo &position) {
    if (!position.isValid() || position.getSources() == nullptr) return SourceInfo();
    return Detail::writtenUntilEnd(position, false, position.getSources()->lineCount());
}

/// The text of the call's `argument` as written, from its position up to
/// the "," or ")" that ends it; a named argument begins with its name and
/// "=". The compiler's form where the program does not show such an
/// argument there (constants are folded into it by now).
template <typename Argument>
cstring writtenArgument(const Argument *argument) {
    cstring otherwise = argument->toString();
    cstring name = argument->name.name;
    cstring text = writtenText(Detail::writtenUntilEnd(argument->srcInfo, true));
    if (text.isNullOrEmpty()) return otherwise;
    if (!name.isNullOrEmpty()) {
        std::string_view rest = text.string_view();
        if (rest.substr(0, name.size()) != name.string_view()) return otherwise;
        rest.remove_prefix(name.size());
        size_t equals = rest.find_first_not_of(" \t");
        if (equals == std::string_view::npos || rest[equals] != '=' ||
            (equals + 1 < rest.size() && rest[equals + 1] == '='))
            return otherwise;
    }
    return text;
}

/// The ranges of the `count` elements written in `list`, a list in round
/// brackets or without them ("(a, b &&& c)"): each up to the "," that ends
/// it (brackets and strings skipped), without the spaces around. Empty when
/// `list` is not valid or does not hold `count` elements as written.
inline std::vector<SourceInfo> writtenListElements(const SourceInfo &list, size_t count) {
    if (!list.isValid() || list.getSources() == nullptr || count == 0) return {};
    if (count == 1) return {list};
    const InputSources *sources = list.getSources();
    auto charAt = [sources](unsigned line, unsigned column) {
        std::string_view text = sources->getLine(line);
        return column < text.size() ? text[column] : '\0';
    };
    auto skipSpaces = [sources](unsigned line, unsigned column) {
        return Detail::firstWritten(sources, SourcePosition(line, column));
    };
    SourcePosition start = list.getStart();
    SourcePosition end = list.getEnd();
    bool bracketed = charAt(start.getLineNumber(), start.getColumnNumber()) == '(' &&
                     end.getColumnNumber() > 0 &&
                     charAt(end.getLineNumber(), end.getColumnNumber() - 1) == ')';
    if (bracketed) {
        end = SourcePosition(end.getLineNumber(), end.getColumnNumber() - 1);
        start = skipSpaces(start.getLineNumber(), start.getColumnNumber() + 1);
    }
    std::vector<SourceInfo> elements;
    while (elements.size() < count) {
        if (!(start < end)) return {};
        bool last = elements.size() + 1 == count;
        SourcePosition stop = end;
        if (!last || bracketed) {
            // An element ends at a "," or, the last one, at the closing bracket.
            SourceInfo element = Detail::writtenUntilEnd(SourceInfo(sources, start), true);
            if (!element.isValid() || end < element.getEnd()) return {};
            stop = element.getEnd();
            char ending = charAt(stop.getLineNumber(), stop.getColumnNumber());
            if (last ? !(stop == end) : ending != ',') return {};
        }
        unsigned line = stop.getLineNumber();
        unsigned column = stop.getColumnNumber();
        unsigned lowest = line == start.getLineNumber() ? start.getColumnNumber() : 0;
        column = Detail::withoutTrailingComments(sources->getLine(line), lowest, column);
        elements.push_back(SourceInfo(sources, start, SourcePosition(line, column)));
        if (!last) start = skipSpaces(stop.getLineNumber(), stop.getColumnNumber() + 1);
    }
    return elements;
}

/// The range from `position` through the end of the first bracket group
/// after it on its line ("@name(K)" from the "@"); invalid when the group
/// does not close there. A bracket in a comment or a string closes nothing.
inline SourceInfo writtenThroughBrackets(const SourceInfo &position) {
    if (!position.isValid() || position.getSources() == nullptr) return SourceInfo();
    SourcePosition start = position.getStart();
    std::string_view line = position.getSources()->getLine(start.getLineNumber());
    int depth = 0;
    for (unsigned column = start.getColumnNumber(); column < line.size(); ++column) {
        char c = line[column];
        char next = column + 1 < line.size() ? line[column + 1] : '\0';
        if (c == '/' && next == '/') return SourceInfo();
        if (c == '/' && next == '*') {
            size_t closing = line.find("*/", column + 2);
            if (closing == std::string_view::npos) return SourceInfo();
            column = static_cast<unsigned>(closing) + 1;
        } else if (c == '"') {
            for (++column; column < line.size() && line[column] != '"'; ++column)
                if (line[column] == '\\') ++column;
            if (column >= line.size()) return SourceInfo();
        } else if (c == '(' || c == '[' || c == '{') {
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

/// The assignment as written (see `writtenStatement`) whose "=" is at
/// `equals`, the position an assignment statement has of its own: from the
/// start of its destination, found back on the line, up to its ";".
/// Invalid when `equals` is no single "=".
inline SourceInfo writtenAssignmentAround(const SourceInfo &equals) {
    if (!equals.isValid() || equals.getSources() == nullptr) return SourceInfo();
    SourcePosition at = equals.getStart();
    std::string_view line = equals.getSources()->getLine(at.getLineNumber());
    unsigned column = at.getColumnNumber();
    if (column >= line.size() || line[column] != '=' ||
        (column + 1 < line.size() && line[column + 1] == '=') ||
        (column > 0 && std::string_view("=!<>").find(line[column - 1]) != std::string_view::npos))
        return SourceInfo();
    // The destination is a name with members, indices and slices: it ends
    // at whatever comes before it outside brackets.
    int depth = 0;
    unsigned start = column;
    while (start > 0) {
        char c = line[start - 1];
        if (c == ']') {
            ++depth;
        } else if (c == '[') {
            if (--depth < 0) break;
        } else if (depth == 0 && (c == ';' || c == '{' || c == '}' || c == ')' || c == '(')) {
            break;
        }
        --start;
    }
    while (start < column && (line[start] == ' ' || line[start] == '\t')) ++start;
    if (start == column) return SourceInfo();
    return writtenStatement(SourceInfo(equals.getSources(), SourcePosition(at.getLineNumber(), start),
                                       SourcePosition(at.getLineNumber(), start)));
}

/// The range of what is written between the brackets that end `use` (the
/// size of `h_t[N]`, the index of `t[K]`) or, with `part` 0 or 1, before or
/// after the ":" there (the bounds of `x[K:0]`), without the spaces around.
/// Invalid when `use` does not end in brackets on one line, or a part is
/// asked for and they hold no single ":".
inline SourceInfo writtenInBrackets(const SourceInfo &use, int part = -1) {
    if (!use.isValid() || use.getSources() == nullptr) return SourceInfo();
    SourcePosition end = use.getEnd();
    std::string_view line = use.getSources()->getLine(end.getLineNumber());
    unsigned close = end.getColumnNumber();
    if (close == 0 || close > line.size() || line[close - 1] != ']') return SourceInfo();
    --close;
    unsigned first = use.getStart().getLineNumber() == end.getLineNumber()
                         ? use.getStart().getColumnNumber()
                         : 0;
    int depth = 0;
    unsigned open = close;
    unsigned colon = 0;
    unsigned colons = 0;
    while (open > first) {
        char c = line[--open];
        if (c == ']' || c == ')' || c == '}') {
            ++depth;
        } else if (c == '[' || c == '(' || c == '{') {
            if (depth == 0) break;
            --depth;
        } else if (c == ':' && depth == 0) {
            colon = open;
            ++colons;
        }
    }
    if (line[open] != '[' || depth != 0) return SourceInfo();
    unsigned from = open + 1, to = close;
    if (part >= 0) {
        if (colons != 1) return SourceInfo();
        if (part == 0)
            to = colon;
        else
            from = colon + 1;
    }
    while (from < to && (line[from] == ' ' || line[from] == '\t')) ++from;
    while (to > from && (line[to - 1] == ' ' || line[to - 1] == '\t')) --to;
    if (from == to) return SourceInfo();
    unsigned number = end.getLineNumber();
    return SourceInfo(use.getSources(), SourcePosition(number, from), SourcePosition(number, to));
}

/// The range of the operand before (`part` 0) or after (`part` 1) the
/// `separator` (the ".." of a range, the "&&&" of a mask) written at
/// `written` on one line, without the spaces around: an operand that names
/// a constant is written there, though its value stands at the declaration.
/// Invalid when `written` holds no single `separator` outside brackets on
/// one line.
inline SourceInfo writtenOperand(const SourceInfo &written, std::string_view separator,
                                 int part) {
    if (!written.isValid() || written.getSources() == nullptr || separator.empty())
        return SourceInfo();
    SourcePosition start = written.getStart();
    SourcePosition end = written.getEnd();
    unsigned number = start.getLineNumber();
    if (end.getLineNumber() != number) return SourceInfo();
    std::string_view line = written.getSources()->getLine(number);
    unsigned first = start.getColumnNumber(), last = end.getColumnNumber();
    if (last > line.size() || first >= last) return SourceInfo();
    int depth = 0;
    unsigned at = 0, found = 0;
    for (unsigned column = first; column < last; ++column) {
        char c = line[column];
        char next = column + 1 < last ? line[column + 1] : '\0';
        if (c == '/' && next == '/') return SourceInfo();
        if (c == '/' && next == '*') {
            // A separator in a comment is none.
            size_t closing = line.substr(0, last).find("*/", column + 2);
            if (closing == std::string_view::npos) return SourceInfo();
            column = static_cast<unsigned>(closing) + 1;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
        } else if (depth == 0 && column + separator.size() <= last &&
                   line.compare(column, separator.size(), separator) == 0) {
            at = column;
            ++found;
            column += separator.size() - 1;
        }
    }
    if (found != 1) return SourceInfo();
    unsigned from = part == 0 ? first : at + static_cast<unsigned>(separator.size());
    unsigned to = part == 0 ? at : last;
    // Without the spaces and comments around.
    from = Detail::withoutLeadingComments(line, from, to);
    to = Detail::withoutTrailingComments(line, from, to);
    if (from == to) return SourceInfo();
    return SourceInfo(written.getSources(), SourcePosition(number, from),
                      SourcePosition(number, to));
}

/// `written`, the place in `use` that held a value, when a named constant
/// gave the value: the value then stands at the constant's declaration
/// (`value`), outside `use`, and what is written there is a name. Invalid
/// otherwise.
inline SourceInfo writtenConstantName(const SourceInfo &value, const SourceInfo &use,
                                      const SourceInfo &written) {
    if (!value.isValid() || !use.isValid() || !written.isValid() ||
        value.getSources() != use.getSources())
        return SourceInfo();
    if (value.getEnd() > use.getStart() && value.getStart() < use.getEnd()) return SourceInfo();
    cstring text = writtenText(written);
    if (text.isNullOrEmpty()) return SourceInfo();
    // A name, maybe absolute or a member of a constant: K, .K, S.f.
    bool start = true;
    for (char c : text.string_view()) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        if (c == '.') {
            start = true;
        } else if (letter || (digit && !start)) {
            start = false;
        } else {
            return SourceInfo();
        }
    }
    return start ? SourceInfo() : written;
}

/// Reports `format`, which begins "%1%%2%" and ends with a placeholder
/// for a second position, about the constant `value`: at `value`, or at
/// `written` quoting it when that is valid (a named constant's name, see
/// `writtenConstantName`), with the constant's declaration after. The other
/// arguments are %3% on.
template <typename Node, typename... Args>
void errorAtConstant(int kind, const char *format, const Node *value, const SourceInfo &written,
                     const Args &...args) {
    // The value's own place is shown after the quote only when it is
    // elsewhere.
    if (written.isValid())
        ::P4::error(kind, format, written, writtenText(written), args...,
                    writtenWithin(value->srcInfo, written) ? SourceInfo() : value->srcInfo);
    else
        ::P4::error(kind, format, value, "", args..., SourceInfo());
}

/// Reports `format` with `report` (an error or a warning of a kind): at
/// `range`, quoting `text`, what the program wrote there; without such a
/// text, at `node` in the compiler's form. `format` begins "%1%%2%".
template <typename Report, typename Node, typename... Args>
void reportQuoting(Report report, const char *format, const Node *node, const SourceInfo &range,
                   cstring text, const Args &...args) {
    if (text.isNullOrEmpty())
        report(format, node, "", args...);
    else
        report(format, range, text, args...);
}

/// Reports `format`, which begins "%1%%2%", at `range`, quoting `text`, what
/// the program wrote there; without such a text, at `node` in the
/// compiler's form. The other arguments are %3% on.
template <typename Node, typename... Args>
void errorQuoting(int kind, const char *format, const Node *node, const SourceInfo &range,
                  cstring text, const Args &...args) {
    reportQuoting([kind](const char *f, const auto &...a) { ::P4::error(kind, f, a...); }, format,
                  node, range, text, args...);
}

/// `errorQuoting` for a warning.
template <typename Node, typename... Args>
void warningQuoting(int kind, const char *format, const Node *node, const SourceInfo &range,
                    cstring text, const Args &...args) {
    reportQuoting([kind](const char *f, const auto &...a) { ::P4::warning(kind, f, a...); },
                  format, node, range, text, args...);
}

/// `errorQuoting` at `node`, quoting the node as the program wrote it where
/// that fits a line: the compiler's form shows its own constants and
/// temporaries.
template <typename Node, typename... Args>
void errorAsWritten(int kind, const char *format, const Node *node, const Args &...args) {
    errorQuoting(kind, format, node, node->srcInfo, writtenText(node->srcInfo), args...);
}

/// `errorAsWritten` for a warning.
template <typename Node, typename... Args>
void warningAsWritten(int kind, const char *format, const Node *node, const Args &...args) {
    warningQuoting(kind, format, node, node->srcInfo, writtenText(node->srcInfo), args...);
}

/// Whether a diagnostic of `kind` at `position` was given already, and
/// records it: the reporter gives one about a node once per kind and place,
/// and a diagnostic placed by a range it quotes keeps that rule with this.
inline bool reportedAt(int kind, const SourceInfo &position) {
    return BaseCompileContext::get().errorReporter().alreadyReported(kind, position);
}

/// `errorAsWritten`, once per kind and position of `node`, as an error
/// naming the node is given: a later check of the node adds nothing.
template <typename Node, typename... Args>
void errorAsWrittenOnce(int kind, const char *format, const Node *node, const Args &...args) {
    cstring text = writtenText(node->srcInfo);
    if (!text.isNullOrEmpty() && reportedAt(kind, node->srcInfo)) return;
    errorQuoting(kind, format, node, node->srcInfo, text, args...);
}

/// `warningAsWritten`, once per kind and position of `node`, as a warning
/// naming the node is given: a copy of the node (in an inlined control or
/// function) adds nothing.
template <typename Node, typename... Args>
void warningAsWrittenOnce(int kind, const char *format, const Node *node, const Args &...args) {
    cstring text = writtenText(node->srcInfo);
    if (!text.isNullOrEmpty() && reportedAt(kind, node->srcInfo)) return;
    warningQuoting(kind, format, node, node->srcInfo, text, args...);
}

}  // namespace P4::Util

#endif  // LIB_WRITTEN_TEXT_H_
