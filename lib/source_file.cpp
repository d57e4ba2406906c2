/*
 * Stores input text as numbered lines and turns positions in it into file names, line numbers and
 * quoted fragments for messages. Text arrives through the append methods, which write to the last
 * line, while mapLine() records which original file and line the text that follows comes from;
 * seal() ends both kinds of change. A SourceInfo holds a range of lines and columns in the stored
 * text plus a pointer to its sources, and its queries go back to that InputSources to map a line
 * or cut out text.
 */
#include "lib/source_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/utf8.h"

namespace P4 {

void IHasDbPrint::print() const {
    dbprint(std::cout);
    std::cout << std::endl;
}

// Null prints as a marker instead of being dereferenced, so callers such as dbprint() below can
// pass a pointer unchecked.
std::ostream &operator<<(std::ostream &out, const IHasDbPrint *obj) {
    if (obj == nullptr)
        out << "<null>";
    else
        obj->dbprint(out);
    return out;
}

void dbprint(const IHasDbPrint *obj) {
    std::cout << obj << std::endl;
}

}  // namespace P4

namespace P4::Util {

namespace {

/// The width quoted lines are cut to: COLUMNS read as strtol reads it, 100
/// when unset. A width of 10 or less means no cutting.
int terminalColumns() {
    const char *text = std::getenv("COLUMNS");
    if (text == nullptr) return 100;
    return static_cast<int>(static_cast<std::int32_t>(std::strtoll(text, nullptr, 10)));
}

}  // namespace

SourcePosition::SourcePosition(unsigned lineNumber, unsigned columnNumber)
    : lineNumber(lineNumber), columnNumber(columnNumber) {
    INTERNAL_CHECK(lineNumber != 0, "Line numbering should start at one");
}

cstring SourcePosition::toString() const {
    return cstring(std::to_string(lineNumber) + ":" + std::to_string(columnNumber));
}

cstring SourceFileLine::toString() const {
    return cstring(fileName.string() + "(" + std::to_string(sourceLine) + ")");
}

SourceInfo::SourceInfo(const InputSources *sources, SourcePosition start, SourcePosition end)
    : origin(reinterpret_cast<std::uintptr_t>(sources)), start(start), end(end) {
    INTERNAL_CHECK(sources != nullptr, "Invalid InputSources in SourceInfo");
    if (!start.isValid() || !end.isValid())
        INTERNAL_BUG("Invalid source position in SourceInfo %1%-%2% for %3%", start.toString(),
                     end.toString(), sources->toDebugString());
    INTERNAL_CHECK(start <= end, "SourceInfo position start %1% after end %2%", start.toString(),
                   end.toString());
}

// The object is aligned, so adding 1 sets a low bit that a plain InputSources pointer leaves
// clear. The tag tells the two kinds of origin apart and must come off before the pointer is used.
SourceInfo::SourceInfo(cstring filename, int line, int column, cstring srcBrief)
    : origin(reinterpret_cast<std::uintptr_t>(new Restored{filename, line, column, srcBrief}) + 1) {}

cstring SourceInfo::toString() const {
    return cstring("(" + start.toString() + ")-(" + end.toString() + ")");
}

std::ostream &operator<<(std::ostream &out, const SourceInfo &info) {
    return out << info.toString();
}

cstring SourceInfo::toPositionString() const {
    if (!isValid()) return cstring::empty;
    return getSources()->getSourceLine(start.getLineNumber()).toString();
}

// Only the line is mapped to the original file; the column is passed on as stored. Either out
// pointer may be null.
cstring SourceInfo::toSourcePositionData(unsigned *outLine, unsigned *outColumn) const {
    INTERNAL_CHECK_NULL(getSources());
    SourceFileLine mapped = getSources()->getSourceLine(start.getLineNumber());
    if (outLine != nullptr) *outLine = mapped.sourceLine;
    if (outColumn != nullptr) *outColumn = start.getColumnNumber();
    return mapped.fileName;
}

SourceFileLine SourceInfo::toPosition() const {
    INTERNAL_CHECK_NULL(getSources());
    return getSources()->getSourceLine(start.getLineNumber());
}

SourceFileLine SourceInfo::toPositionEnd() const {
    INTERNAL_CHECK_NULL(getSources());
    return getSources()->getSourceLine(end.getLineNumber());
}

cstring SourceInfo::getSourceFile() const { return toPosition().fileName; }

cstring SourceInfo::getLineNum() const {
    return cstring(std::to_string(toPosition().sourceLine));
}

cstring SourceInfo::toSourceFragment(int width, bool useMarker) const {
    if (!isValid()) return cstring::empty;
    return getSources()->getSourceFragment(*this, width, useMarker);
}

cstring SourceInfo::toBriefSourceFragment() const {
    if (!isValid()) return cstring::empty;
    return getSources()->getBriefSourceFragment(*this);
}

// Gives the range covering both operands, where an invalid one adds nothing: 2:4-2:9 plus 2:7-3:1
// is 2:4-3:1. The result takes its sources from the left operand, so both are expected to belong
// to the same InputSources.
SourceInfo SourceInfo::operator+(const SourceInfo &rhs) const {
    if (!isValid()) return rhs;
    if (!rhs.isValid()) return *this;
    return SourceInfo(getSources(), start < rhs.start ? start : rhs.start,
                      end > rhs.end ? end : rhs.end);
}

SourceInfo &SourceInfo::operator+=(const SourceInfo &rhs) {
    if (!isValid()) {
        *this = rhs;
    } else if (rhs.isValid()) {
        if (rhs.start < start) start = rhs.start;
        if (rhs.end > end) end = rhs.end;
    }
    return *this;
}

void Comment::dbprint(std::ostream &out) const { out << toString(); }

cstring Comment::toString() const {
    std::string text = singleLine ? "//" : "/*";
    text += body.isNull() ? "<null>" : body.string();
    if (!singleLine) text += "*/";
    return cstring(text);
}

InputSources::InputSources() {
    // Runs before the first line exists, so its key is 0 and every line has a mapping at or before
    // it for getSourceLine() to find.
    mapLine("", 1);
    contents.emplace_back();
}

void InputSources::appendText(const char *text) {
    INTERNAL_CHECK(text != nullptr, "Null text being appended");
    const char *run = text;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '\n') {
            appendToLastLine(std::string_view(run, p - run));
            appendNewline("\n");
            run = p + 1;
        } else if (*p == '\r' && p[1] == '\n') {
            appendToLastLine(std::string_view(run, p - run));
            appendNewline("\r\n");
            ++p;
            run = p + 1;
        }
    }
    if (*run != '\0') appendToLastLine(run);
}

