#include "frontends/p4/actionsInlining.h"

#include "frontends/p4/methodInstance.h"
#include "frontends/p4/substituteParameters.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/annotations.h"
#include "lib/error.h"
#include "lib/log.h"

namespace P4 {

DiscoverActionsInlining::DiscoverActionsInlining(ActionsInlineList* toInline, TypeMap* typeMap,
                                                 PathNameCounts* pathNames)
    : toInline(toInline), typeMap(typeMap), pathNames(pathNames) {
    INTERNAL_CHECK(toInline != nullptr, "Null toInline");
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    INTERNAL_CHECK(pathNames != nullptr, "Null pathNames");
    setName("DiscoverActionsInlining");
}

Visitor::profile_t DiscoverActionsInlining::init_apply(const IR::Node* node) {
    pathNames->clear();
    toInline->clear();
    return Inspector::init_apply(node);
}

// The inliner reaches the actions in the order of this walk: the program's
// objects in turn, and the locals of each control.
bool DiscoverActionsInlining::preorder(const IR::P4Action* action) {
    toInline->notePosition(action);
    return true;
}

void DiscoverActionsInlining::postorder(const IR::PathExpression* expression) {
    ++(*pathNames)[expression->path->name.name];
}

void DiscoverActionsInlining::postorder(const IR::MethodCallStatement* statement) {
    auto* mi = MethodInstance::resolve(statement->methodCall, this, typeMap);
    INTERNAL_CHECK(mi != nullptr, "Null mi");
    const auto* call = mi->to<ActionCall>();
    if (call == nullptr) return;
    if (const auto* caller = findContext<IR::P4Action>()) {
        toInline->addCallInfo(
            new ActionCallInfo(caller, call->action, statement, statement->methodCall));
        return;
    }
    if (findContext<IR::P4Control>() == nullptr)
        INTERNAL_BUG("%1%: unexpected action invocation", statement);
}

Visitor::profile_t ActionsInliner::init_apply(const IR::Node* node) {
    auto result = Transform::init_apply(node);
    rewritten.clear();
    if (workList == nullptr) {
        LOG2("ActionsInliner <null>");
    } else {
        LOG2("ActionsInliner " << workList);
    }
    knowNames(node);
    return result;
}

namespace {

/// Stores `result` in place of the element at `it`, as the walk of the
/// container would.
template <class T>
void storeResult(IR::Vector<T>&, typename IR::Vector<T>::iterator it, const T* result) {
    *it = result;
}
template <class T>
void storeResult(IR::IndexedVector<T>& objects, typename IR::Vector<T>::iterator it,
                 const T* result) {
    objects.replace(it, result);
}

/// Visits with `v` only the elements of `objects` that `touched` picks,
/// each rewritten in its place.
template <class T, template <class> class Container, class Touched>
void visitTouched(Visitor& v, Container<T>& objects, const char* name, const Touched& touched) {
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const T* current = *it;
        if (!touched(current)) continue;
        const IR::Node* result = v.apply_visitor(current, name);
        if (result == current) continue;
        const T* replacement = result != nullptr ? result->to<T>() : nullptr;
        if (replacement == nullptr)
            INTERNAL_BUG("%1%: an inlining caller was not rewritten into one node", current);
        storeResult(objects, it, replacement);
    }
}

}  // namespace

bool ActionsInliner::hasWork(const IR::Node* node) const {
    const auto* action = node->to<IR::P4Action>();
    return action != nullptr && workList->callsByCaller.count(action) != 0;
}

// Only the callers of this batch change: a walk of every other action for
// every batch costs the square of their number when each batch inlines one
// call, as in a chain of actions.
const IR::Node* ActionsInliner::preorder(IR::P4Program* program) {
    visitTouched(*this, program->objects, "objects", [this](const IR::Node* object) {
        return object->is<IR::P4Control>() || hasWork(object);
    });
    prune();
    return program;
}

