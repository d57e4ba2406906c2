#include "frontends/p4/functionsInlining.h"

#include <set>
#include <typeinfo>

#include "frontends/p4/cloner.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/substituteParameters.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/error.h"
#include "lib/log.h"

namespace P4 {

void FunctionCallCounts::add(const IR::Function* function, bool inlinable) {
    auto [it, inserted] = byFunction.try_emplace(function);
    Calls& calls = it->second;
    if (inserted) calls.innerReturn = Detail::hasInnerReturn(function->body);
    ++calls.waiting;
    if (!inlinable) calls.kept = true;
}

bool FunctionCallCounts::hasInnerReturn(const IR::Node* function) const {
    auto it = byFunction.find(function);
    if (it == byFunction.end()) INTERNAL_BUG("%1%: calls not counted", function);
    return it->second.innerReturn;
}

bool FunctionCallCounts::isLastCall(const IR::Node* function) const {
    auto it = byFunction.find(function);
    return dropUnused && it != byFunction.end() && it->second.waiting == 1 && !it->second.kept;
}

void FunctionCallCounts::inlined(const IR::Node* function) {
    auto it = byFunction.find(function);
    if (it == byFunction.end() || it->second.waiting == 0)
        INTERNAL_BUG("%1%: more calls inlined than found", function);
    if (--it->second.waiting == 0) byFunction.erase(it);
}

void FunctionCallCounts::replace(const IR::Node* oldNode, const IR::Node* newNode) {
    if (oldNode == newNode) return;
    auto it = byFunction.find(oldNode);
    if (it == byFunction.end()) return;
    Calls calls = it->second;
    byFunction.erase(it);
    byFunction.emplace(newNode, calls);
}

DiscoverFunctionsInlining::DiscoverFunctionsInlining(FunctionsInlineList* toInline,
                                                     TypeMap* typeMap,
                                                     FunctionCallCounts* counts)
    : toInline(toInline), typeMap(typeMap), counts(counts) {
    INTERNAL_CHECK(toInline != nullptr, "Null toInline");
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    INTERNAL_CHECK(counts != nullptr, "Null counts");
    setName("DiscoverFunctionsInlining");
}

Visitor::profile_t DiscoverFunctionsInlining::init_apply(const IR::Node* node) {
    toInline->clear();
    counts->clear();
    return Inspector::init_apply(node);
}

void DiscoverFunctionsInlining::postorder(const IR::MethodCallExpression* call) {
    auto* mi = MethodInstance::resolve(call, this, typeMap);
    INTERNAL_CHECK(mi != nullptr, "Null mi");
    const auto* fc = mi->to<FunctionCall>();
    if (fc == nullptr) return;
    const IR::Node* caller = findContext<IR::Function>();
    if (caller == nullptr) caller = findContext<IR::P4Action>();
    if (caller == nullptr) caller = findContext<IR::P4Control>();
    if (caller == nullptr) caller = findContext<IR::P4Parser>();
    INTERNAL_CHECK(caller != nullptr, "Null caller");
    const auto* statement = findContext<IR::Statement>();
    bool supported = statement != nullptr && (statement->is<IR::MethodCallStatement>() ||
                                              statement->is<IR::BaseAssignmentStatement>());
    if (const auto* ifStatement = statement == nullptr ? nullptr : statement->to<IR::IfStatement>()) {
        // Only a call within the condition can move before the if.
        for (const Visitor_Context* c = getChildContext(); c != nullptr; c = c->parent) {
            if (c->node == ifStatement || c->original == ifStatement) break;
            if (c->node == ifStatement->condition || c->original == ifStatement->condition) {
                supported = true;
                break;
            }
        }
    }
    // The body goes before the statement: a call nested in it that writes an
    // argument would write before the statement's other reads, which the
    // front end's side-effect ordering prevents by making it a statement of
    // its own.
    bool whole = statement != nullptr &&
                 ((statement->is<IR::MethodCallStatement>() &&
                   statement->to<IR::MethodCallStatement>()->methodCall == call) ||
                  (statement->is<IR::AssignmentStatement>() &&
                   statement->to<IR::AssignmentStatement>()->right == call) ||
                  (statement->is<IR::IfStatement>() &&
                   statement->to<IR::IfStatement>()->condition == call));
    if (supported && !whole) {
        for (const auto* param : fc->function->type->parameters->parameters) {
            if (param->direction != IR::Direction::Out &&
                param->direction != IR::Direction::InOut)
                continue;
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: a call that writes its arguments inside a statement is inlined in order "
                  "only once SideEffectOrdering has made it a statement of its own, which cannot "
                  "be excluded here",
                  call);
            return;
        }
    }
    counts->add(fc->function, supported);
    if (!supported) {
        // A call the front end has not moved into a statement of its own
        // (a select or switch expression, an initializer, a returned value)
        // stays a call.
        LOG2(IR::dbp(call) << ": call outside a call, assignment or if is not inlined");
        return;
    }
    toInline->addCallInfo(new FunctionCallInfo(caller, fc->function, statement, call));
}

