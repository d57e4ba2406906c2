#ifndef LIB_SOURCE_FILE_H_
#define LIB_SOURCE_FILE_H_

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/cstring.h"
#include "lib/dbprint.h"

namespace P4::Util {

class InputSources;
class SourceInfo;

/// A place in the preprocessed input: a 1-based line of the whole input text
/// (0 means no position) and a 0-based byte column.
class SourcePosition final {
    std::uint32_t lineNumber = 0;
    std::uint32_t columnNumber = 0;

 public:
    SourcePosition() = default;
    /// A line of 0 is a caller's fault; use the default constructor instead.
    SourcePosition(unsigned lineNumber, unsigned columnNumber);

    bool isValid() const { return lineNumber != 0; }
    unsigned getLineNumber() const { return lineNumber; }
    unsigned getColumnNumber() const { return columnNumber; }

    /// "line:column".
    cstring toString() const;

    bool operator==(const SourcePosition &o) const {
        return lineNumber == o.lineNumber && columnNumber == o.columnNumber;
    }
    bool operator!=(const SourcePosition &o) const { return !(*this == o); }
    bool operator<(const SourcePosition &o) const {
        if (lineNumber != o.lineNumber) return lineNumber < o.lineNumber;
        return columnNumber < o.columnNumber;
    }
    bool operator>(const SourcePosition &o) const { return o < *this; }
    bool operator<=(const SourcePosition &o) const { return !(o < *this); }
    bool operator>=(const SourcePosition &o) const { return !(*this < o); }
};

/// A line of the input mapped back through the preprocessor's line markers.
struct SourceFileLine {
    cstring fileName;
    std::uint32_t sourceLine = 0;

    SourceFileLine() = default;
    SourceFileLine(cstring fileName, unsigned sourceLine)
        : fileName(fileName), sourceLine(sourceLine) {}

    /// "file(line)"; a null file name prints as nothing.
    cstring toString() const;
};

/// A range of the input, passed and stored by value; it owns nothing.
///
/// Three forms: invalid (default), live (points into an InputSources) and
/// restored (file, line, column and brief fragment as read back from the IR
/// JSON form). Only the live form is valid and prints positions/fragments.
class SourceInfo final {
    /// The restored form's fields, kept apart: every node holds a SourceInfo
    /// and few ever have this form.
    struct Restored {
        cstring filename;
        int line;
        int column;
        cstring srcBrief;
    };
    /// The live form's input, or the restored form's fields with the low
    /// bit set (the collector takes that for a pointer into them); zero for
    /// neither.
    std::uintptr_t origin = 0;
    SourcePosition start;
    SourcePosition end;

    const Restored *restored() const {
        return (origin & 1) != 0 ? reinterpret_cast<const Restored *>(origin - 1) : nullptr;
    }

 public:
    SourceInfo() = default;
    SourceInfo(const InputSources *sources, SourcePosition start, SourcePosition end);
    SourceInfo(const InputSources *sources, SourcePosition point)
        : SourceInfo(sources, point, point) {}
    /// The restored form; not checked, since it only carries what was read.
    SourceInfo(cstring filename, int line, int column, cstring srcBrief);

    bool isValid() const { return start.isValid(); }
    /// Whether both are valid and span the same text.
    bool sameRange(const SourceInfo &other) const {
        return isValid() && other.isValid() && start == other.start && end == other.end;
    }
    SourcePosition getStart() const { return start; }
    SourcePosition getEnd() const { return end; }
    const InputSources *getSources() const {
        return (origin & 1) != 0 ? nullptr : reinterpret_cast<const InputSources *>(origin);
    }
    // The fields of the restored form.
    cstring getFilename() const { return restored() ? restored()->filename : cstring::empty; }
    int getLine() const { return restored() ? restored()->line : -1; }
    int getColumn() const { return restored() ? restored()->column : -1; }
    cstring getSrcBrief() const { return restored() ? restored()->srcBrief : cstring::empty; }

    /// "(start)-(end)".
    cstring toString() const;
    /// "file(line)" of the start; empty when not valid.
    cstring toPositionString() const;
    /// The mapped file name of the start; stores the mapped line and the
    /// column through the non-null pointers. Live form only.
    cstring toSourcePositionData(unsigned *outLine, unsigned *outColumn) const;
    // Live form only.
    SourceFileLine toPosition() const;
    SourceFileLine toPositionEnd() const;
    cstring getSourceFile() const;
    cstring getLineNum() const;

    /// The quoted line with a caret marker; empty when not valid.
    cstring toSourceFragment(int width = -1, bool useMarker = true) const;
    /// One line without marker, for the IR JSON form; empty when not valid.
    cstring toBriefSourceFragment() const;