const IR::Node* ActionsInliner::preorder(IR::P4Control* control) {
    visitTouched(*this, control->controlLocals, "controlLocals",
                 [this](const IR::Declaration* local) { return hasWork(local); });
    prune();
    return control;
}

const IR::Node* ActionsInliner::preorder(IR::P4Action* action) {
    const auto* orig = getOriginal<IR::P4Action>();
    auto it = workList->callsByCaller.find(orig);
    // The batches a walk joins stop after the one that reported an error,
    // as separate walks would.
    if (it == workList->callsByCaller.end() || (workList->stage(orig) != 0 && errorCount() > 0)) {
        prune();
        return action;
    }
    replMap = &it->second;
    LOG2("Visiting: " << IR::dbp(orig));
    return action;
}

const IR::Node* ActionsInliner::postorder(IR::P4Action* action) {
    const auto* orig = getOriginal<IR::P4Action>();
    if (workList->callsByCaller.count(orig)) {
        list->replace(orig, action);
        rewritten[orig] = action;
    }
    replMap = nullptr;
    return action;
}

namespace {

/// Whether `expression` names no variable, parameter or header: it has the
/// same value wherever the callee's body evaluates it.
bool namesNoStorage(const IR::Expression* expression) {
    bool found = false;
    forAllMatching<IR::PathExpression>(expression, [&](const IR::PathExpression*) { found = true; });
    return !found;
}

/// The callee's annotations that the replacing block keeps.
IR::Vector<IR::Annotation> keptAnnotations(const IR::P4Action* callee) {
    IR::Vector<IR::Annotation> result;
    for (const IR::Annotation* annotation : callee->annotations) {
        if (annotation->name.name == IR::Annotation::nameAnnotation) continue;
        if (annotation->name.name == IR::Annotation::noWarnAnnotation &&
            annotation->getSingleString() == "unused")
            continue;
        result.push_back(annotation);
    }
    return result;
}

}  // namespace