Visitor::profile_t FunctionsInliner::init_apply(const IR::Node* node) {
    auto result = Transform::init_apply(node);
    if (workList == nullptr) {
        LOG2("FunctionsInliner <null>");
    } else {
        LOG2("FunctionsInliner " << workList);
    }
    knowNames(node);
    return result;
}

void FunctionsInliner::end_apply(const IR::Node*) {
    if (!replacementStack.empty()) INTERNAL_BUG("Non-empty replacement stack");
    pendingReplacements.clear();
    unused.clear();
}

const IR::Node* FunctionsInliner::preorder(IR::Function* function) {
    if (unused.count(getOriginal()) != 0) {
        LOG2("Dropping " << IR::dbp(getOriginal()) << ": no calls left");
        prune();
        return nullptr;
    }
    return visitCaller(function);
}

const IR::Node* FunctionsInliner::preorder(IR::P4Program* program) {
    // Only callers of this batch change, and the functions that go: a walk
    // of every other function for every batch costs the square of their
    // number when each batch inlines one call.
    IR::Vector<IR::Node> objects;
    bool changed = false;
    for (const IR::Node* object : program->objects) {
        const IR::Node* result = object;
        // Controls and parsers are types too.
        bool untouched =
            (object->is<IR::Type>() && !object->is<IR::P4Control>() &&
             !object->is<IR::P4Parser>()) ||
            (object->is<IR::Function>() && workList->callsByCaller.count(object) == 0 &&
             unused.count(object) == 0);
        if (!untouched) visit(result, "objects");
        if (result != object) changed = true;
        if (result != nullptr) objects.push_back(result);
    }
    if (changed) program->objects = std::move(objects);
    prune();
    // Functions that lost their last call after the walk had passed them.
    if (unused.empty()) return program;
    IR::Vector<IR::Node> kept;
    for (const IR::Node* object : program->objects) {
        if (unused.count(object) == 0)
            kept.push_back(object);
        else
            LOG2("Dropping " << IR::dbp(object) << ": no calls left");
    }
    program->objects = std::move(kept);
    unused.clear();
    return program;
}

bool FunctionsInliner::preCaller() {
    const IR::Node* orig = getOriginal();
    LOG2("Visiting: " << IR::dbp(orig));
    auto it = workList->callsByCaller.find(orig);
    if (it == workList->callsByCaller.end()) {
        prune();
        return false;
    }
    replacementStack.push_back(&it->second);
    return true;
}

const IR::Node* FunctionsInliner::postCaller(const IR::Node* node) {
    const IR::Node* orig = getOriginal();
    LOG2("Ending: " << IR::dbp(orig));
    if (workList->callsByCaller.count(orig)) {
        list->replace(orig, node);
        counts->replace(orig, node);
    }
    if (replacementStack.empty()) INTERNAL_BUG("Empty replacement stack");
    replacementStack.pop_back();
    return node;
}

const FunctionsInliner::ReplacementMap* FunctionsInliner::getReplacementMap() const {
    return replacementStack.empty() ? nullptr : replacementStack.back();
}

void FunctionsInliner::dumpReplacementMap() const {
    const auto* map = getReplacementMap();
    LOG2("Replacement map contents");
    if (map == nullptr) return;
    for (const auto& [statement, target] : *map)
        LOG2("\t" << IR::dbp(statement) << " with " << IR::dbp(target.first) << " via "
                  << IR::dbp(target.second));
}

const IR::Node* FunctionsInliner::visitCaller(IR::Node* node) {
    if (!preCaller()) return node;
    node->visit_children(*this, nullptr);
    prune();
    return postCaller(node);
}

const IR::Node* FunctionsInliner::preorder(IR::P4Control* control) {
    // Actions and functions inside the control are callers of their own.
    bool hasWork = workList->callsByCaller.count(getOriginal()) != 0;
    if (hasWork)
        preCaller();
    else
        LOG2("Visiting: " << IR::dbp(getOriginal()));
    control->visit_children(*this, nullptr);
    prune();
    return hasWork ? postCaller(control) : control;
}