    /// The smallest range covering both; an invalid side is ignored.
    SourceInfo operator+(const SourceInfo &rhs) const;
    SourceInfo &operator+=(const SourceInfo &rhs);

    /// By start only; invalid before valid. Equal starts are equivalent.
    bool operator<(const SourceInfo &rhs) const {
        if (!rhs.isValid()) return false;
        if (!isValid()) return true;
        return start < rhs.start;
    }
};

std::ostream &operator<<(std::ostream &out, const SourceInfo &info);

/// Everything that carries a source range: IR nodes, identifiers, comments.
class IHasSourceInfo {
 public:
    virtual SourceInfo getSourceInfo() const = 0;
    virtual cstring toString() const = 0;
    virtual ~IHasSourceInfo() = default;
};

/// A comment of the input, kept for tools that print the program back.
class Comment final : public IHasDbPrint, public IHasSourceInfo {
    SourceInfo srcInfo;
    bool singleLine;
    cstring body;

 public:
    Comment(SourceInfo srcInfo, bool singleLine, cstring body)
        : srcInfo(srcInfo), singleLine(singleLine), body(body) {}

    void dbprint(std::ostream &out) const override;
    ~Comment() override = default;
    cstring toString() const override;
    SourceInfo getSourceInfo() const override { return srcInfo; }

    bool isSingleLine() const { return singleLine; }
    cstring getBody() const { return body; }
};

/// The whole preprocessed input of one parse, kept for the entire run so that
/// any diagnostic can quote any line. Allocated once per parse and never
/// freed: every SourceInfo into it stays usable.
class InputSources final {
    bool sealed = false;
    /// Key K → (F, L): line K holds a marker; line K + 1 is line L of F.
    std::map<std::uint32_t, SourceFileLine> line_file_map;
    /// Line N is element N - 1, terminator included; the last one is the
    /// line being filled and has none.
    std::vector<std::string> contents;
    /// Per finished line, once asked: 1 when it holds a double quote, 0
    /// when not, -1 not yet known. Every node on a line asks, so a long
    /// line is scanned once rather than once per node.
    mutable std::vector<int8_t> quoted;
    std::vector<Comment *> comments;
    /// While the input is being read: the text read past the last appended
    /// character, through the end of its line.
    std::function<std::string()> lineRest;

    /// Whether line `index` (from 0) holds a double quote.
    bool lineHasQuote(std::size_t index) const;

 public:
    InputSources();
    InputSources(const InputSources &) = delete;
    InputSources &operator=(const InputSources &) = delete;

    /// Appends preprocessed text; LF and CR LF end lines, a lone CR does not.
    void appendText(const char *text);
    /// Text without line feeds, onto the line being filled.
    void appendToLastLine(std::string_view text);
    /// Ends the line being filled with `newline` and starts an empty one.
    void appendNewline(std::string_view newline);
    /// Records a line marker at the current line; the first one on a line
    /// wins.
    void mapLine(std::string_view file, unsigned originalSourceLine);
    void seal();
    /// A quoted line that is still being filled is completed from `rest`
    /// (until it is set to null), so that a diagnostic given while its line
    /// is being read shows the whole line. Positions are not affected.
    void setLineRest(std::function<std::string()> rest) { lineRest = std::move(rest); }

    /// Lines, not counting a last line that is still empty.
    unsigned lineCount() const;
    unsigned getCurrentLineNumber() const { return static_cast<unsigned>(contents.size()); }
    /// Just after the last appended character.
    SourcePosition getCurrentPosition() const;
    /// The stored text of a line, terminator included; empty for line 0 and
    /// for lines never stored.
    std::string_view getLine(unsigned lineNumber) const;
    SourceFileLine getSourceLine(unsigned line) const;
    /// The files the line markers name, each once, in the order first met.
    std::vector<cstring> mappedFiles() const;

    /// Empty for an invalid range or one outside the stored text.
    cstring getSourceFragment(const SourceInfo &position, int width, bool useMarker) const;
    cstring getSourceFragment(const SourcePosition &position, int width, bool useMarker) const;
    cstring getBriefSourceFragment(const SourceInfo &position) const;

    void addComment(SourceInfo srcInfo, bool singleLine, cstring body);
    const std::vector<Comment *> &getAllComments() const { return comments; }

    /// All lines, a rule, then the line map.
    cstring toDebugString() const;
};

/// Whether standard error is not a terminal; asked once and remembered.
bool is_cerr_redirected();

}  // namespace P4::Util

#endif  // LIB_SOURCE_FILE_H_
