/*
 * Rewrites each call made directly on a parser or control type into a call on a newly declared
 * instance of that type. The call visitor builds the instance and parks it in `pending`, and the
 * visitor of the enclosing parser or control, which runs after its children, moves it into the
 * locals. Instances made inside a control's action take a detour through `byAction`, so that they
 * can be placed apart from the rest. Both holders are emptied once used, so nothing carries over
 * to the next container.
 */
#include "frontends/p4/instantiateDirectCalls.h"

#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

Visitor::profile_t InstantiateDirectCalls::init_apply(const IR::Node* root) {
    auto result = Transform::init_apply(root);
    // The generator has to see the whole program before the first `newName` call, or a generated
    // name could clash with one already in use.
    root->apply(nameGen);
    return result;
}

const IR::Node* InstantiateDirectCalls::postorder(IR::MethodCallExpression* expression) {
    const auto* member = expression->method->to<IR::Member>();
    if (member == nullptr) return expression;
    const auto* typeExpression = member->expr->to<IR::TypeNameExpression>();
    if (typeExpression == nullptr) return expression;
    const IR::Type_Name* tname = nullptr;
    // For a specialized type such as `c<bit<8>>` the declaration is found through its base type
    // `c`; the instance below still gets the full type with its arguments.
    if (const auto* specialized = typeExpression->typeName->to<IR::Type_Specialized>())
        tname = specialized->baseType;
    else
        tname = typeExpression->typeName->to<IR::Type_Name>();
    INTERNAL_CHECK(tname != nullptr, "Null tname");
    const IR::IDeclaration* decl = getDeclaration(tname->path, true);
    // Calls on other types, such as a header's or an extern's, stay as they are.
    if (!decl->is<IR::P4Control>() && !decl->is<IR::P4Parser>()) return expression;
    // Only a parser or a control can hold the instance: a function, an
    // abstract method's body or an action outside a control has none.
    if (findContext<IR::Function>() != nullptr ||
        (findContext<IR::P4Control>() == nullptr && findContext<IR::P4Parser>() == nullptr)) {
        if (findContext<IR::P4Action>() != nullptr)
            error(ErrorType::ERR_TYPE_ERROR, "%1%: apply cannot be called from actions",
                  expression);
        else
            error(ErrorType::ERR_INVALID,
                  "%1%: a parser or control cannot be applied in a function or method",
                  expression);
        return expression;
    }

    // Every call gets an instance of its own: two `c.apply()` calls yield two distinct names based
    // on `c_inst`, both annotated with the name `c`.
    cstring name = nameGen.newName(tname->path->name.name.string() + "_inst");
    LOG3("Inserting instance " << name);
    IR::Vector<IR::Annotation> annotations;
    annotations.push_back(
        new IR::Annotation(IR::ID(IR::Annotation::nameAnnotation), tname->path->toString(), false));
    const auto* instance = new IR::Declaration_Instance(
        expression->srcInfo, IR::ID(name), annotations, typeExpression->typeName->clone()->to<IR::Type>(),
        new IR::Vector<IR::Argument>());
    pending.push_back(instance);
    // Messages quote the call as written, not the instance made for it.
    const auto* path = new IR::PathExpression(
        expression->srcInfo, IR::Type_Unknown::get(),
        new IR::Path(expression->srcInfo, IR::ID(expression->srcInfo, name,
                                                 typeExpression->typeName->toString())));
    // Only the callee changes; the call keeps its arguments. The new nodes have unknown types, so
    // types must be inferred again afterwards.
    expression->method = new IR::Member(expression->srcInfo, IR::Type_Unknown::get(), path,
                                        member->member);
    return expression;
}

const IR::Node* InstantiateDirectCalls::postorder(IR::P4Parser* parser) {
    for (const auto* d : pending) parser->parserLocals.push_back(d);
    pending.clear();
    return parser;
}

const IR::Node* InstantiateDirectCalls::postorder(IR::P4Action* action) {
    if (!pending.empty() && findContext<IR::P4Control>() != nullptr) {
        byAction[action->name.name] = pending;
        pending.clear();
    }
    return action;
}

// Instances go at the end of the locals, except those an action calls,
// which stand right before the action: a use must follow its declaration.
const IR::Node* InstantiateDirectCalls::postorder(IR::P4Control* control) {
    // For locals `a, t`, where action `a` applies `c` and the control's body applies `d`, the
    // result is `c_inst, a, t, d_inst`.
    if (!byAction.empty()) {
        IR::IndexedVector<IR::Declaration> locals;
        for (const auto* d : control->controlLocals) {
            if (d->is<IR::P4Action>()) {
                auto it = byAction.find(d->name.name);
                if (it != byAction.end())
                    for (const auto* instance : it->second) locals.push_back(instance);
            }
            locals.push_back(d);
        }
        control->controlLocals = locals;
        // Entries are keyed by bare action name, so a leftover would be matched by a same-named
        // action in the next control.
        byAction.clear();
    }
    for (const auto* d : pending) control->controlLocals.push_back(d);
    pending.clear();
    return control;
}

}  // namespace P4
