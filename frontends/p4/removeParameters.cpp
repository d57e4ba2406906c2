/*
 * Turns action parameters whose values the program itself supplies into variables of the enclosing
 * control or program. An inspector first fills a shared `ActionBindings` with the one call that
 * binds each action, taken from action lists and direct calls, and with the other action calls
 * found in tables. The transform then reads it: it puts copy-in assignments at the start of the
 * action's body and copy-back ones before its exits and at its end, and strips the matching
 * arguments from the calls. Both look nodes up by address, so nothing may rewrite the tree between
 * them.
 */
#include "frontends/p4/removeParameters.h"

#include "frontends/p4/commonInlining.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/moveDeclarations.h"
#include "frontends/p4/sideEffects.h"
#include "lib/error.h"
#include "lib/log.h"

namespace P4 {

// An action may have one binding call only, because its parameters become variables set from that
// call's arguments inside the body. A second caller with other arguments could not be served, so
// it is an internal error. `allParams` marks a direct call, which supplies the directionless
// parameters too.
void ActionBindings::recordCall(const IR::P4Action* action, const IR::MethodCallExpression* call,
                                bool allParams) {
    INTERNAL_CHECK(action != nullptr, "Null action");
    if (invocationOf.count(action)) INTERNAL_BUG("%1%: action called twice", action);
    invocationOf.emplace(action, call);
    if (allParams) removeAll.insert(action);
    bindingCalls.insert(call);
}

// Needs the action's binding to be recorded already, since the number of arguments to drop is the
// number the action list gave. With `a(x)` in the list and `a(x, 5)` here, one argument is dropped
// and `a(5)` remains.
void ActionBindings::recordDefaultCall(const IR::P4Action* action,
                                       const IR::MethodCallExpression* call) {
    const auto* invocation = getInvocation(action);
    // An action that no use binds (one named only in a property the table
    // does not run) keeps its parameters, and the call its arguments.
    if (invocation == nullptr) return;
    toDrop.emplace(call, invocation->arguments->size());
    calleeOf.emplace(call, action);
}

const IR::MethodCallExpression* ActionBindings::getInvocation(const IR::P4Action* action) const {
    auto it = invocationOf.find(action);
    return it == invocationOf.end() ? nullptr : it->second;
}

// Zero stands for a call that was not recorded as well as for one whose action list entry has no
// arguments; the caller leaves both unchanged.
unsigned ActionBindings::argumentsToDrop(const IR::MethodCallExpression* call) const {
    auto it = toDrop.find(call);
    return it == toDrop.end() ? 0 : it->second;
}

FindActionParameters::FindActionParameters(TypeMap* typeMap, ActionBindings* invocations)
    : typeMap(typeMap), invocations(invocations) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    INTERNAL_CHECK(invocations != nullptr, "Null invocations");
    setName("FindActionParameters");
}

// Sorts action calls by where they stand. A call in an action list is left to the method for the
// list element; another call inside a table is held back in `tableCalls` until the whole table has
// been seen; a call outside tables is a direct one and binds each parameter of its action.
void FindActionParameters::postorder(const IR::MethodCallExpression* call) {
    auto* mi = MethodInstance::resolve(call, this, typeMap);
    const auto* ac = mi == nullptr ? nullptr : mi->to<ActionCall>();
    if (ac == nullptr) return;
    if (findContext<IR::P4Table>() != nullptr) {
        if (findContext<IR::ActionListElement>() != nullptr) return;
        tableCalls.emplace_back(ac->action, call);
        return;
    }
    // The side-effect ordering applies a table named in an argument before
    // the call; left there (that pass excluded), it would be applied inside
    // the action, which no table may be.
    bool refused = false;
    for (const auto* argument : *call->arguments) {
        for (const auto* applied : tableApplications(argument->expression, this, typeMap)) {
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: a table applied in an argument of an action called directly is applied "
                  "before the call only by SideEffectOrdering, which cannot be excluded here",
                  applied);
            refused = true;
        }
    }
    // A refused call is not recorded, so its action keeps its parameters and the call its
    // arguments.
    if (refused) return;
    invocations->recordCall(ac->action, call, true);
}

