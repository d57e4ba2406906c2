/*
 * Drops the calls of sub-parsers that accept at once without doing anything. An inspector first
 * gathers such parsers into a set owned by the pass manager. A transform then deletes the `apply`
 * statements in parser states whose instance names a parser in that set, and the last pass removes
 * declarations that are left unused. The set holds node addresses, so the tree must not be
 * rewritten between the search and the removal.
 */
#include "frontends/p4/redundantParsers.h"

#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/log.h"

namespace P4 {

bool FindRedundantParsers::preorder(const IR::P4Parser* parser) {
    // Applying a parser gives its out parameters new values (an out header
    // comes back invalid), even if no state touches them.
    for (const auto* p : parser->getApplyParameters()->parameters)
        if (p->direction == IR::Direction::Out) return false;
    for (const auto* state : parser->states) {
        if (state->name.name != IR::ParserState::start) continue;
        const auto* next = state->selectExpression
                               ? state->selectExpression->to<IR::PathExpression>()
                               : nullptr;
        // A start state `{ transition accept; }` qualifies. A select does not, even if each of its
        // cases leads to accept, because it is not a plain path.
        if (state->components.empty() && next != nullptr &&
            next->path->name.name == IR::ParserState::accept) {
            LOG4("Found redundant parser " << parser->name.name);
            redundantParsers->insert(parser);
        }
    }
    return false;
}

const IR::Node* EliminateSubparserCalls::postorder(IR::MethodCallStatement* statement) {
    if (findContext<IR::ParserState>() == nullptr) return statement;
    // The statement may call anything, such as an extern or a header method, so each step below
    // that does not lead to a parser instance leaves it as it is.
    const auto* mi = MethodInstance::resolve(statement->methodCall, this, typeMap, true);
    const auto* apply = mi ? mi->to<ApplyMethod>() : nullptr;
    if (apply == nullptr || !apply->applyObject->is<IR::Type_Parser>()) return statement;
    const auto* instance = apply->object ? apply->object->to<IR::Declaration_Instance>() : nullptr;
    if (instance == nullptr) return statement;
    // After specialization the instance's type is a name of a parser.
    const auto* typeName = instance->type->to<IR::Type_Name>();
    if (typeName == nullptr) return statement;
    const auto* decl = getDeclaration(typeName->path, false);
    const auto* parser = decl ? decl->to<IR::P4Parser>() : nullptr;
    if (parser == nullptr || redundantParsers->count(parser) == 0) return statement;
    LOG4("Removing apply call to redundant parser " << typeName->path->name.name << ": "
                                                    << IR::dbp(statement));
    // A null result deletes the statement from its state.
    return nullptr;
}

RemoveRedundantParsers::RemoveRedundantParsers(TypeMap* typeMap,
                                               const RemoveUnusedPolicy& policy) {
    passes.push_back(new TypeChecking(nullptr, typeMap, true));
    passes.push_back(new FindRedundantParsers(&redundantParsers));
    passes.push_back(new EliminateSubparserCalls(&redundantParsers, typeMap));
    passes.push_back(new RemoveAllUnusedDeclarations(policy, false));
    setName("RemoveRedundantParsers");
}

}  // namespace P4
