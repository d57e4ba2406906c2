#include "midend/compileTimeOps.h"

#include <cctype>
#include <string_view>

#include "lib/error.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

/// Whether `outer` covers the whole of `inner`.
bool covers(const Util::SourceInfo &outer, const Util::SourceInfo &inner) {
    return outer.getStart() <= inner.getStart() && inner.getEnd() <= outer.getEnd();
}

/// The place of `left OP NAME` as written after `left` (within a few lines,
/// over spaces and comments), or an invalid place when something else
/// follows `left`. Brackets around `left` or the name are part of it, and so
/// are the arguments of a call `NAME(...)`, whose value replaced the call.
Util::SourceInfo withNamedRight(const Util::SourceInfo &left, std::string_view op) {
    const auto *sources = left.getSources();
    if (sources == nullptr) return {};
    constexpr unsigned maxLines = 6;
    unsigned lineNumber = left.getEnd().getLineNumber();
    const unsigned lastLine = lineNumber + maxLines - 1;
    std::string_view line = sources->getLine(lineNumber);
    size_t at = left.getEnd().getColumnNumber();
    if (at > line.size()) return {};
    using Util::Detail::blank;
    // To the next character that is no space or comment; false at the end
    // of the lines looked at, or in an unclosed comment.
    auto skip = [&]() {
        while (true) {
            while (at < line.size() && blank(line[at])) ++at;
            if (at < line.size() && line.substr(at, 2) == "/*") {
                size_t closing = line.find("*/", at + 2);
                if (closing == std::string_view::npos) return false;
                at = closing + 2;
                continue;
            }
            if (at < line.size() && line.substr(at, 2) != "//") return true;
            if (lineNumber == lastLine) return false;
            line = sources->getLine(++lineNumber);
            at = 0;
        }
    };
    auto take = [&](char c) {
        if (!skip() || line[at] != c) return false;
        ++at;
        return true;
    };
    size_t closes = 0;
    while (take(')')) ++closes;
    if (!skip() || line.substr(at, op.size()) != op) return {};
    at += op.size();
    size_t opens = 0;
    while (take('(')) ++opens;
    if (!skip()) return {};
    size_t name = at;
    while (at < line.size() && (std::isalnum(static_cast<unsigned char>(line[at])) ||
                                line[at] == '_' || line[at] == '.'))
        ++at;
    if (at == name || std::isdigit(static_cast<unsigned char>(line[name]))) return {};
    unsigned endLine = lineNumber;
    size_t endColumn = at;
    if (take('(')) {
        // A call: to its closing bracket.
        for (size_t depth = 1; depth > 0; ++at) {
            if (!skip()) return {};
            if (line[at] == '(') ++depth;
            else if (line[at] == ')') --depth;
        }
        endLine = lineNumber;
        endColumn = at;
    }
    for (; opens > 0; --opens) {
        if (!take(')')) return {};
        endLine = lineNumber;
        endColumn = at;
    }
    // The brackets closed after `left` open before it, on its first line.
    Util::SourcePosition start = left.getStart();
    std::string_view first = sources->getLine(start.getLineNumber());
    size_t from = start.getColumnNumber();
    if (from > first.size()) return {};
    for (; closes > 0; --closes) {
        while (from > 0 && blank(first[from - 1])) --from;
        // A cast the compiler dropped, `(T)`, stands between the bracket and
        // the operand.
        while (from > 0 && first[from - 1] == ')') {
            size_t depth = 0;
            do {
                --from;
                if (first[from] == ')') ++depth;
                else if (first[from] == '(') --depth;
            } while (from > 0 && depth > 0);
            if (depth > 0) return {};
            while (from > 0 && blank(first[from - 1])) --from;
        }
        if (from == 0 || first[from - 1] != '(') return {};
        --from;
    }
    return Util::SourceInfo(
        sources, Util::SourcePosition(start.getLineNumber(), static_cast<unsigned>(from)),
        Util::SourcePosition(endLine, static_cast<unsigned>(endColumn)));
}

}  // namespace

Visitor::profile_t CompileTimeOperations::init_apply(const IR::Node *root) {
    reported.clear();
    return CodeInspector::init_apply(root);
}

void CompileTimeOperations::reportNotConstant(const IR::Operation_Binary *expression) {
    // Copy propagation copies an operation to each read of the variable that
    // held it, placed at that read; the operands stay those written. Such a
    // copy is reported where the operation was written, once. An inlined
    // operation keeps its own place, whose text holds the operator, while its
    // operands become the caller's arguments.
    Util::SourceInfo at = expression->srcInfo;
    const auto &left = expression->left->srcInfo;
    const auto &right = expression->right->srcInfo;
    cstring own = at.isValid() ? Util::writtenText(at) : cstring();
    bool written = !own.isNullOrEmpty() && own.find(expression->getStringOp().c_str()) != nullptr;
    if (!written && left.isValid() && right.isValid() && (!at.isValid() || !covers(at, right)) &&
        left.getStart() <= right.getStart()) {
        at = left + right;
    } else if (!written && left.isValid() && right.isValid() &&
               right.getStart() < left.getStart()) {
        // A named constant's value keeps the place of its declaration: the
        // operation is the left operand, the operator and the name after it.
        Util::SourceInfo named = withNamedRight(left, expression->getStringOp().c_str());
        if (named.isValid()) at = named;
    }
    if (!at.isValid()) {
        error(ErrorType::ERR_INVALID, "%1%: could not evaluate expression at compilation time",
              expression);
        return;
    }
    if (!reported.emplace(at.getStart(), at.getEnd()).second) return;
    cstring text = Util::writtenText(at);
    if (text.isNullOrEmpty()) {
        error(ErrorType::ERR_INVALID, "%1%%2%: could not evaluate expression at compilation time",
              at, expression);
        return;
    }
    error(ErrorType::ERR_INVALID, "%1%%2%: could not evaluate expression at compilation time", at,
          text);
}

void CompileTimeOperations::postorder(const IR::Div *expression) { reportNotConstant(expression); }

void CompileTimeOperations::postorder(const IR::Mod *expression) { reportNotConstant(expression); }

}  // namespace P4