const IR::Node* ActionsInliner::preorder(IR::MethodCallStatement* statement) {
    const auto* orig = getOriginal<IR::MethodCallStatement>();
    LOG2("Visiting " << IR::dbp(orig));
    if (replMap == nullptr) return statement;
    auto it = replMap->find(orig);
    if (it == replMap->end() || it->second.first == nullptr) return statement;
    // The version the control holds, and the one to inline, which an
    // earlier batch of this walk may have rewritten.
    const IR::P4Action* declared = it->second.first;
    auto newer = rewritten.find(declared);
    const IR::P4Action* callee = newer != rewritten.end() ? newer->second : declared;
    LOG2("Inlining: " << IR::dbp(callee));

    IR::IndexedVector<IR::StatOrDecl> body;
    ParameterSubstitution subst;
    std::map<const IR::Parameter*, cstring> paramRename;
    ParameterSubstitution binding;
    binding.populate(callee->parameters, statement->methodCall->arguments);

    for (const IR::Parameter* param : callee->parameters->parameters) {
        const IR::Argument* arg = binding.lookupByName(param->name.name);
        cstring newName = nameGen->newName(param->name.name.string_view());
        paramRename.emplace(param, newName);
        if (arg == nullptr) {
            error(ErrorType::ERR_UNINITIALIZED, "%1%: No argument supplied for %2%", statement,
                  param);
            continue;
        }
        // A directionless parameter holds its argument's value at the call,
        // as an in one does: the argument may stand for it only when it reads
        // nothing the callee's body could write.
        if (param->direction == IR::Direction::None && namesNoStorage(arg->expression)) {
            subst.add(param, arg);
            continue;
        }
        const IR::Expression* init =
            param->direction == IR::Direction::Out ? nullptr : arg->expression;
        body.push_back(new IR::Declaration_Variable(arg->srcInfo, IR::ID(newName),
                                                    param->annotations, param->type, init));
        subst.add(param, new IR::Argument(arg->name, new IR::PathExpression(IR::ID(newName))));
    }

    // The only call of an action that goes with it takes over its body
    // instead of copying it: in a chain of actions each copy would hold all
    // those before it.
    auto uses = pathNames->find(callee->name.name);
    bool lastUse = uses != pathNames->end() && uses->second == 1 &&
                   !UnusedDeclarations::keptUnused(callee, true);
    const IR::Node* clone = substitutedCopy(callee, subst, lastUse, std::nullopt, declared);
    if (clone == nullptr) return statement;
    if (lastUse) takenOver.insert(callee);
    const auto* actClone = clone->to<IR::P4Action>();
    if (actClone == nullptr) INTERNAL_BUG("%1%: not an action", clone);
    IR::IndexedVector<IR::StatOrDecl> copyOut;
    for (const IR::Parameter* param : callee->parameters->parameters) {
        if (param->direction != IR::Direction::Out && param->direction != IR::Direction::InOut)
            continue;
        const IR::Argument* arg = binding.lookupByName(param->name.name);
        if (arg == nullptr || subst.lookupByName(param->name.name) == nullptr) continue;
        copyOut.push_back(new IR::AssignmentStatement(
            statement->srcInfo, arg->expression,
            new IR::PathExpression(IR::ID(paramRename.at(param)))));
    }
    // An exit in the callee ends the callee too: its out and inout
    // parameters are copied back first.
    Detail::CopyOutBeforeExits beforeExits(copyOut);
    for (const auto* component : actClone->body->components) {
        if (!copyOut.empty()) component = component->apply(beforeExits)->to<IR::StatOrDecl>();
        body.push_back(component);
    }
    for (const auto* component : copyOut) body.push_back(component);

    auto annotations = keptAnnotations(callee);
    annotations.push_back(Detail::inlinedFrom(statement->srcInfo, callee));
    auto* result = new IR::BlockStatement(statement->srcInfo, annotations, body);
    LOG2("Replacing " << IR::dbp(orig) << " with " << IR::dbp(result));
    // The callee received every call it makes in an earlier batch: a walk of
    // the copy would find nothing to inline, at the cost of all the callee
    // ever received, nested as deep as a chain of actions is long.
    prune();
    return result;
}

const IR::Node* ActionsInliner::finishRun(const IR::Node* root) {
    const auto* program = root->to<IR::P4Program>();
    rewritten.clear();
    if (takenOver.empty() || program == nullptr || errorCount() > 0) {
        takenOver.clear();
        return root;
    }
    auto taken = [this](const IR::Node* node) {
        const auto* action = node->to<IR::P4Action>();
        return action != nullptr && takenOver.count(action) != 0;
    };
    IR::Vector<IR::Node> objects;
    for (const IR::Node* object : program->objects) {
        if (taken(object)) continue;
        if (const auto* control = object->to<IR::P4Control>()) {
            IR::IndexedVector<IR::Declaration> locals;
            for (const IR::Declaration* local : control->controlLocals)
                if (!taken(local)) locals.push_back(local);
            if (locals.size() != control->controlLocals.size()) {
                auto* rewritten = control->clone();
                rewritten->controlLocals = std::move(locals);
                object = rewritten;
            }
        }
        objects.push_back(object);
    }
    takenOver.clear();
    auto* result = program->clone();
    result->objects = std::move(objects);
    return result;
}

InlineActions::InlineActions(TypeMap* typeMap, const RemoveUnusedPolicy& policy) {
    addPasses({
        new TypeChecking(nullptr, typeMap),
        new DiscoverActionsInlining(&actionCallList, typeMap, &pathNames),
        new InlineDriver<ActionsInlineList, AInlineWorkList>(&actionCallList,
                                                             new ActionsInliner(&pathNames)),
        new RemoveAllUnusedDeclarations(policy),
    });
    setName("InlineActions");
}

}  // namespace P4
