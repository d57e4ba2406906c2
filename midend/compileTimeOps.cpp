#include "midend/compileTimeOps.h"

#include "lib/error.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

/// Whether `outer` covers the whole of `inner`.
bool covers(const Util::SourceInfo &outer, const Util::SourceInfo &inner) {
    return outer.getStart() <= inner.getStart() && inner.getEnd() <= outer.getEnd();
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
        left.getStart() <= right.getStart())
        at = left + right;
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
