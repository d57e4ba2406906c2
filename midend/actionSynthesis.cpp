/*
 * Turns the loose statements of a control into actions, and calls of actions into tables. The
 * first transform gathers neighbouring assignments, exits and movable method calls into actions
 * without parameters, leaving a call where they stood. The second replaces an action call by the
 * apply of a new keyless table whose constant default is that call, or, in a deparser, by the
 * action's body. Both collect new declarations while walking a control and append them to its
 * locals in postorder, so the lists start empty for each control. The second needs reference and
 * type maps that know the actions made by the first.
 */
#include "midend/actionSynthesis.h"

#include <cctype>

#include "frontends/p4/coreLibrary.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/substituteParameters.h"
#include "frontends/p4/tableApply.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/written_text.h"
#include "midend/hiddenAnnotation.h"

namespace P4 {

std::string actionNameBase(const Util::SourceInfo& position) {
    if (!position.isValid()) return "act";
    const auto line = position.toPosition();
    std::string file(line.fileName.string());
    if (file.empty() || line.sourceLine == 0) return "act";
    size_t slash = file.rfind('/');
    if (slash != std::string::npos) file = file.substr(slash + 1);
    // Skips to the first letter, since an identifier can't begin with a digit. The loop below then
    // starts on a letter and adds at least one character, which base.back() relies on.
    size_t at = 0;
    while (at < file.size() && !std::isalpha(static_cast<unsigned char>(file[at]))) ++at;
    if (at == file.size()) return "act";
    std::string base;
    for (; at < file.size() && file[at] != '.'; ++at) {
        unsigned char c = file[at];
        if (std::isalnum(c) || c == '_') base += static_cast<char>(c);
    }
    // A digit before the line number would run into it.
    if (std::isdigit(static_cast<unsigned char>(base.back()))) base += 'l';
    return base + std::to_string(line.sourceLine);
}

DoSynthesizeActions::DoSynthesizeActions(ReferenceMap* refMap, TypeMap* typeMap,
                                         ActionSynthesisPolicy* policy)
    : refMap(refMap), typeMap(typeMap), policy(policy) {
    INTERNAL_CHECK_NULL(refMap);
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoSynthesizeActions");
}

// Action calls and applies stay in the control's body; other method calls, such as those of
// externs, are to be moved.
bool DoSynthesizeActions::mustMove(const IR::MethodCallStatement* statement) {
    const auto* instance = MethodInstance::resolve(statement, refMap, typeMap);
    // An extern call matching no single method is neither of the two.
    return instance == nullptr || (!instance->is<ActionCall>() && !instance->isApply());
}

const IR::Node* DoSynthesizeActions::preorder(IR::P4Control* control) {
    // These belong to one control; leftovers would be declared in the next one. refused is not
    // cleared here, so a variable already reported stays reported.
    actions.clear();
    blockVariables.clear();
    changes = false;
    if (policy != nullptr && !policy->convert(getContext(), control)) prune();
    return control;
}

const IR::Node* DoSynthesizeActions::postorder(IR::P4Control* control) {
    // Appended after the existing locals, because P4 wants a name declared before its use and the
    // moved statements may use any of those locals.
    for (const auto* action : actions) control->controlLocals.push_back(action);
    return control;
}

// Rebuilds the block, collecting a run of movable statements in group and flushing it as one
// action when something else comes. Without a policy, `a = 1; b = 2; t.apply(); c = 3;` becomes
// three statements: a call of an action holding the first two, the apply, and a call of an action
// holding the last.
const IR::Node* DoSynthesizeActions::preorder(IR::BlockStatement* block) {
    auto* result = new IR::BlockStatement(block->annotations);
    auto* group = new IR::BlockStatement();
    auto flush = [&]() {
        if (group->components.empty()) return;
        result->components.push_back(createAction(group));
        group = new IR::BlockStatement();
    };
    for (const auto* component : block->components) {
        if (const auto* variable = component->to<IR::Declaration_Variable>())
            blockVariables.insert(variable);
        bool movable = component->is<IR::BaseAssignmentStatement>() ||
                       component->is<IR::ExitStatement>();
        if (const auto* call = component->to<IR::MethodCallStatement>()) movable = mustMove(call);
        if (movable) {
            // The policy is asked only when a group is open, so a statement it refuses to combine
            // closes that group and starts the next.
            if (policy != nullptr && !group->components.empty() &&
                !policy->can_combine(getContext(), group, component))
                flush();
            group->components.push_back(component);
            // The group's position grows with its statements; createAction takes the action's name
            // and position from it.
            group->srcInfo += component->srcInfo;
            continue;
        }
        // Nested statements are rewritten here, before the open group is flushed. The group's call
        // still lands ahead of them in result, so execution order holds; only the order in which
        // the actions are created differs. A method call that gets here has already been found to
        // stay.
        if (!component->is<IR::MethodCallStatement>()) visit(component);
        flush();
        result->components.push_back(component);
        result->srcInfo += component->srcInfo;
    }
    flush();
    // The components have been handled above. Without this the traversal would go down into the
    // returned block and treat them a second time.
    prune();
    // changes covers the control so far, not just this block, so a block with nothing to move may
    // come back as an equal copy once an earlier action has been made.
    return changes ? result : block;
}

namespace {

/// Whether the statement being visited stands in a loop's init or update
/// list, where it must stay.
bool inLoopHeader(const Visitor_Context* parent) {
    // The loop's body is a child of the same node under another name, so the child's name is what
    // tells a header statement from a body that is a single statement.
    if (parent == nullptr || !parent->node->is<IR::ForStatement>() || parent->child_name == nullptr)
        return false;
    std::string child(parent->child_name);
    return child == "init" || child == "updates";
}

}  // namespace

// Blocks deal with their own statements, so this is reached for one standing alone, such as an if
// branch without braces. It becomes an action of a single statement.
const IR::Node* DoSynthesizeActions::preorder(IR::BaseAssignmentStatement* statement) {
    if (inLoopHeader(getContext())) return statement;
    return createAction(statement);
}

const IR::Node* DoSynthesizeActions::preorder(IR::MethodCallStatement* statement) {
    if (inLoopHeader(getContext()) || !mustMove(statement)) return statement;
    return createAction(statement);
}

const IR::Node* DoSynthesizeActions::preorder(IR::ExitStatement* statement) {
    return createAction(statement);
}

void DoSynthesizeActions::refuseBlockVariables(const IR::Statement* statement) {
    if (blockVariables.empty()) return;
    forAllMatching<IR::PathExpression>(statement, [&](const IR::PathExpression* path) {
        // With false, a path without a known declaration gives null instead of an error. Null is
        // not in blockVariables, so such a path is passed over. The insert into refused then
        // limits the report to one per variable, however many statements use it.
        const auto* declaration = refMap->getDeclaration(path->path, false);
        if (blockVariables.count(declaration) == 0 || !refused.insert(declaration).second) return;
        // At the declaration; for one the compiler made (the result of an
        // inlined function), at the use or else at the statement using it.
        Util::SourceInfo position = declaration->getNode()->srcInfo;
        if (!position.isValid()) position = path->srcInfo;
        if (!position.isValid()) position = statement->srcInfo;
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%%2%: a variable declared in a block of a control's body is moved to the "
              "control's own declarations, where the actions made of its statements reach it, "
              "only by MoveDeclarations, which cannot be excluded here",
              position, declaration->getName().name);
    });
}

