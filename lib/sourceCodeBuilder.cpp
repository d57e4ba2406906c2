/*
 * Grows one rope of text; every write that adds to it also records whether the text now ends in
 * white space, and blockStart() and blockEnd() keep the indentation in step with the braces.
 */
#include "lib/sourceCodeBuilder.h"

#include <cctype>

#include "lib/exceptions.h"

namespace P4::Util {

namespace {
// The classic-locale test; the compiler never changes its locale.
bool isWhiteSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

void SourceCodeBuilder::append(const char* s) {
    if (s == nullptr) INTERNAL_BUG("Null argument to append");
    append(std::string(s));
}

void SourceCodeBuilder::append(const std::string& s) {
    // back() needs a character, and the flag must go on describing the text already written.
    if (s.empty()) return;
    text.Append(s);
    lastIsSpace_ = isWhiteSpace(s.back());
}

void SourceCodeBuilder::append(char c) {
    text.Append(absl::string_view(&c, 1));
    lastIsSpace_ = isWhiteSpace(c);
}

void SourceCodeBuilder::newline() {
    text.Append("\n");
    lastIsSpace_ = true;
}

void SourceCodeBuilder::space() {
    if (!lastIsSpace_) text.Append(" ");
    lastIsSpace_ = true;
}

void SourceCodeBuilder::emitIndent() {
    if (indent <= 0) return;
    text.Append(std::string(indent, ' '));
    lastIsSpace_ = true;
}

void SourceCodeBuilder::decreaseIndent() {
    indent -= indentStep;
    if (indent < 0) INTERNAL_BUG("Negative indent");
}

void SourceCodeBuilder::blockStart() {
    text.Append("{\n");
    lastIsSpace_ = true;
    increaseIndent();
}

void SourceCodeBuilder::blockEnd(bool nl) {
    // The indent drops first, so that the brace lines up with the line that opened the block.
    decreaseIndent();
    emitIndent();
    append("}");
    if (nl) newline();
}

void SourceCodeBuilder::endOfStatement(bool nl) {
    // A skip covers one statement: the flag is cleared below either way.
    if (!skipSemicolon) append(";");
    skipSemicolon = false;
    if (nl) newline();
}

}  // namespace P4::Util
