#ifndef LIB_SOURCECODEBUILDER_H_
#define LIB_SOURCECODEBUILDER_H_

#include <string>

#include "absl/strings/cord.h"
#include "absl/strings/str_format.h"

namespace P4::Util {

/// Accumulates program text for the P4 source printer. It keeps the current
/// indentation and remembers whether the last character written was white
/// space, so that `space()` never has to look back into the text.
class SourceCodeBuilder {
    int indent = 0;
    int indentStep = 4;
    // A rope, so that the printer's many small appends never copy the text
    // written so far.
    absl::Cord text;
    bool lastIsSpace_ = false;
    bool skipSemicolon = false;

 public:
    SourceCodeBuilder() = default;

    void append(const char* s);
    void append(const std::string& s);
    void append(char c);
    template <typename... Args>
    void appendFormat(const absl::FormatSpec<Args...>& format, const Args&... args) {
        append(absl::StrFormat(format, args...));
    }

    void newline();
    void space();
    void emitIndent();
    void increaseIndent() { indent += indentStep; }
    void decreaseIndent();
    void blockStart();
    void blockEnd(bool nl);
    void endOfStatement(bool nl = false);
    void skipNextSemicolon() { skipSemicolon = true; }

    bool lastIsSpace() const { return lastIsSpace_; }
    bool empty() const { return text.empty(); }
    std::string toString() const { return std::string(text); }
};

}  // namespace P4::Util

#endif  // LIB_SOURCECODEBUILDER_H_
