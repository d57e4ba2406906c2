/*
 * Writes out what a P4 program may leave implicit: the final parser states, a missing transition,
 * the argument lists of actions named bare in tables, and a default action. The visits on the way
 * down gather facts: the program visit finds the NoAction declaration, and the table visit decides
 * whether that table needs it. The visits on the way up rewrite the nodes, and those for the
 * action list and the table properties read that decision. They therefore depend on the table
 * visit having run first.
 */
#include "frontends/p4/createBuiltins.h"

#include <vector>

#include "frontends/p4/coreLibrary.h"
#include "lib/enumerator.h"
#include "lib/error.h"

namespace P4 {

namespace {

/// `name()` with no arguments, standing where `path` stood.
const IR::MethodCallExpression* callOf(const IR::PathExpression* path) {
    return new IR::MethodCallExpression(path->srcInfo, path);
}

// The name inside the call carries the position of the list that receives it, while the call
// itself has none because the source holds no such text.
const IR::MethodCallExpression* noActionCall(Util::SourceInfo where) {
    cstring name = P4CoreLibrary::instance().noAction.name;
    auto* path = new IR::PathExpression(IR::ID(where, name, name));
    return new IR::MethodCallExpression(Util::SourceInfo(), path);
}

IR::ParserState* finalState(cstring name) {
    return new IR::ParserState(IR::ID(name, name), IR::Vector<IR::Annotation>(),
                               IR::IndexedVector<IR::StatOrDecl>(), nullptr);
}

}  // namespace

const IR::Node* CreateBuiltins::preorder(IR::P4Program* program) {
    cstring name = P4CoreLibrary::instance().noAction.name;
    std::vector<const IR::IDeclaration*> decls;
    for (const IR::IDeclaration* d : *program->getDeclsByName(name)) decls.push_back(d);
    if (decls.size() > 1)
        error(ErrorType::ERR_MODEL, "Multiple declarations of %1%: %2% %3%", name, decls[0],
              decls[1]);
    // After a report of duplicates the first declaration is still kept, so the later checks have
    // one to work on.
    if (!decls.empty()) noActionDecl = decls[0];
    return program;
}

const IR::Node* CreateBuiltins::preorder(IR::P4Table* table) {
    // Reset for each table, before its children are visited; otherwise the answer for the previous
    // table would leak into this one.
    tableNeedsNoAction = false;
    const IR::IDeclaration* decl = table->properties->properties.getDeclaration(
        IR::TableProperties::defaultActionPropertyName);
    const IR::Property* property = decl ? decl->to<IR::Property>() : nullptr;
    if (property == nullptr) {
        tableNeedsNoAction = true;
    } else if (const auto* value = property->value->to<IR::ExpressionValue>()) {
        if (value->expression == nullptr) tableNeedsNoAction = true;
    } else {
        error(ErrorType::ERR_INVALID, "%1%: must be an expression", property);
        tableNeedsNoAction = true;
    }
    return table;
}

const IR::Node* CreateBuiltins::postorder(IR::ParserState* state) {
    if (state->selectExpression != nullptr) return state;
    if (warning_enabled(ErrorType::WARN_PARSER_TRANSITION))
        warning(ErrorType::WARN_PARSER_TRANSITION, "%1%: implicit transition to `reject'", state);
    cstring reject = IR::ParserState::reject;
    // A state without a transition goes to reject, whether or not the warning is enabled: `state s
    // { }` becomes `state s { transition reject; }`.
    state->selectExpression = new IR::PathExpression(IR::ID(reject, reject));
    return state;
}

const IR::Node* CreateBuiltins::postorder(IR::P4Parser* parser) {
    // Added once the parser's own states have been visited. Both have a null select expression, so
    // adding them on the way down would expose them to the state visit, which would give accept a
    // transition to reject.
    parser->states.push_back(finalState(IR::ParserState::accept));
    parser->states.push_back(finalState(IR::ParserState::reject));
    return parser;
}

const IR::Node* CreateBuiltins::postorder(IR::ActionListElement* element) {
    // In `actions = { a; b(x); }` the bare `a` becomes `a()`, while `b(x)` is a call already and
    // stays as it is.
    if (const auto* path = element->expression->to<IR::PathExpression>())
        element->expression = callOf(path);
    return element;
}

const IR::Node* CreateBuiltins::postorder(IR::Entry* entry) {
    if (const auto* path = entry->action->to<IR::PathExpression>()) entry->action = callOf(path);
    return entry;
}

const IR::Node* CreateBuiltins::postorder(IR::ExpressionValue* value) {
    const auto* path = value->expression ? value->expression->to<IR::PathExpression>() : nullptr;
    if (path == nullptr) return value;
    // A bare path is also a legal value of other properties, such as a named constant for the
    // size, so only one under the default action becomes a call.
    const auto* property = findContext<IR::Property>();
    if (property != nullptr && property->name.name == IR::TableProperties::defaultActionPropertyName)
        value->expression = callOf(path);
    return value;
}

const IR::Node* CreateBuiltins::postorder(IR::Property* property) {
    if (property->name.name != IR::TableProperties::keyPropertyName) return property;
    if (const auto* key = property->value->to<IR::Key>()) {
        // Returning null removes the property, so a table with an empty key ends up like one that
        // declares no key. A value that is not a key is dropped too, after the error.
        if (key->keyElements.empty()) return nullptr;
        return property;
    }
    error(ErrorType::ERR_INVALID, "%1%: must be a key", property->value);
    return nullptr;
}

const IR::Node* CreateBuiltins::postorder(IR::ActionList* actions) {
    if (!tableNeedsNoAction) return actions;
    cstring name = P4CoreLibrary::instance().noAction.name;
    const IR::IDeclaration* listed = actions->actionList.getDeclaration(name);
    // A NoAction the table lists itself is kept with its own annotations, and no second one is
    // added.
    if (listed != nullptr && listed->is<IR::ActionListElement>()) return actions;
    checkGlobalAction();
    auto* annotations = new IR::Vector<IR::Annotation>();
    // The annotation limits the added action to use as the default, so listing it does not let
    // table entries select it.
    annotations->push_back(new IR::Annotation(Util::SourceInfo(),
                                              IR::ID(IR::Annotation::defaultOnlyAnnotation),
                                              IR::Vector<IR::Expression>(), false));
    actions->actionList.push_back(
        new IR::ActionListElement(Util::SourceInfo(), *annotations, noActionCall(actions->srcInfo)));
    return actions;
}

const IR::Node* CreateBuiltins::postorder(IR::TableProperties* properties) {
    if (!tableNeedsNoAction) return properties;
    // The action list, a child of these properties, has been handled by now. For example, `actions
    // = { a; }` without a default has become `a()` plus a default-only `NoAction()`, and here the
    // table gains the default action `NoAction()`. A table without an action list gains just the
    // default.
    checkGlobalAction();
    cstring name = IR::TableProperties::defaultActionPropertyName;
    auto* value = new IR::ExpressionValue(Util::SourceInfo(), noActionCall(properties->srcInfo));
    properties->properties.push_back(new IR::Property(Util::SourceInfo(), IR::ID(name, name),
                                                      IR::Vector<IR::Annotation>(), value, false));
    return properties;
}

// Called just before a NoAction call is added, so a program whose tables all set a default action
// need not declare it. The tests run from missing, to wrong kind, to parameters, to body, and at
// most one error is reported.
void CreateBuiltins::checkGlobalAction() {
    // Once in the life of the process: later tables and programs use the
    // declaration found the first time.
    static bool checked = false;
    if (checked) return;
    checked = true;
    cstring name = P4CoreLibrary::instance().noAction.name;
    if (noActionDecl == nullptr) {
        error(ErrorType::ERR_MODEL,
              "Declaration of the action %1% not found; did you include core.p4?", name);
        return;
    }
    const auto* action = noActionDecl->to<IR::P4Action>();
    if (action == nullptr) {
        error(ErrorType::ERR_MODEL, "%1%: expected to be an action; did you include core.p4?",
              noActionDecl);
    } else if (!action->parameters->parameters.empty()) {
        error(ErrorType::ERR_MODEL,
              "%1%: Expected an action with no parameters; did you include core.p4?",
              noActionDecl);
    } else if (!action->body->components.empty()) {
        error(ErrorType::ERR_MODEL, "%1%: Expected an action with no body; did you include core.p4?",
              noActionDecl);
    }
}

}  // namespace P4
