#include "frontends/p4/parserCallGraph.h"

#include <algorithm>
#include <utility>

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

ParserStateQueue::ParserStateQueue(ParserCallGraph &transitions, const IR::ParserState *start) {
    if (start == nullptr) return;
    std::vector<std::pair<const IR::ParserState *, size_t>> stack{{start, 0}};
    rank.emplace(start, 0);
    while (!stack.empty()) {
        const IR::ParserState *state = stack.back().first;
        const auto *successors = transitions.calleesOf(state);
        size_t next = stack.back().second++;
        if (successors != nullptr && next < successors->size()) {
            const IR::ParserState *successor = successors->at(next);
            if (rank.emplace(successor, 0).second) stack.emplace_back(successor, 0);
            continue;
        }
        order.push_back(state);
        stack.pop_back();
    }
    std::reverse(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); i++) rank[order[i]] = i;
}

}  // namespace P4