// The list entry binds the parameters that have a direction and leaves the directionless ones in
// place, hence the `false`.
void FindActionParameters::postorder(const IR::ActionListElement* element) {
    const auto* decl = getDeclaration(element->getPath(), true);
    const auto* action = decl->to<IR::P4Action>();
    if (action == nullptr) INTERNAL_BUG("%1%: not an action", element);
    const auto* call = element->expression->to<IR::MethodCallExpression>();
    if (call == nullptr) INTERNAL_BUG("%1%: expected a method call", element->expression);
    invocations->recordCall(action, call, false);
}

// Runs after the table's children, so the bindings from its action list exist by now, even if the
// property holding the held-back call comes before the list. Clearing keeps these calls from being
// recorded again for the next table.
void FindActionParameters::postorder(const IR::P4Table*) {
    for (const auto& [action, call] : tableCalls) invocations->recordDefaultCall(action, call);
    tableCalls.clear();
}

namespace {

/// Puts the copy-out statements before every exit of an action body, and
/// before the copies an inlined control makes there: the action ends first.
class InsertBeforeExits : public Transform {
    const IR::IndexedVector<IR::StatOrDecl>* toInsert;

    const IR::Node* before(const IR::Statement* statement) {
        IR::IndexedVector<IR::StatOrDecl> components(*toInsert);
        components.push_back(statement);
        return new IR::BlockStatement(statement->srcInfo, components);
    }

 public:
    explicit InsertBeforeExits(const IR::IndexedVector<IR::StatOrDecl>* toInsert)
        : toInsert(toInsert) {
        setName("InsertBeforeExits");
    }
    const IR::Node* preorder(IR::BlockStatement* block) override {
        if (!Detail::isControlCopyBack(block)) return block;
        // The block is placed whole behind the copies. Without the prune, an exit inside it would
        // get the copies a second time.
        prune();
        return before(getOriginal<IR::BlockStatement>());
    }
    const IR::Node* postorder(IR::ExitStatement* statement) override { return before(statement); }
    const IR::Node* postorder(IR::ReturnStatement* statement) override {
        return before(statement);
    }
};

/// Drops every argument of a call (-1), or those of the leading `dropCount`
/// parameters of `action`: the leading arguments, or, in a call with named
/// arguments (which may come in any order), those that name such a one.
class RemoveMethodCallArguments : public Transform {
    int dropCount;
    const IR::P4Action* action;

    // For parameters `x, y, z` and a count of 2, a positional call loses the arguments at 0 and 1,
    // while `a(z = 5, y = q, x = p)` loses `y` and `x` and keeps `z`.
    bool dropped(size_t index, const IR::Argument* argument) const {
        if (argument->name.name.isNullOrEmpty() || action == nullptr)
            return index < static_cast<size_t>(dropCount);
        const auto& params = action->parameters->parameters;
        for (size_t i = 0; i < params.size() && i < static_cast<size_t>(dropCount); i++)
            if (params.at(i)->name.name == argument->name.name) return true;
        return false;
    }

 public:
    explicit RemoveMethodCallArguments(int dropCount = -1, const IR::P4Action* action = nullptr)
        : dropCount(dropCount), action(action) {
        setName("RemoveMethodCallArguments");
    }
    const IR::Node* postorder(IR::MethodCallExpression* call) override {
        auto* args = new IR::Vector<IR::Argument>();
        // With -1 the loop is skipped and the new list stays empty. This also keeps a negative
        // count from `dropped`, where the cast to `size_t` would turn it into a huge number.
        if (dropCount >= 0)
            for (size_t i = 0; i < call->arguments->size(); i++)
                if (!dropped(i, call->arguments->at(i))) args->push_back(call->arguments->at(i));
        // A call that loses nothing stays the same node, and so does the
        // program around it.
        if (args->size() == call->arguments->size()) return call;
        call->arguments = args;
        return call;
    }
};

}  // namespace