const FunctionsInliner::ReplacementMap::value_type* FunctionsInliner::workFor(
    const IR::Statement* orig) const {
    LOG2("Visiting " << IR::dbp(orig));
    const auto* map = getReplacementMap();
    if (map == nullptr) return nullptr;
    auto it = map->find(orig);
    if (it == map->end() || it->second.first == nullptr) return nullptr;
    return &*it;
}

const IR::Node* FunctionsInliner::skipInlinedBody(const IR::Statement* statement,
                                                   const IR::Statement* result) {
    // The callee's body has had its own calls inlined already: visiting the
    // copy would find nothing to do, at the cost of a walk of the whole copy.
    if (result != statement) prune();
    return result;
}

const IR::Node* FunctionsInliner::preorder(IR::MethodCallStatement* statement) {
    const auto* work = workFor(getOriginal<IR::Statement>());
    if (work == nullptr) return statement;
    const auto* call = work->second.second ? work->second.second : statement->methodCall;
    const auto* result = inlineBefore(work->second.first, call, statement);
    // A call nested in the arguments is replaced when the block is visited.
    if (call != statement->methodCall) return result;
    return skipInlinedBody(statement, result);
}

const IR::Node* FunctionsInliner::preorder(IR::BaseAssignmentStatement* statement) {
    const auto* work = workFor(getOriginal<IR::Statement>());
    if (work == nullptr) return statement;
    if (work->second.second == nullptr)
        INTERNAL_BUG("%1%: expected a method call", statement->right);
    const auto* result = inlineBefore(work->second.first, work->second.second, statement);
    // A call nested in the right side is replaced when the block is visited.
    if (statement->right != work->second.second) return result;
    return skipInlinedBody(statement, result);
}

const IR::Node* FunctionsInliner::preorder(IR::IfStatement* statement) {
    const auto* work = workFor(getOriginal<IR::Statement>());
    if (work == nullptr) return statement;
    if (work->second.second == nullptr)
        INTERNAL_BUG("%1%: expected a method call", statement->condition);
    return inlineBefore(work->second.first, work->second.second, statement);
}

const IR::Node* FunctionsInliner::preorder(IR::MethodCallExpression* call) {
    const auto* orig = getOriginal<IR::MethodCallExpression>();
    LOG2("Visiting " << IR::dbp(orig));
    auto it = pendingReplacements.find(orig);
    if (it == pendingReplacements.end()) return call;
    LOG2("Performing pending replacement of " << IR::dbp(call) << " with "
                                              << IR::dbp(it->second));
    return it->second;
}

namespace {

/// The names that the paths of an expression use.
std::set<std::pair<cstring, bool>> namesUsed(const IR::Expression* expression) {
    struct Names : public Inspector {
        std::set<std::pair<cstring, bool>> names;
        Names() { setName("NamesUsed"); }
        void postorder(const IR::Path* path) override {
            names.emplace(path->name.name, path->absolute);
        }
    } names;
    expression->apply(names);
    return names.names;
}

/// Whether the argument shares a name with any other argument of the call:
/// the same variable twice, a header and its field, `s[i]` and `i`. Such an
/// argument cannot stand for its parameter: writes through one would show
/// through the other, which copy-in/copy-out semantics forbids.
bool sharesStorage(const IR::Argument* arg, const IR::Vector<IR::Argument>* arguments) {
    auto own = namesUsed(arg->expression);
    for (const IR::Argument* other : *arguments) {
        if (other == arg) continue;
        for (const auto& name : namesUsed(other->expression))
            if (own.count(name)) return true;
    }
    return false;
}

}  // namespace

bool FunctionsInliner::isLocalExpression(const IR::Expression* expression,
                                         const Visitor_Context* ctxt) const {
    struct Paths : public Inspector {
        std::vector<const IR::Path*> paths;
        Paths() { setName("isLocalExpression"); }
        void postorder(const IR::Path* path) override { paths.push_back(path); }
    } paths;
    expression->apply(paths);
    for (const IR::Path* path : paths.paths) {
        if (path->absolute) return false;
        bool local = false;
        const Visitor_Context* c = ctxt;
        for (; c != nullptr; c = c->parent) {
            const IR::Node* node = c->original;
            if (node == nullptr) continue;
            const auto* ns = node->to<IR::INamespace>();
            if (ns == nullptr) continue;
            if (node->is<IR::P4Control>() || node->is<IR::P4Parser>() ||
                node->is<IR::P4Program>())
                return false;
            if (!lookup(ns, path->name, ResolutionType::Any).empty()) {
                local = true;
                break;
            }
            if (node->is<IR::Function>() || node->is<IR::P4Action>()) return false;
        }
        if (c == nullptr) INTERNAL_BUG("failed to reach global scope");
        if (!local) return false;
    }
    return true;
}

