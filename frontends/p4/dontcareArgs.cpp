/*
 * Turns `_` arguments into references to newly named local variables. The call handler picks a
 * name and a type and queues a declaration in `pending`; since children are handled before their
 * parents, the nearest enclosing action, function, parser or control then empties the queue into
 * its own declarations. Calls inside a control's table share one local per parameter through
 * `tableLocals`. Resolving calls needs a filled type map, and the map is cleared at the end
 * because the new nodes are not in it.
 */
#include "frontends/p4/dontcareArgs.h"

#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/exceptions.h"

namespace P4 {

DontcareArgs::DontcareArgs(TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("DontcareArgs");
}

// The generator goes over the whole program before any call is visited, so that the names it makes
// later do not clash with existing ones.
Visitor::profile_t DontcareArgs::init_apply(const IR::Node* root) {
    auto result = Transform::init_apply(root);
    root->apply(nameGen);
    return result;
}

const IR::Node* DontcareArgs::postorder(IR::MethodCallExpression* expression) {
    auto* arguments = new IR::Vector<IR::Argument>();
    bool changed = false;
    const MethodInstance* mi = MethodInstance::resolve(expression, this, typeMap);
    for (const auto* parameter : mi->substitution.getParametersInArgumentOrder()) {
        const IR::Argument* argument = mi->substitution.lookup(parameter);
        if (!argument->expression->is<IR::DefaultExpression>()) {
            arguments->push_back(argument);
            continue;
        }
        // Reuse applies just when the call sits in a table inside a control. With `act(_)` in both
        // the actions list and the default action, the second visit finds the key, refers to the
        // same local and queues no second declaration.
        const auto* table = findContext<IR::P4Table>();
        const auto* control = findContext<IR::P4Control>();
        std::tuple<cstring, cstring, const IR::Parameter*> key;
        if (table != nullptr && control != nullptr) {
            key = {control->name.name, table->name.name, parameter};
            auto known = tableLocals.find(key);
            if (known != tableLocals.end()) {
                arguments->push_back(new IR::Argument(
                    argument->srcInfo, argument->name,
                    new IR::PathExpression(IR::Type_Unknown::get(),
                                           new IR::Path(IR::ID(known->second)))));
                changed = true;
                continue;
            }
        }
        cstring name = nameGen.newName("arg");
        if (table != nullptr && control != nullptr) tableLocals.emplace(key, name);
        const IR::Type* type = parameter->type;
        // A generic parameter takes the type inferred for this call.
        if (type->is<IR::Type_Var>() || type->is<IR::Type_Name>()) {
            const IR::Type* bound = typeMap->getType(parameter, false);
            if (bound != nullptr && !bound->is<IR::Type_Var>()) type = bound->getP4Type();
        }
        // On failure the call keeps its own argument vector, even if earlier arguments had already
        // been replaced in the new one.
        if (type == nullptr || type->is<IR::Type_Dontcare>() || type->is<IR::Type_Var>()) {
            error(ErrorType::ERR_TYPE_ERROR, "Could not infer type for %1%", argument);
            return expression;
        }
        pending.push_back(new IR::Declaration_Variable(IR::ID(name), type));
        // Keeping the argument's name lets a call with named arguments still match its parameters.
        arguments->push_back(new IR::Argument(
            argument->srcInfo, argument->name,
            new IR::PathExpression(IR::Type_Unknown::get(), new IR::Path(IR::ID(name)))));
        changed = true;
    }
    if (changed) expression->arguments = arguments;
    return expression;
}

const IR::BlockStatement* DontcareArgs::withPending(const IR::BlockStatement* body) {
    // An unchanged body stays the same node, so that a program without `_`
    // comes back as it went in and keeps its types.
    if (pending.empty()) return body;
    IR::IndexedVector<IR::StatOrDecl> components;
    // Declarations go first so that they precede the statements that use them.
    for (const auto* d : pending) components.push_back(d);
    for (const auto* c : body->components) components.push_back(c);
    // Without clearing, the next body handled would declare the same locals again.
    pending.clear();
    return new IR::BlockStatement(body->srcInfo, body->annotations, components);
}

// An action in a control is finished before the control, so the locals of its calls land here and
// not among the control's.
const IR::Node* DontcareArgs::postorder(IR::P4Action* action) {
    action->body = withPending(action->body);
    return action;
}

const IR::Node* DontcareArgs::postorder(IR::Function* function) {
    function->body = withPending(function->body);
    return function;
}

const IR::Node* DontcareArgs::postorder(IR::P4Parser* parser) {
    if (pending.empty()) return parser;
    // New locals come before the existing ones, because an initializer among those may hold the
    // call that uses them.
    IR::IndexedVector<IR::Declaration> locals;
    for (const auto* d : pending) locals.push_back(d);
    for (const auto* d : parser->parserLocals) locals.push_back(d);
    parser->parserLocals = locals;
    pending.clear();
    return parser;
}

// What is still queued here comes from calls outside the control's actions, such as those in its
// tables and apply body.
const IR::Node* DontcareArgs::postorder(IR::P4Control* control) {
    if (pending.empty()) return control;
    IR::IndexedVector<IR::Declaration> locals;
    for (const auto* d : pending) locals.push_back(d);
    for (const auto* d : control->controlLocals) locals.push_back(d);
    control->controlLocals = locals;
    pending.clear();
    return control;
}

RemoveDontcareArgs::RemoveDontcareArgs(TypeMap* typeMap) {
    setName("RemoveDontcareArgs");
    addPasses({new TypeChecking(nullptr, typeMap, false), new DontcareArgs(typeMap),
               new ClearTypeMap(typeMap)});
}

}  // namespace P4