DoRemoveActionParameters::DoRemoveActionParameters(ActionBindings* invocations, TypeMap* typeMap)
    : invocations(invocations), typeMap(typeMap) {
    INTERNAL_CHECK(invocations != nullptr, "Null invocations");
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("DoRemoveActionParameters");
}

// The name generator walks the whole tree before the transform starts, so that the index variables
// made later get names not used in it.
Visitor::profile_t DoRemoveActionParameters::init_apply(const IR::Node* node) {
    auto rv = Transform::init_apply(node);
    node->apply(nameGen);
    return rv;
}

// Rewrites an lvalue so that it names the same storage throughout the action. For `s[i].f` and
// base `p` it declares a variable named after `p_index`, adds an assignment of `i` to it and
// returns `s[p_index].f`. The recursion goes into the inner expression first, so in `s[i].t[j]`
// the value of `i` is saved before that of `j`. An lvalue with nothing to save comes back as the
// same node, and both lists stay as they were.
const IR::Expression* DoRemoveActionParameters::locateOnce(
    const IR::Expression* lvalue, cstring base, IR::IndexedVector<IR::Declaration>& declarations,
    IR::IndexedVector<IR::StatOrDecl>& assignments) {
    // A run-time index (the body, or an earlier copy back, may change what
    // it reads) taken into a variable at the action's start.
    auto fixed = [&](const IR::Expression* index) -> const IR::Expression* {
        // A constant index cannot change while the action runs, so it needs no variable.
        if (index->is<IR::Constant>()) return index;
        const auto* type = typeMap->getType(index, true);
        if (!type->is<IR::Type_Bits>()) return index;
        IR::ID name(index->srcInfo, nameGen.newName(base.string() + "_index"));
        declarations.push_back(new IR::Declaration_Variable(index->srcInfo, name, type));
        assignments.push_back(
            new IR::AssignmentStatement(index->srcInfo, new IR::PathExpression(name), index));
        return new IR::PathExpression(name);
    };
    if (const auto* member = lvalue->to<IR::Member>()) {
        const auto* expr = locateOnce(member->expr, base, declarations, assignments);
        if (expr == member->expr) return member;
        // The node is cloned before its child is replaced, because the original still belongs to
        // the call's argument.
        auto* result = member->clone();
        result->expr = expr;
        return result;
    }
    if (const auto* element = lvalue->to<IR::ArrayIndex>()) {
        const auto* left = locateOnce(element->left, base, declarations, assignments);
        const auto* right = fixed(element->right);
        if (left == element->left && right == element->right) return element;
        auto* result = element->clone();
        result->left = left;
        result->right = right;
        return result;
    }
    if (const auto* slice = lvalue->to<IR::AbstractSlice>()) {
        const auto* e0 = locateOnce(slice->e0, base, declarations, assignments);
        // A plain slice's bounds are constants; a +: slice's low bit may not be.
        const auto* e1 = slice->is<IR::PlusSlice>() ? fixed(slice->e1) : slice->e1;
        if (e0 == slice->e0 && e1 == slice->e1) return slice;
        auto* result = slice->clone()->checkedTo<IR::AbstractSlice>();
        result->e0 = e0;
        result->e1 = e1;
        return result;
    }
    // Other forms, such as a plain path, hold no index and are returned unchanged.
    return lvalue;
}

namespace {

/// No copies of an action come before the controls' copies at its exits
/// any more: the marks that kept their place go.
IR::P4Action* withoutCopyBackMarks(IR::P4Action* action, const Visitor* caller) {
    Detail::DropControlCopyBackMarks drop;
    drop.setCalledBy(caller);
    action->body = action->body->apply(drop)->checkedTo<IR::BlockStatement>();
    return action;
}

}  // namespace