void DoSynthesizeActions::refuseStoredHits(const IR::Statement* statement) {
    forAllMatching<IR::BaseAssignmentStatement>(
        statement, [&](const IR::BaseAssignmentStatement* assignment) {
            // The forms TableHit makes a condition of: `x = t.apply().hit`,
            // negated or not, also `&=`, `|=` and `^=`.
            bool plain = assignment->is<IR::AssignmentStatement>() ||
                         assignment->is<IR::BAndAssign>() || assignment->is<IR::BOrAssign>() ||
                         assignment->is<IR::BXorAssign>();
            const IR::Expression* test = assignment->right;
            // With the negation peeled off, `x = t.apply().hit` and `x = !t.apply().hit` are
            // tested alike, and the message shows the bare hit.
            if (const auto* negation = test->to<IR::LNot>()) test = negation->expr;
            if (!plain || TableApplySolver::isHit(test, refMap, typeMap) == nullptr) return;
            Util::errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                                 "%1%%2%: a table's hit is stored in a variable only once "
                                 "TableHit has made the assignment a condition on it, which "
                                 "cannot be excluded here",
                                 test);
        });
}

// Wraps a statement or a gathered group in a new action, queues it in actions and returns the call
// to put in its place. The two checks only report errors; the action is built regardless.
const IR::Statement* DoSynthesizeActions::createAction(const IR::Statement* statement) {
    // Left in a block (MoveDeclarations excluded), a variable is out of the
    // reach of an action declared in the control; an action applies no
    // table (TableHit excluded).
    refuseBlockVariables(statement);
    refuseStoredHits(statement);
    changes = true;
    const cstring name = refMap->newName(actionNameBase(statement->srcInfo));
    // A group from the block visitor already is a block and serves as the body directly; a lone
    // statement is wrapped in one.
    const IR::BlockStatement* body = statement->to<IR::BlockStatement>();
    if (body == nullptr) {
        IR::IndexedVector<IR::StatOrDecl> components;
        components.push_back(statement);
        body = new IR::BlockStatement(statement->srcInfo, components);
    }
    LOG3("Adding new action " << name << body);
    // No parameters are needed: the action is declared inside the same control, so its body
    // reaches the control's parameters and locals by name.
    actions.push_back(new IR::P4Action(statement->srcInfo, IR::ID(name), hiddenAnnotations(),
                                       new IR::ParameterList(), body));
    // The call and its action are new nodes that refMap and typeMap know nothing of. Both maps
    // must be computed again before a pass resolves this call, as DoMoveActionsToTables does.
    const auto* call = new IR::MethodCallExpression(
        statement->srcInfo, IR::Type_Unknown::get(), new IR::PathExpression(IR::ID(name)),
        new IR::Vector<IR::Type>(), new IR::Vector<IR::Argument>());
    return new IR::MethodCallStatement(statement->srcInfo, call);
}

