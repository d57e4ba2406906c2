#include "midend/compileTimeOps.h"

#include "lib/error.h"

namespace P4 {

namespace {

void reportNotConstant(const IR::Operation_Binary *expression) {
    error(ErrorType::ERR_INVALID, "%1%: could not evaluate expression at compilation time",
          expression);
}

}  // namespace

void CompileTimeOperations::postorder(const IR::Div *expression) { reportNotConstant(expression); }

void CompileTimeOperations::postorder(const IR::Mod *expression) { reportNotConstant(expression); }

}  // namespace P4