// Reports whether the parameter's name is free among the declarations of the scope that will
// receive the variable. The names are collected when the scope differs from that of the last call,
// and a successful insert also reserves the name: if two actions of one control both have a
// parameter `x`, the second is refused.
bool DoRemoveActionParameters::ownName(const IR::Node* scope, const IR::Parameter* param) {
    if (scope != namesOf) {
        namesOf = scope;
        declaredNames.clear();
        auto note = [this](const IR::Node* node) {
            if (const auto* decl = node->to<IR::IDeclaration>())
                declaredNames.insert(decl->getName().name);
        };
        if (const auto* control = scope->to<IR::P4Control>())
            for (const auto* local : control->controlLocals) note(local);
        if (const auto* program = scope->to<IR::P4Program>())
            for (const auto* object : program->objects) note(object);
    }
    // Names are unique there only once UniqueParameters has run.
    if (declaredNames.insert(param->name.name).second) return true;
    error(ErrorType::ERR_UNSUPPORTED,
          "%1%: an action's parameter becomes a variable of the action's control or program "
          "under a name of its own only once UniqueParameters has given it one, which cannot "
          "be excluded here",
          param);
    return false;
}

// Rebuilds one action around its binding call. With `a(p, q)` in an action list, `action a(in
// bit<8> x, out bit<8> y, bit<8> z) { body }` becomes the variables `x` and `y` followed by
// `action a(bit<8> z) { x = p; body; q = y; }`. A direct call `a(p, q, r)` would also turn `z`
// into a variable, set by `z = r`.
const IR::Node* DoRemoveActionParameters::postorder(IR::P4Action* action) {
    LOG1("Visiting " << IR::dbp(action));
    // The bindings were recorded for the nodes of the tree before this transform, so lookups need
    // the original and not the copy being edited.
    const auto* orig = getOriginal<IR::P4Action>();
    const IR::Node* parent = getContext() == nullptr ? nullptr : getContext()->node;
    // The new variables become siblings of the action, so its parent must be a node that can hold
    // declarations.
    if (parent == nullptr || !(parent->is<IR::P4Control>() || parent->is<IR::P4Program>()))
        INTERNAL_BUG("%1%: unexpected parent %2%", orig, parent);

    IR::IndexedVector<IR::Declaration> result;
    IR::IndexedVector<IR::Parameter> leftParams;
    IR::IndexedVector<IR::StatOrDecl> initializers;
    IR::IndexedVector<IR::StatOrDecl> postamble;

    const auto* invocation = invocations->getInvocation(orig);
    if (invocation == nullptr) return withoutCopyBackMarks(action, this);
    ParameterSubstitution substitution;
    substitution.populate(action->parameters, invocation->arguments);
    bool removeAll = invocations->removesAll(orig);

    for (const IR::Parameter* param : action->parameters->parameters) {
        // A directionless parameter of an action used in a table gets its value from the table
        // entry or the default action's call, not from the action list, so it stays a parameter.
        if (param->direction == IR::Direction::None && !removeAll) {
            leftParams.push_back(param);
            continue;
        }
        if (!ownName(getContext()->original, param)) continue;
        auto* decl = new IR::Declaration_Variable(param->srcInfo, param->name, param->annotations,
                                                  param->type);
        LOG3("Added declaration " << IR::dbp(decl) << " annotations " << IR::dbp(&param->annotations));
        result.push_back(decl);
        const IR::Argument* arg = substitution.lookupByName(param->name.name);
        if (arg == nullptr) {
            error(ErrorType::ERR_UNINITIALIZED, "action %1%: parameter %2% must be bound",
                  invocation, param);
            continue;
        }
        const IR::Expression* argument = arg->expression;
        bool copiedBack =
            param->direction == IR::Direction::Out || param->direction == IR::Direction::InOut;
        // The element an action list's argument names is the one at the
        // action's start, for the copy in and the copy back alike. A direct
        // call's arguments were made so already.
        if (copiedBack && !removeAll)
            argument = locateOnce(argument, param->name.name, result, initializers);
        // An `out` parameter brings no value in, so its variable gets no initial assignment; `in`,
        // `inout` and, for direct calls, directionless ones do.
        if (param->direction != IR::Direction::Out)
            initializers.push_back(new IR::AssignmentStatement(
                arg->srcInfo, new IR::PathExpression(param->name), argument));
        // Uses the `argument` that `locateOnce` may have rewritten, so the value goes back to the
        // element picked at the start. The copies follow parameter order, so if two parameters
        // name the same target, the later one's value remains.
        if (copiedBack)
            postamble.push_back(new IR::AssignmentStatement(
                arg->srcInfo, argument, new IR::PathExpression(param->name)));
    }
    // No parameter became a variable, so the signature and the statements stay as they are.
    if (result.empty()) return withoutCopyBackMarks(action, this);

    // Covers the places where the action leaves early. The copies appended below serve an action
    // that runs off the end of its body, where there is no statement to put them before.
    InsertBeforeExits insert(&postamble);
    insert.setCalledBy(this);
    const auto* body = action->body->apply(insert)->checkedTo<IR::BlockStatement>();
    // The order matters: saved indexes and copy-ins first, then the body, then the copy-backs.
    for (const auto* component : body->components) initializers.push_back(component);
    for (const auto* component : postamble) initializers.push_back(component);

    action->parameters = new IR::ParameterList(action->parameters->srcInfo, leftParams);
    action->body = new IR::BlockStatement(action->body->srcInfo, action->body->annotations,
                                          initializers);
    LOG1("To replace " << IR::dbp(action));
    result.push_back(withoutCopyBackMarks(action, this));
    // The single action is replaced by a list with the variables first, so they are declared
    // before the action that uses them.
    return result.clone();
}