DoMoveActionsToTables::DoMoveActionsToTables(ReferenceMap* refMap, TypeMap* typeMap)
    : refMap(refMap), typeMap(typeMap) {
    INTERNAL_CHECK_NULL(refMap);
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoMoveActionsToTables");
}

// Collects the table names of the whole program before any control is visited, so that a new
// table's name can avoid those in other controls too. Clearing first keeps a second run from
// seeing names of the previous one.
Visitor::profile_t DoMoveActionsToTables::init_apply(const IR::Node* root) {
    auto result = StatementTransform::init_apply(root);
    programTables.names.clear();
    root->apply(programTables);
    return result;
}

const IR::Node* DoMoveActionsToTables::preorder(IR::P4Control* control) {
    tables.clear();
    inDeparser = false;
    for (const auto* parameter : control->getApplyParameters()->parameters) {
        const auto* type = typeMap->getType(parameter, true);
        // A control counts as a deparser once one of its apply parameters has the packet_out
        // extern type; the || keeps an earlier match when later parameters differ.
        if (const auto* external = type->to<IR::Type_Extern>())
            inDeparser = inDeparser || external->name == P4CoreLibrary::instance().packetOut.name;
    }
    return control;
}

// A deparser applies no table: the action's body stands in place of the
// call, each parameter replaced by its argument. An argument is copied to
// every read of its parameter, so only a constant one keeps its meaning.
const IR::Node* DoMoveActionsToTables::inlineCall(const IR::MethodCallStatement* statement,
                                                  const IR::P4Action* action) {
    const auto* call = statement->methodCall;
    // Take the body `h.f = 1; h.g = x;` called with h.f for x: the copy would read h.f after it
    // was overwritten and store 1. The first such argument is reported and the call left as it
    // was.
    for (const auto* argument : *call->arguments) {
        if (typeMap->isCompileTimeConstant(argument->expression)) continue;
        error(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
              "%1%: a call of action %2% with an argument computed at run time is not "
              "supported within a deparser on this target",
              call, action->name);
        return statement;
    }
    ParameterSubstitution substitution;
    substitution.populate(action->parameters, call->arguments);
    // Actions have no type parameters, so there is nothing to substitute for types.
    TypeVariableSubstitution noTypes;
    SubstituteParameters copy(refMap, &substitution, &noTypes);
    // The substitution works on a copy, leaving the declared action untouched, so several calls of
    // it can be inlined with different arguments.
    const auto* body = action->body->apply(copy)->checkedTo<IR::BlockStatement>();
    LOG3("Inlined " << call << " in a deparser: " << body);
    // The body remains a block of its own, which keeps its local declarations apart from those
    // around the call.
    return new IR::BlockStatement(statement->srcInfo, body->annotations, body->components);
}

