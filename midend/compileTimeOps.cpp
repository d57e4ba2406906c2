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

/// The place of `left OP NAME` written on the line where `left` ends, or an
/// invalid place when the line holds something else after `left`.
Util::SourceInfo withNamedRight(const Util::SourceInfo &left, std::string_view op) {
    const auto *sources = left.getSources();
    if (sources == nullptr) return {};
    Util::SourcePosition end = left.getEnd();
    std::string_view line = sources->getLine(end.getLineNumber());
    size_t at = end.getColumnNumber();
    auto skipSpaces = [&]() {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    };
    skipSpaces();
    if (at > line.size() || line.substr(at, op.size()) != op) return {};
    at += op.size();
    skipSpaces();
    size_t name = at;
    while (at < line.size() && (std::isalnum(static_cast<unsigned char>(line[at])) ||
                                line[at] == '_' || line[at] == '.'))
        ++at;
    if (at == name || std::isdigit(static_cast<unsigned char>(line[name]))) return {};
    return Util::SourceInfo(sources, left.getStart(),
                            Util::SourcePosition(end.getLineNumber(), static_cast<unsigned>(at)));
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