// A binding call loses all its arguments, as the action's body now does the copying. Another call
// in a table loses only those that the action list supplied and keeps the values for the remaining
// parameters.
const IR::Node* DoRemoveActionParameters::postorder(IR::MethodCallExpression* call) {
    const auto* orig = getOriginal<IR::MethodCallExpression>();
    if (invocations->isBindingCall(orig)) {
        RemoveMethodCallArguments remover;
        remover.setCalledBy(this);
        return call->apply(remover);
    }
    if (unsigned count = invocations->argumentsToDrop(orig)) {
        RemoveMethodCallArguments remover(static_cast<int>(count),
                                          invocations->calleeOfDefault(orig));
        remover.setCalledBy(this);
        return call->apply(remover);
    }
    return call;
}

// The call inside has already been through the method above. If it has no arguments left, the
// remover returns the same node.
const IR::Node* DoRemoveActionParameters::postorder(IR::ActionListElement* element) {
    RemoveMethodCallArguments remover;
    remover.setCalledBy(this);
    element->expression = element->expression->apply(remover)->checkedTo<IR::Expression>();
    return element;
}

// The search and the rewrite share one `ActionBindings` and must stay next to each other, since it
// is keyed by node address. Type checking comes after the declarations are moved because that
// makes new nodes, and both later passes ask for types. The type map is cleared at the end because
// the rewritten actions and calls are new nodes that it does not know.
RemoveActionParameters::RemoveActionParameters(TypeMap* typeMap, TypeChecking* typeChecking) {
    auto* bindings = new ActionBindings();
    addPasses({
        new MoveDeclarations(),
        typeChecking != nullptr ? typeChecking : new TypeChecking(nullptr, typeMap),
        new FindActionParameters(typeMap, bindings),
        new DoRemoveActionParameters(bindings, typeMap),
        new ClearTypeMap(typeMap),
    });
    setName("RemoveActionParameters");
}

}  // namespace P4