// Runs on every method call statement but rewrites only direct calls of actions. Outside a
// deparser each such call gets its own table, even when the same action is called twice.
const IR::Node* DoMoveActionsToTables::postorder(IR::MethodCallStatement* statement) {
    const auto* call = statement->methodCall;
    // An action is called by its name; a method through a member.
    if (!call->method->is<IR::PathExpression>()) return statement;
    const auto* instance = MethodInstance::resolve(call, refMap, typeMap);
    const auto* actionCall = instance != nullptr ? instance->to<ActionCall>() : nullptr;
    if (actionCall == nullptr) return statement;
    const IR::P4Action* action = actionCall->action;
    if (inDeparser) return inlineCall(statement, action);

    // The leading parameters with a direction are bound in the action
    // list. The constant default action repeats them before the rest: the
    // type rules bind a default action's arguments from the first
    // parameter and want the list's bindings repeated there.
    const auto& parameters = action->parameters->parameters;
    // The loop below indexes the arguments by parameter position, so the counts must agree.
    if (parameters.size() != call->arguments->size())
        INTERNAL_BUG("%1%: mismatched arguments", call);
    auto* directional = new IR::Vector<IR::Argument>();
    bool inDirectional = true;
    // Stops at the first parameter without a direction. For `a(inout x, in y, bit<8> z)` called as
    // `a(h.x, 5, 7)`, the action list gets `a(h.x, 5)` and the default action `a(h.x, 5, 7)`.
    for (size_t i = 0; i < parameters.size() && inDirectional; ++i) {
        inDirectional = parameters[i]->direction != IR::Direction::None;
        if (inDirectional) directional->push_back(call->arguments->at(i));
    }
    auto* all = new IR::Vector<IR::Argument>(*call->arguments);
    const auto* method = call->method->to<IR::PathExpression>();
    if (method == nullptr) INTERNAL_BUG("%1%: Expected a PathExpression", call->method);

    const auto* listCall = new IR::MethodCallExpression(
        call->srcInfo, new IR::PathExpression(IR::ID(call->srcInfo, action->name.name)),
        new IR::Vector<IR::Type>(), directional);
    IR::IndexedVector<IR::ActionListElement> elements;
    elements.push_back(new IR::ActionListElement(statement->srcInfo, listCall));
    const auto* defaultCall =
        new IR::MethodCallExpression(call->srcInfo, call->method, call->typeArguments, all);
    IR::IndexedVector<IR::Property> properties;
    properties.push_back(new IR::Property(IR::ID(IR::TableProperties::actionsPropertyName),
                                          new IR::ActionList(elements), false));
    // The last argument marks the property constant, so the control plane can't replace the
    // action. As the table has no key, its apply misses and runs this default, which is what the
    // original call did.
    properties.push_back(new IR::Property(IR::ID(IR::TableProperties::defaultActionPropertyName),
                                          new IR::ExpressionValue(defaultCall), true));

    // An action `drop` gives a name based on `tbl_drop`; a second call of it must get a different
    // one, as both tables are declared in the same control.
    const cstring name =
        refMap->newNameNotIn("tbl_" + action->name.name.string(), programTables.names);
    const auto* table = new IR::P4Table(statement->srcInfo, IR::ID(name), hiddenAnnotations(),
                                        new IR::TableProperties(properties));
    tables.push_back(table);
    const auto* apply = new IR::MethodCallExpression(
        statement->srcInfo,
        new IR::Member(new IR::PathExpression(IR::ID(name)), applyMethodName()),
        new IR::Vector<IR::Type>(), new IR::Vector<IR::Argument>());
    return new IR::MethodCallStatement(statement->srcInfo, apply);
}

const IR::Node* DoMoveActionsToTables::postorder(IR::P4Control* control) {
    // Placed after the existing locals, and so after the actions that the tables name. For a
    // deparser the list is empty, since its calls were inlined.
    for (const auto* table : tables) control->controlLocals.push_back(table);
    return control;
}

}  // namespace P4
