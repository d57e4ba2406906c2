/*
 * An invalid header expression met on the walk is swapped for a path to a fresh variable, while
 * the variable's declaration and, for a header, a setInvalid call wait in two shared lists.
 * Children are visited before their parents, so when the walk leaves the enclosing state, action,
 * function or control, that node's postorder puts the waiting items in front of its body and
 * empties the lists. A control splits them between its locals and its body.
 */
#include "midend/eliminateInvalidHeaders.h"

#include "lib/error.h"
#include "lib/log.h"
#include "lib/written_text.h"

namespace P4 {

Visitor::profile_t DoEliminateInvalidHeaders::init_apply(const IR::Node *root) {
    auto profile = Transform::init_apply(root);
    // Names in the whole tree are gathered before the first one is made, so that a fresh name
    // based on "ih" does not clash with one in use.
    root->apply(nameGenerator);
    return profile;
}

const IR::PathExpression *DoEliminateInvalidHeaders::replace(const IR::Expression *value,
                                                             const IR::Type *type,
                                                             const char *misplaced) {
    if (findContext<IR::BlockStatement>() == nullptr && findContext<IR::P4Action>() == nullptr &&
        findContext<IR::ParserState>() == nullptr) {
        // An initializer of a control's or parser's own variable, a table
        // property: no statement can go before it. The value is quoted as
        // written: the node has no text of its own.
        Util::errorAsWritten(ErrorType::LEGACY_ERROR, misplaced, value);
        return nullptr;
    }
    cstring name = nameGenerator.newName("ih");
    auto *variable = new IR::Declaration_Variable(IR::ID(name), type->getP4Type());
    pendingVariables.push_back(variable);
    return new IR::PathExpression(value->srcInfo, new IR::Path(IR::ID(name)));
}

const IR::Node *DoEliminateInvalidHeaders::postorder(IR::InvalidHeader *expression) {
    const auto *replacement =
        replace(expression, expression->headerType, "%1%%2%: Cannot eliminate invalid header");
    // Null means the error is already reported: the expression stays as it was and nothing is
    // queued.
    if (replacement == nullptr) return expression;
    auto *method = new IR::Member(expression->srcInfo,
                                  new IR::PathExpression(expression->srcInfo, replacement->path),
                                  IR::ID(IR::Type_Header::setInvalid));
    auto *statement = new IR::MethodCallStatement(
        expression->srcInfo, new IR::MethodCallExpression(method, new IR::Vector<IR::Argument>()));
    pendingStatements.push_back(statement);
    LOG2("Replacing " << expression << " with " << pendingVariables.back() << " and "
                      << statement);
    return replacement;
}

// Only a declaration is queued here: no invalidating statement is made for a union.
const IR::Node *DoEliminateInvalidHeaders::postorder(IR::InvalidHeaderUnion *expression) {
    const auto *replacement = replace(expression, expression->headerUnionType,
                                       "%1%%2%: Cannot eliminate invalid header union");
    if (replacement == nullptr) return expression;
    LOG2("Replacing " << expression << " with " << pendingVariables.back());
    return replacement;
}

// Declarations come first because the setInvalid calls name them. Without withVariables they stay
// pending for the caller to place, while the statements are taken either way.
IR::IndexedVector<IR::StatOrDecl> DoEliminateInvalidHeaders::flushInto(
    const IR::IndexedVector<IR::StatOrDecl> &components, bool withVariables) {
    IR::IndexedVector<IR::StatOrDecl> result;
    if (withVariables)
        for (const auto *variable : pendingVariables) result.push_back(variable);
    result.insert(result.end(), pendingStatements.begin(), pendingStatements.end());
    result.insert(result.end(), components.begin(), components.end());
    if (withVariables) pendingVariables.clear();
    pendingStatements.clear();
    return result;
}

const IR::BlockStatement *DoEliminateInvalidHeaders::flushInto(const IR::BlockStatement *body,
                                                               bool withVariables) {
    // Nothing to put in front: the body stays the same node.
    if (pendingStatements.empty() && (!withVariables || pendingVariables.empty())) return body;
    return new IR::BlockStatement(body->srcInfo, body->annotations,
                                  flushInto(body->components, withVariables));
}

const IR::Node *DoEliminateInvalidHeaders::postorder(IR::ParserState *state) {
    // A value in the state's transition is covered too, since the components run before the next
    // state is selected.
    state->components = flushInto(state->components, true);
    return state;
}

const IR::Node *DoEliminateInvalidHeaders::postorder(IR::P4Action *action) {
    action->body = flushInto(action->body, true);
    return action;
}

// A function body is a scope of its own: what its expressions need is
// declared there, not in whatever body the walk closes next.
const IR::Node *DoEliminateInvalidHeaders::postorder(IR::Function *function) {
    function->body = flushInto(function->body, true);
    return function;
}

// Actions and functions among the locals have flushed their own items by now, so what is left
// comes from the control's body. If that body assigns an invalid header of type H to h and the
// name ih is free, H ih is declared ahead of the existing locals and the body becomes
// ih.setInvalid(); h = ih;. The variables are cleared here because flushInto leaves them alone
// when passed false, and the next body would otherwise declare them again.
const IR::Node *DoEliminateInvalidHeaders::postorder(IR::P4Control *control) {
    IR::IndexedVector<IR::Declaration> locals;
    for (const auto *variable : pendingVariables) locals.push_back(variable);
    locals.insert(locals.end(), control->controlLocals.begin(), control->controlLocals.end());
    control->controlLocals = locals;
    pendingVariables.clear();
    control->body = flushInto(control->body, false);
    return control;
}

EliminateInvalidHeaders::EliminateInvalidHeaders(TypeMap *typeMap, TypeChecking *typeChecking) {
    if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap);
    addPasses({typeChecking, new DoEliminateInvalidHeaders()});
    setName("EliminateInvalidHeaders");
}

}  // namespace P4