void InputSources::appendToLastLine(std::string_view text) {
    INTERNAL_CHECK(!sealed, "Appending to sealed InputSources");
    INTERNAL_CHECK(text.find('\n') == std::string_view::npos, "Text contains newlines");
    contents.back().append(text);
}

// The terminator stays with the line it ends and a new empty line opens, so contents is never
// empty and its size is the number of the line being filled.
void InputSources::appendNewline(std::string_view newline) {
    INTERNAL_CHECK(!sealed, "Appending to sealed InputSources");
    contents.back().append(newline);
    contents.emplace_back();
}

// The key is the line being filled, but originalSourceLine is the number of the line after it, as
// with a #line directive.
void InputSources::mapLine(std::string_view file, unsigned originalSourceLine) {
    INTERNAL_CHECK(!sealed, "Changing mapping to sealed InputSources");
    auto key = static_cast<std::uint32_t>(contents.size());
    line_file_map.emplace(key, SourceFileLine(cstring(file), originalSourceLine));
}

// From here on appends and new mappings fail their checks. The last line can no longer grow, so
// lineHasQuote() may cache its answer too.
void InputSources::seal() {
    LOG4(toDebugString());
    INTERNAL_CHECK(!sealed, "InputSources already sealed");
    sealed = true;
}

// Text ending in a line feed leaves an empty open line, which is not counted: "a\n" is one line,
// "a\nb" two.
unsigned InputSources::lineCount() const {
    auto count = static_cast<unsigned>(contents.size());
    if (contents.back().empty()) --count;
    return count;
}

SourcePosition InputSources::getCurrentPosition() const {
    return SourcePosition(static_cast<unsigned>(contents.size()),
                          static_cast<unsigned>(contents.back().size()));
}

// The view includes the line's terminator and points into the stored string, so appending to that
// line can invalidate it.
std::string_view InputSources::getLine(unsigned lineNumber) const {
    if (lineNumber == 0 || lineNumber > contents.size()) return {};
    return contents[lineNumber - 1];
}

SourceFileLine InputSources::getSourceLine(unsigned line) const {
    auto it = line_file_map.upper_bound(line);
    if (it == line_file_map.begin()) INTERNAL_BUG("No source information for line %1%", line);
    if (it != line_file_map.end())
        LOG3(line << " mapped to " << it->first << "," << it->second.toString());
    --it;
    LOG3(line << " corrected to " << it->first << "," << it->second.toString());
    std::uint32_t x = it->second.sourceLine + (line - it->first);
    return SourceFileLine(it->second.fileName, x == 0 ? 0 : x - 1);
}

