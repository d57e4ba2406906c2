#include "backends/veska/pna_nic/checkUnsupported.h"

#include "lib/error.h"

namespace P4::VESKA {

namespace {

// The loop is not looked into: one error per outermost loop.
bool reportLoop(const IR::Statement *loop) {
    error(ErrorType::ERR_UNSUPPORTED, "%sVESKA does not support loops", loop->srcInfo);
    return false;
}

}  // namespace

bool CheckUnsupported::preorder(const IR::ForStatement *statement) { return reportLoop(statement); }

bool CheckUnsupported::preorder(const IR::ForInStatement *statement) {
    return reportLoop(statement);
}

}  // namespace P4::VESKA