void FunctionsInliner::invalidateHeaders(const IR::Type* type, const IR::Expression* expression,
                                         IR::IndexedVector<IR::StatOrDecl>& out,
                                         const Util::SourceInfo& where) const {
    Detail::appendHeaderResets([this](const IR::Type* type) { return resolveType(type); }, type,
                               expression, out, where);
}

const IR::Expression* FunctionsInliner::cloneBody(const IR::IndexedVector<IR::StatOrDecl>& source,
                                                  IR::IndexedVector<IR::StatOrDecl>& target) {
    const IR::Expression* result = nullptr;
    for (const auto* component : source) {
        if (const auto* ret = component->to<IR::ReturnStatement>()) {
            result = ret->expression;
            continue;
        }
        target.push_back(component);
    }
    return result;
}

const IR::Statement* FunctionsInliner::inlineBefore(const IR::Node* calleeNode,
                                                    const IR::MethodCallExpression* call,
                                                    const IR::Statement* statement) {
    LOG2("Inlining: " << IR::dbp(calleeNode) << " before " << IR::dbp(statement));
    const auto* callee = calleeNode->to<IR::Function>();
    if (callee == nullptr) INTERNAL_BUG("%1%: expected a function", calleeNode);

    IR::IndexedVector<IR::StatOrDecl> body;
    ParameterSubstitution subst;
    std::vector<std::pair<cstring, const IR::Argument*>> copyOut;
    ParameterSubstitution binding;
    binding.populate(callee->type->parameters, call->arguments);

    // A generic function called from a copy of a generic parser or control
    // has its type arguments only there: they replace its type parameters.
    TypeVariableSubstitution types;
    const IR::Type_Method* signature = callee->type;
    const auto& typeParameters = callee->type->typeParameters->parameters;
    if (!typeParameters.empty() && call->typeArguments->size() == typeParameters.size()) {
        types.setBindings(call, callee->type->typeParameters, call->typeArguments);
        ParameterSubstitution none;
        SubstituteParameters specializer(nullptr, &none, &types);
        specializer.setCalledBy(this);
        const IR::Node* specialized =
            callee->type->apply(specializer, Detail::declarationContext(getContext(), callee));
        if (specialized != nullptr && specialized->is<IR::Type_Method>())
            signature = specialized->to<IR::Type_Method>();
    }

    // An out parameter starts without a value: its headers are invalid.
    IR::IndexedVector<IR::StatOrDecl> resets;
    for (const IR::Parameter* param : signature->parameters->parameters) {
        const IR::Argument* arg = binding.lookupByName(param->name.name);
        cstring newName = nameGen->newName(param->name.name.string_view());
        if (arg == nullptr) continue;
        bool out = param->direction == IR::Direction::Out;
        bool inOut = param->direction == IR::Direction::InOut;
        if ((out || inOut) && isLocalExpression(arg->expression, getChildContext()) &&
            !sharesStorage(arg, call->arguments)) {
            // The callee works on the caller's own variable.
            subst.add(param, arg);
            if (out) invalidateHeaders(param->type, arg->expression, resets);
            continue;
        }
        // At the call: a refusal of the reset names what the program wrote.
        if (out)
            invalidateHeaders(param->type, new IR::PathExpression(IR::ID(newName)), resets,
                              call->srcInfo);
        if (param->direction == IR::Direction::None) {
            subst.add(param, arg);
            continue;
        }
        // The copy keeps the parameter's name as written, for messages.
        cstring written = param->name.toString();
        body.push_back(new IR::Declaration_Variable(arg->srcInfo, IR::ID(newName, written),
                                                    param->annotations, param->type));
        // The copies stand at the call: a message about one, and its source
        // in the pipeline description, point there.
        if (!out)
            body.push_back(new IR::AssignmentStatement(
                call->srcInfo, new IR::PathExpression(call->srcInfo, new IR::Path(IR::ID(newName))),
                arg->expression));
        subst.add(param,
                  new IR::Argument(arg->name, new IR::PathExpression(IR::ID(newName, written))));
        if (out || inOut) copyOut.emplace_back(newName, arg);
    }

    for (const auto* reset : resets) body.push_back(reset);

    // The last call of a function that goes with it takes over its body.
    bool lastUse = counts->isLastCall(callee) && !UnusedDeclarations::keptUnused(callee, true);
    if (lastUse) {
        const auto* where = Detail::declarationContext(getContext(), callee);
        lastUse = where != nullptr && where->original != nullptr &&
                  where->original->is<IR::P4Program>();
    }
    // Types are replaced everywhere in the copy: taking over the body would
    // skip the statements that name no parameter.
    if (!types.isEmpty()) lastUse = false;
    const IR::Node* clone = substitutedCopy(callee, subst, lastUse, counts->hasInnerReturn(callee),
                                            nullptr, types.isEmpty() ? nullptr : &types);
    if (clone == nullptr) return statement;
    const auto* funClone = clone->to<IR::Function>();
    if (funClone == nullptr) INTERNAL_BUG("%1%: not an function", clone);

    const IR::Expression* retExpr = cloneBody(funClone->body->components, body);
    for (const auto& [name, arg] : copyOut)
        body.push_back(new IR::AssignmentStatement(
            call->srcInfo, arg->expression,
            new IR::PathExpression(call->srcInfo, new IR::Path(IR::ID(name)))));
    if (retExpr != nullptr) {
        cstring retName = nameGen->newName("inlinedRetval");
        body.push_back(new IR::Declaration_Variable(IR::ID(retName), funClone->type->returnType));
        body.push_back(
            new IR::AssignmentStatement(new IR::PathExpression(IR::ID(retName)), retExpr));
        retExpr = new IR::PathExpression(IR::ID(retName));
    }

    auto addPending = [&]() {
        if (!pendingReplacements.emplace(call, retExpr).second)
            INTERNAL_BUG("%1%: duplicate value for pending replacements", call);
    };
    if (const auto* assign = statement->to<IR::BaseAssignmentStatement>()) {
        INTERNAL_CHECK(retExpr != nullptr, "Null retExpr");
        auto* copy = static_cast<IR::BaseAssignmentStatement*>(assign->clone());
        if (assign->right == call) {
            copy->right = retExpr;
        } else {
            addPending();
        }
        body.push_back(copy);
    } else if (statement->is<IR::IfStatement>()) {
        INTERNAL_CHECK(retExpr != nullptr, "Null retExpr");
        body.push_back(static_cast<IR::Statement*>(statement->clone()));
        addPending();
    } else if (const auto* callStatement = statement->to<IR::MethodCallStatement>()) {
        // A call among the arguments of another call gives it a value.
        if (callStatement->methodCall != call) {
            INTERNAL_CHECK(retExpr != nullptr, "Null retExpr");
            body.push_back(static_cast<IR::Statement*>(statement->clone()));
            addPending();
        }
    } else {
        INTERNAL_BUG("%1%: expected a method call", statement);
    }

    // The callee's silenced warnings stay silenced in its copy; "unused"
    // spoke of the function itself.
    IR::Vector<IR::Annotation> annotations;
    for (const auto* annotation : callee->annotations) {
        if (annotation->name.name == IR::Annotation::noWarnAnnotation &&
            annotation->getSingleString() != "unused")
            annotations.push_back(annotation);
    }
    // The annotation stands at the call: the statement may be an assignment
    // whose own position is its "=".
    annotations.push_back(
        Detail::inlinedFrom(call->srcInfo.isValid() ? call->srcInfo : statement->srcInfo, callee));
    auto* result = new IR::BlockStatement(statement->srcInfo, annotations, body);
    counts->inlined(callee);
    if (lastUse) unused.insert(callee);
    LOG2("Replacing " << IR::dbp(statement) << " with " << IR::dbp(result));
    return result;
}

InlineFunctions::InlineFunctions(TypeMap* typeMap, const RemoveUnusedPolicy& policy) {
    // Only the standard removal is known to drop every unused function.
    UsedDeclSet probe;
    const Visitor* removal = policy.getUnusedDeclarationsPass(probe, true, false, false);
    counts.dropUnused = removal != nullptr && typeid(*removal) == typeid(UnusedDeclarations);
    addPasses({
        new PassRepeated({
            new TypeChecking(nullptr, typeMap),
            new DiscoverFunctionsInlining(&functionCallList, typeMap, &counts),
            new InlineDriver<FunctionsInlineList, FunctionsInlineWorkList>(
                &functionCallList, new FunctionsInliner(&counts)),
            new RemoveAllUnusedDeclarations(policy),
        }),
        new CloneVariableDeclarations(),
    });
    setName("InlineFunctions");
}

}  // namespace P4