std::vector<cstring> InputSources::mappedFiles() const {
    std::vector<cstring> files;
    for (const auto &[line, mapped] : line_file_map)
        if (std::find(files.begin(), files.end(), mapped.fileName) == files.end())
            files.push_back(mapped.fileName);
    return files;
}

cstring InputSources::getSourceFragment(const SourcePosition &position, int width,
                                        bool useMarker) const {
    return getSourceFragment(SourceInfo(this, position, position), width, useMarker);
}

// Quotes the first line of the range, cut to width where needed, and with useMarker puts carets
// under the range on a second line. Columns are byte offsets from 0, the end exclusive. Without
// the marker the second line is empty but still there.
cstring InputSources::getSourceFragment(const SourceInfo &position, int width,
                                        bool useMarker) const {
    SourcePosition startPos = position.getStart();
    if (!startPos.isValid()) return cstring::empty;
    // A range over several lines shows its first line with one caret.
    if (position.getEnd().getLineNumber() > startPos.getLineNumber())
        return getSourceFragment(SourceInfo(this, startPos), width, useMarker);
    // A range into text that was never stored has nothing to quote.
    if (startPos.getLineNumber() > contents.size()) return cstring::empty;

    std::string completed;
    const std::string *stored = &contents[startPos.getLineNumber() - 1];
    // The last line may be quoted before all of it has been appended; lineRest() supplies the
    // remainder for display and leaves the stored line as it is.
    if (lineRest && startPos.getLineNumber() == contents.size()) {
        completed = *stored + lineRest();
        stored = &completed;
    }
    // The line is shown without its terminator: a carriage return before
    // the line feed would move the terminal's cursor back over the text.
    std::string_view text = *stored;
    bool terminated = !text.empty() && text.back() == '\n';
    if (terminated) text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const std::string line(text);
    std::uint32_t s = startPos.getColumnNumber();
    std::uint32_t e = position.getEnd().getColumnNumber();
    if (width == -1 && useMarker) width = terminalColumns();

    std::string shown;
    // A line with its line feed wider than the width is cut.
    if (width > 10 && line.size() + (terminated ? 1 : 0) > static_cast<std::size_t>(width)) {
        // Keep a window of `width` bytes around the range, dots where cut.
        int textLength = static_cast<int>(line.size());
        int is = static_cast<int>(s), ie = static_cast<int>(e);
        // The window starts at byte c, chosen to centre the range. For width 40, a line of 100
        // bytes and columns 50 to 54, c = 52 - 20 + 3 = 35: 34 bytes are kept between two runs of
        // dots, 40 in all, and the range moves to columns 18 to 22 of the shown text.
        int c = (is + ie) / 2 - width / 2 + 3;
        // Centring a long range would lose its start, so the window begins there instead: at width
        // 40, columns 50 to 150 give 83, lowered to 50.
        if (is < c) c = is;
        // A cut inside a UTF-8 character moves to its edge, inward, so that
        // no half character is shown.
        int cutShort = 0;
        auto cutAt = [&](int end) {
            int edge = static_cast<int>(utf8CharacterStart(line, end));
            cutShort = end - edge;
            return edge;
        };
        // Leading dots would take as much room as the bytes they hide, so the line is shown from
        // its beginning and the columns need no shift.
        if (c <= 3) {
            shown = line.substr(0, cutAt(width - 3)) + "...";
        } else {
            // Near the end of the line the window slides back to fill the width.
            if (c > textLength - width + 3) c = textLength - width + 3;
            int edge = static_cast<int>(utf8CharacterStart(line, c));
            if (edge < c) {
                int next = edge + static_cast<int>(utf8Length(std::string_view(line).substr(edge)));
                // The window begins after the split character unless that would cut off the start
                // of the range; then the character is kept whole.
                c = next <= is ? next : edge;
            }
            if (textLength - c + 2 < width)
                shown = "..." + line.substr(c, textLength - c);
            else
                shown = "..." + line.substr(c, cutAt(c + width - 6) - c) + "...";
            s = static_cast<std::uint32_t>(is + 3 - c);
            e = static_cast<std::uint32_t>(ie + 3 - c);
        }
        auto limit = static_cast<std::uint32_t>(width - cutShort);
        if (e > limit) e = limit;
    } else {
        shown = line;
    }

    std::string result = shown + "\n";
    if (useMarker) {
        // One mark per character: a well-formed UTF-8 character takes one
        // column, any other byte one of its own.
        auto step = [&shown](std::uint32_t i) {
            return std::max<std::uint32_t>(
                1, static_cast<std::uint32_t>(utf8Length(std::string_view(shown).substr(i))));
        };
        std::uint32_t marked = std::min<std::uint32_t>(s, shown.size());
        // A byte order mark (U+FEFF) is shown with no width.
        auto zeroWidth = [&shown](std::uint32_t i) {
            return shown.compare(i, 3, "\xEF\xBB\xBF") == 0;
        };
        // Tabs are copied, so that the carets line up however wide the terminal draws them.
        for (std::uint32_t i = 0; i < marked; i += step(i))
            if (!zeroWidth(i)) result += (shown[i] == ' ' || shown[i] == '\t') ? shown[i] : ' ';
        // There is at least one caret. An empty range at column 3 of "abc" has marked 3, stop 4
        // and within 3: no character is counted, and the one place past the end gives the caret.
        std::uint32_t stop = std::max(marked + 1, e);
        std::uint32_t within = std::min<std::uint32_t>(stop, shown.size());
        std::uint32_t carets = 0;
        for (std::uint32_t i = marked; i < within; i += step(i)) ++carets;
        result.append(carets + (stop - within), '^');
    }
    result += "\n";
    return cstring(result);
}

