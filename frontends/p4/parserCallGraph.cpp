#include "frontends/p4/parserCallGraph.h"

namespace P4 {

bool ComputeParserCG::preorder(const IR::PathExpression *expression) {
    const auto *state = findContext<IR::ParserState>();
    if (state == nullptr) return false;
    const IR::IDeclaration *decl = getDeclaration(expression->path, false);
    if (decl == nullptr) return false;
    if (const auto *target = decl->to<IR::ParserState>()) transitions->calls(state, target);
    return false;
}

void ComputeParserCG::postorder(const IR::SelectExpression *expression) {
    for (const auto *selectCase : expression->selectCases)
        if (selectCase->keyset->is<IR::DefaultExpression>()) return;
    // No default case: a value that matches no case rejects the packet.
    const auto *state = findContext<IR::ParserState>();
    INTERNAL_CHECK_NULL(state);
    const auto *parser = findContext<IR::P4Parser>();
    INTERNAL_CHECK_NULL(parser);
    const IR::IDeclaration *rejectDecl = parser->getDeclByName(IR::ParserState::reject);
    const IR::ParserState *reject = rejectDecl ? rejectDecl->to<IR::ParserState>() : nullptr;
    INTERNAL_CHECK_NULL(reject);
    transitions->calls(state, reject);
}

}  // namespace P4
