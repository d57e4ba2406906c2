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
    bool seen[2] = {false, false};  // a case for false, for true
    for (const auto *selectCase : expression->selectCases) {
        if (selectCase->keyset->is<IR::DefaultExpression>()) return;
        if (const auto *value = selectCase->keyset->to<IR::BoolLiteral>())
            seen[value->value ? 1 : 0] = true;
    }
    // A select on one boolean with a case for each value (the form an `if`
    // in a state is given) always leaves through one of its cases.
    if (expression->select->components.size() == 1 && seen[0] && seen[1]) return;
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