// Remembers for each line whether it holds a double quote: -1 not looked at yet, 0 no, 1 yes. Text
// is added to the last line alone, so the answer for an earlier line stays true.
bool InputSources::lineHasQuote(std::size_t index) const {
    const std::string &line = contents[index];
    // The line being filled may still grow.
    if (!sealed && index + 1 >= contents.size()) return line.find('"') != std::string::npos;
    if (quoted.size() <= index) quoted.resize(contents.size(), -1);
    if (quoted[index] < 0) quoted[index] = line.find('"') != std::string::npos ? 1 : 0;
    return quoted[index] == 1;
}

// Returns the text of the range with no caret line. On "a = b;\n", columns 4 to 5 give "b", and a
// range from column 4 into the next line gives "b; ...".
cstring InputSources::getBriefSourceFragment(const SourceInfo &position) const {
    SourcePosition startPos = position.getStart();
    if (!startPos.isValid()) return cstring::empty;
    if (startPos.getLineNumber() > contents.size()) return cstring::empty;
    const std::string &line = contents[startPos.getLineNumber() - 1];
    std::uint32_t s = startPos.getColumnNumber();

    std::uint32_t stop;
    const char *suffix = "";
    if (position.getEnd().getLineNumber() > startPos.getLineNumber()) {
        // A line feed can only end a stored line; a carriage return before
        // it is part of that line end, not of the text shown.
        bool hasNewline = !line.empty() && line.back() == '\n';
        stop = static_cast<std::uint32_t>(line.size()) - (hasNewline ? 1 : 0);
        if (hasNewline && stop > 0 && line[stop - 1] == '\r') --stop;
        suffix = " ...";
    } else {
        stop = position.getEnd().getColumnNumber();
    }

    if (lineHasQuote(startPos.getLineNumber() - 1)) {
        // The JSON form needs the quotes escaped; then the whole line is
        // shown, without its terminator.
        std::string escaped;
        for (char ch : line) {
            if (ch == '"') escaped += '\\';
            escaped += ch;
        }
        escaped.pop_back();
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
            escaped.pop_back();
        return cstring(escaped);
    }
    // A column past the end of the line points at nothing.
    if (s > line.size()) return cstring::empty;
    std::size_t length = std::min<std::size_t>(stop - s, line.size() - s);
    return cstring(line.substr(s, length) + suffix);
}

void InputSources::addComment(SourceInfo srcInfo, bool singleLine, cstring body) {
    if (!singleLine) {
        // Drop the closing "*/"; the printer puts it back.
        std::string_view text = body.string_view();
        // The size test keeps the unsigned subtraction from wrapping when the body is shorter than
        // two bytes.
        body = cstring(text.substr(0, text.size() >= 2 ? text.size() - 2 : 0));
    }
    comments.push_back(new Comment(srcInfo, singleLine, body));
}

cstring InputSources::toDebugString() const {
    std::ostringstream out;
    for (const auto &line : contents) out << line;
    out << "---------------\n";
    for (const auto &[key, fileLine] : line_file_map) out << key << ": " << fileLine.toString() << "\n";
    return cstring(out.str());
}

// ttyname() gives null when stderr is not a terminal. The first answer is kept for the rest of the
// run, so a later redirection goes unnoticed.
bool is_cerr_redirected() {
    static bool known = false;
    static bool redirected = false;
    if (!known) {
        redirected = ttyname(fileno(stderr)) == nullptr;
        known = true;
    }
    return redirected;
}

}  // namespace P4::Util
