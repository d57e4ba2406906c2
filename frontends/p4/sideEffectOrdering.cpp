#include "frontends/p4/sideEffectOrdering.h"

#include <algorithm>
#include <set>

#include "frontends/common/plainReference.h"
#include "frontends/p4/alias.h"
#include "frontends/p4/cloner.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/sideEffects.h"
#include "frontends/p4/tableApply.h"
#include "frontends/p4/visitContext.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

const cstring applyName = "apply"_cs;

/// The type `instance` is of, without its type arguments; null without one.
const IR::Type* instanceType(const IR::Declaration_Instance* instance) {
    const IR::Type* type = instance != nullptr ? instance->type : nullptr;
    if (const auto* specialized = type ? type->to<IR::Type_Specialized>() : nullptr)
        type = specialized->baseType;
    return type;
}

/// Whether `node` holds a call other than a validity test.
bool holdsCall(const IR::Node* node) {
    struct Find : public Inspector {
        bool found = false;
        bool preorder(const IR::Node*) override { return !found; }
        bool preorder(const IR::MethodCallExpression* call) override {
            const auto* member = call->method->to<IR::Member>();
            if (member == nullptr || member->member.name != IR::Type_Header::isValid)
                found = true;
            return !found;
        }
    } find;
    node->apply(find);
    return find.found;
}

/// Whether `e` calls an extern: one free of side effects ("noSideEffects")
/// may still read what another call changes. A function of the program reads
/// its arguments only, unless its body calls something.
bool holdsStateRead(const IR::Expression* e, const Visitor* visitor, TypeMap* typeMap,
                    const Visitor_Context* ctxt) {
    struct Find : public Inspector, public ResolutionContext {
        TypeMap* typeMap;
        bool found = false;
        explicit Find(TypeMap* typeMap) : typeMap(typeMap) {}
        bool preorder(const IR::Node*) override { return !found; }
        bool preorder(const IR::MethodCallExpression* call) override {
            if (!holdsCall(call)) return false;
            const auto* mi = MethodInstance::resolve(call, this, typeMap, true);
            const auto* function = mi == nullptr ? nullptr : mi->to<FunctionCall>();
            if (function == nullptr || holdsCall(function->function->body)) found = true;
            return !found;
        }
    } find(typeMap);
    find.setCalledBy(visitor);
    e->apply(find, ctxt);
    return find.found;
}

/// Whether an exit statement stands in `body` (an action, a function or a
/// control, its local actions included) or in what it calls or applies
/// (actions, functions, controls); names resolve among the locals of
/// `control`, the control around `body` if any, then in `program`.
class FindExit : public Inspector {
    const IR::P4Program* program;
    const IR::P4Control* control;
    std::set<const IR::Node*>* searched;
    ExitingCallees* known;

    /// The declarations `name` may denote from inside `control`.
    std::vector<std::pair<const IR::IDeclaration*, bool>> declarationsOf(cstring name) const {
        std::vector<std::pair<const IR::IDeclaration*, bool>> found;
        if (control != nullptr)
            if (const auto* local = control->getDeclByName(name)) return {{local, true}};
        if (program != nullptr)
            for (const auto* object : program->objects)
                if (const auto* decl = object->to<IR::IDeclaration>())
                    if (decl->getName().name == name) found.emplace_back(decl, false);
        return found;
    }
    /// The control that the instance `decl` is of, if any.
    const IR::P4Control* controlOf(const IR::IDeclaration* decl) const {
        const IR::Type* type = instanceType(decl->to<IR::Declaration_Instance>());
        const auto* name = type != nullptr ? type->to<IR::Type_Name>() : nullptr;
        if (name == nullptr) return nullptr;
        for (const auto& found : declarationsOf(name->path->name.name))
            if (const auto* callee = found.first->to<IR::P4Control>()) return callee;
        return nullptr;
    }
    void search(const IR::Node* callee, const IR::P4Control* scope) {
        if (found || !searched->insert(callee).second) return;
        found = exits(program, callee, scope, searched, known);
    }
    void callsName(cstring name) {
        for (const auto& [decl, local] : declarationsOf(name))
            if (decl->is<IR::P4Action>() || decl->is<IR::Function>())
                search(decl->getNode(), local ? control : nullptr);
    }

 public:
    bool found = false;
    FindExit(const IR::P4Program* program, const IR::P4Control* control,
             std::set<const IR::Node*>* searched, ExitingCallees* known)
        : program(program), control(control), searched(searched), known(known) {}
    /// Whether an exit stands in `callee`, whose body sees the names of
    /// `scope`, or in what it calls. Controls applied inside controls are
    /// asked about at every call site of every enclosing block: each is
    /// searched once per walk.
    static bool exits(const IR::P4Program* program, const IR::Node* callee,
                      const IR::P4Control* scope, std::set<const IR::Node*>* searched,
                      ExitingCallees* known) {
        auto [it, fresh] = known->try_emplace({callee, scope}, false);
        if (fresh) {
            FindExit inner(program, scope, searched, known);
            callee->apply(inner);
            it->second = inner.found;
        }
        return it->second;
    }
    bool preorder(const IR::Node*) override { return !found; }
    bool preorder(const IR::ExitStatement*) override { return !(found = true); }
    /// What follows a return or an exit in its block never runs: an exit
    /// there leaves nothing uncopied.
    bool preorder(const IR::BlockStatement* block) override {
        for (const auto* component : block->components) {
            if (found) break;
            visit(component, "components");
            if (component->is<IR::ReturnStatement>()) break;
        }
        return false;
    }
    void postorder(const IR::ActionListElement* element) override {
        callsName(element->getName().name);
    }
    void postorder(const IR::MethodCallExpression* call) override {
        if (const auto* path = call->method->to<IR::PathExpression>()) {
            callsName(path->path->name.name);
        } else if (const auto* member = call->method->to<IR::Member>()) {
            const auto* object = member->expr->to<IR::PathExpression>();
            if (object == nullptr || member->member.name != applyName) return;
            for (const auto& found : declarationsOf(object->path->name.name))
                if (const auto* applied = controlOf(found.first)) search(applied, applied);
        }
    }
};

/// The action or control that `mi` runs, when an exit statement stands in
/// it (in a control, in one of its actions too) or in what it calls; else
/// null. Such an exit leaves the caller at once, past what follows the call.
const IR::Node* exitingCallee(const MethodInstance* mi, const Visitor_Context* where,
                              const ResolutionContext* context, ExitingCallees* known) {
    const IR::Node* callee = nullptr;
    const IR::P4Control* scope = nullptr;
    const IR::P4Control* around = nullptr;
    const IR::P4Program* program = nullptr;
    for (const auto* c = where; c != nullptr; c = c->parent) {
        if (around == nullptr && c->original != nullptr) around = c->original->to<IR::P4Control>();
        if (c->original != nullptr && c->original->is<IR::P4Program>())
            program = c->original->to<IR::P4Program>();
    }
    if (const auto* action = mi->to<ActionCall>()) {
        callee = action->action;
        // An action of the control around the call sees that control's names.
        if (around != nullptr && around->getDeclByName(action->action->name.name) == action->action)
            scope = around;
    } else if (const auto* apply = mi->to<ApplyMethod>(); apply && !apply->isTableApply()) {
        // The control of the instance applied, by its type's name.
        const IR::Type* type = instanceType(
            apply->object ? apply->object->to<IR::Declaration_Instance>() : nullptr);
        if (const auto* control = type ? context->resolveType(type) : nullptr)
            callee = scope = control->to<IR::P4Control>();
    }
    if (callee == nullptr) return nullptr;
    std::set<const IR::Node*> searched{callee};
    return FindExit::exits(program, callee, scope, &searched, known) ? callee : nullptr;
}

}  // namespace

const IR::Expression* GetWrittenExpressions::everything = new IR::Constant(0);

GetWrittenExpressions::GetWrittenExpressions(TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("GetWrittenExpressions");
}

void GetWrittenExpressions::add(const IR::Expression* e) {
    if (open.empty())
        written.insert(e);
    else
        open.back().push_back(e);
}

bool GetWrittenExpressions::preorder(const IR::MethodCallExpression* expression) {
    auto it = writtenUnder.find(expression);
    if (it != writtenUnder.end()) {
        for (const auto* e : it->second) add(e);
        return false;
    }
    open.emplace_back();
    return true;
}

void GetWrittenExpressions::postorder(const IR::MethodCallExpression* expression) {
    const MethodInstance* mi = MethodInstance::resolve(expression, this, typeMap);
    if (const auto* am = mi->to<ApplyMethod>(); am != nullptr && am->isTableApply()) {
        open.back().push_back(everything);
    } else {
        for (const auto* p : mi->substitution.getParametersInArgumentOrder()) {
            if (p->direction != IR::Direction::Out && p->direction != IR::Direction::InOut)
                continue;
            const auto* e = mi->substitution.lookup(p)->expression;
            LOG3("Expression is modified " << e);
            open.back().push_back(e);
        }
    }
    std::vector<const IR::Expression*> mine = std::move(open.back());
    open.pop_back();
    for (const auto* e : mine) add(e);
    writtenUnder.emplace(expression, std::move(mine));
}

DoSimplifyExpressions::DoSimplifyExpressions(TypeMap* typeMap,
                                             ordered_set<const IR::Expression*>* added)
    : typeMap(typeMap), added(added), sideEffects(typeMap), writtenBy(typeMap) {
    sideEffects.rememberFound();
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("DoSimplifyExpressions");
}

void DoSimplifyExpressions::forgetWalk() {
    sideEffects.forgetDeclarations();
    sideEffects.forgetFound();
    writtenBy.forgetDeclarations();
    writtenBy.forgetCalls();
    callFree.clear();
    exitingCallees.clear();
    callsUnderWay = 0;
}

Visitor::profile_t DoSimplifyExpressions::init_apply(const IR::Node* root) {
    auto result = Transform::init_apply(root);
    root->apply(nameGen);
    // A walk ended by an error left its tables behind.
    forgetWalk();
    return result;
}

void DoSimplifyExpressions::end_apply(const IR::Node* root) {
    INTERNAL_CHECK(toInsert.empty(), "DoSimplifyExpressions::end_apply orphaned declarations");
    INTERNAL_CHECK(statements.empty(), "DoSimplifyExpressions::end_apply orphaned statements");
    forgetWalk();
    Transform::end_apply(root);
}

bool DoSimplifyExpressions::hasSideEffects(const IR::Expression* e) const {
    if (callFree.check(e)) return false;
    return sideEffects.has(e, this, getChildContext());
}

cstring DoSimplifyExpressions::createTemporary(const IR::Type* type) {
    if (type != nullptr) type = type->getP4Type();
    INTERNAL_CHECK(type != nullptr && !type->is<IR::Type_Dontcare>(),
                   "Can't create don't-care temps");
    cstring name = nameGen.newName("tmp");
    // The temporary holds the value of the expression being visited: a
    // diagnostic about it (a type no variable can have) shows that.
    const IR::Node* holds = getOriginal();
    Util::SourceInfo position = holds != nullptr ? holds->srcInfo : Util::SourceInfo();
    toInsert.push_back(new IR::Declaration_Variable(position, IR::ID(name), type));
    return name;
}

const IR::Expression* DoSimplifyExpressions::addAssignment(Util::SourceInfo srcInfo,
                                                           cstring varName,
                                                           const IR::Expression* expression) {
    IR::ID id(varName);
    if (const auto* path = expression->to<IR::PathExpression>())
        id = IR::ID(Util::SourceInfo(), varName, path->path->name.originalName);
    const auto* left = new IR::PathExpression(new IR::Path(id));
    statements.push_back(new IR::AssignmentStatement(srcInfo, left, expression));
    const auto* copy = left->clone()->to<IR::Expression>();
    added->insert(copy);
    return copy;
}

bool DoSimplifyExpressions::mayAlias(const IR::Expression* left, const IR::Expression* right,
                                     const Visitor_Context* ctxt) const {
    ReadsWrites rw;
    return rw.mayAlias(left, right, ctxt);
}

bool DoSimplifyExpressions::containsHeaderType(const IR::Type* type) const {
    if (type->is<IR::Type_Header>()) return true;
    const auto* st = type->to<IR::Type_Struct>();
    if (st == nullptr) return false;
    for (const auto* field : st->fields) {
        const IR::Type* ft = typeMap->getType(field, true);
        if (ft->is<IR::Type_Header>() || containsHeaderType(ft)) return true;
    }
    return false;
}

const IR::Node* DoSimplifyExpressions::wrap(const IR::Statement* statement) {
    statements.push_back(statement);
    auto* block = new IR::BlockStatement(statements);
    statements.clear();
    return block;
}

bool DoSimplifyExpressions::underArgument() const {
    return inContextBelowStatement<IR::Argument>(getContext());
}

const IR::Node* DoSimplifyExpressions::postorder(IR::Expression* e) {
    LOG3("Visiting " << e);
    typeMap->cloneExpressionProperties(e, getOriginal<IR::Expression>());
    return e;
}

const IR::Node* DoSimplifyExpressions::preorder(IR::Operation_Unary* e) {
    LOG3("Visiting " << e);
    const IR::Type* type = typeOf(getOriginal<IR::Expression>());
    visit(e->expr);
    INTERNAL_CHECK(e->expr != nullptr, "Null expression->expr");
    setType(e, type);
    prune();
    return e;
}

const IR::Node* DoSimplifyExpressions::preorder(IR::Operation_Binary* e) {
    LOG3("Visiting " << e);
    const auto* original = getOriginal<IR::Operation_Binary>();
    const IR::Type* type = typeOf(original);
    prune();
    if (!hasSideEffects(original)) {
        setType(e, type);
        return e;
    }
    if (hasSideEffects(original->right)) {
        const IR::Type* leftType = typeOf(original->left);
        cstring tmp = createTemporary(leftType);
        visit(e->left);
        INTERNAL_CHECK(e->left != nullptr, "Null expression->left");
        e->left = addAssignment(e->srcInfo, tmp, e->left);
        setType(e->left, leftType);
    } else {
        visit(e->left);
        INTERNAL_CHECK(e->left != nullptr, "Null expression->left");
    }
    visit(e->right);
    setType(e, type);
    // A set (a range, a mask) is no value a variable can hold; its bounds
    // have been computed into temporaries above, which is all it needs.
    if (type->is<IR::Type_Set>()) return e;
    cstring tmp = createTemporary(type);
    const auto* path = addAssignment(e->srcInfo, tmp, e);
    setType(path, type);
    return path;
}

const IR::Node* DoSimplifyExpressions::shortCircuit(IR::Operation_Binary* e) {
    LOG3("Visiting " << e);
    const auto* original = getOriginal<IR::Operation_Binary>();
    const IR::Type* type = typeOf(original);
    prune();
    if (!hasSideEffects(original)) {
        setType(e, type);
        return e;
    }
    visit(e->left);
    INTERNAL_CHECK(e->left != nullptr, "Null expression->left");
    bool isAnd = e->is<IR::LAnd>();
    const auto* constant = new IR::BoolLiteral(!isAnd);
    cstring tmp = createTemporary(type);
    const auto* ifTrue = new IR::AssignmentStatement(
        e->srcInfo, new IR::PathExpression(new IR::Path(IR::ID(tmp))), constant);
    auto saved = statements;
    statements.clear();
    visit(e->right);
    const auto* path = addAssignment(e->srcInfo, tmp, e->right);
    auto* elseBranch = new IR::BlockStatement(statements);
    statements = saved;
    const IR::Expression* condition = e->left;
    if (isAnd) {
        condition = new IR::LNot(condition);
        setType(condition, type);
    }
    statements.push_back(new IR::IfStatement(e->srcInfo, condition, ifTrue, elseBranch));
    setType(path, type);
    return path;
}

const IR::Node* DoSimplifyExpressions::preorder(IR::Mux* e) {
    LOG3("Visiting " << e);
    const IR::Type* type = typeOf(getOriginal<IR::Expression>());
    prune();
    visit(e->e0);
    INTERNAL_CHECK(e->e0 != nullptr, "Null expression->e0");
    cstring tmp = createTemporary(type);
    auto saved = statements;
    statements.clear();
    visit(e->e1);
    addAssignment(e->srcInfo, tmp, e->e1);
    auto* thenBlock = new IR::BlockStatement(statements);
    statements.clear();
    visit(e->e2);
    const auto* path = addAssignment(e->srcInfo, tmp, e->e2);
    auto* elseBlock = new IR::BlockStatement(statements);
    statements = saved;
    statements.push_back(new IR::IfStatement(e->e0, thenBlock, elseBlock));
    setType(path, type);
    return path;
}

// A hit or miss test stays where it is as an if condition (maybe under one
// negation) or as the value of an assignment.
bool DoSimplifyExpressions::isTableTestInPlace(const IR::Expression*) const {
    const Visitor_Context* c = getContext();
    if (c == nullptr) return false;
    if (c->node->is<IR::BaseAssignmentStatement>()) return true;
    if (c->node->is<IR::IfStatement>()) return true;
    if (c->node->is<IR::LNot>() && c->parent != nullptr && c->parent->node->is<IR::IfStatement>())
        return true;
    return false;
}

const IR::Node* DoSimplifyExpressions::preorder(IR::Member* e) {
    LOG3("Visiting " << e);
    const auto* original = getOriginal<IR::Member>();
    const IR::Type* type = typeOf(original);
    prune();
    const IR::Expression* result = e;
    if (hasSideEffects(original) || underArgument() || indexesFirst) {
        visit(e->expr);
        INTERNAL_CHECK(e->expr != nullptr, "Null expression->expr");
        if (TableApplySolver::isHit(original, this, typeMap) != nullptr ||
            TableApplySolver::isMiss(original, this, typeMap) != nullptr) {
            if (!isTableTestInPlace(original)) {
                INTERNAL_CHECK(type->is<IR::Type_Boolean>(), "%1%: not boolean", type);
                cstring tmp = createTemporary(type);
                const auto* path = new IR::PathExpression(new IR::Path(IR::ID(tmp)));
                statements.push_back(new IR::AssignmentStatement(path, e));
                setType(e, type);
                result = path->clone()->to<IR::Expression>();
            }
        }
    }
    setType(result, type);
    if (isWrite()) typeMap->setLeftValue(result);
    return result;
}

const IR::Node* DoSimplifyExpressions::preorder(IR::ArrayIndex* e) {
    LOG3("Visiting " << e);
    const auto* original = getOriginal<IR::ArrayIndex>();
    const IR::Type* type = typeOf(original);
    prune();
    if (hasSideEffects(original) || underArgument() || indexesFirst) {
        visit(e->left);
        INTERNAL_CHECK(e->left != nullptr, "Null expression->left");
        visit(e->right);
        INTERNAL_CHECK(e->right != nullptr, "Null expression->right");
        if (added->count(e->right) == 0 && !e->right->is<IR::Constant>()) {
            const IR::Type* indexType = typeOf(original->right);
            cstring tmp = createTemporary(indexType);
            e->right = addAssignment(e->srcInfo, tmp, e->right);
            setType(e->right, indexType);
        }
    }
    setType(e, type);
    if (isWrite()) typeMap->setLeftValue(e);
    return e;
}

const IR::Node* DoSimplifyExpressions::preorder(IR::ListExpression* e) {
    const auto* original = getOriginal<IR::ListExpression>();
    bool any = false;
    for (const auto* c : original->components)
        if (hasSideEffects(c)) {
            any = true;
            break;
        }
    if (!any) return e;
    LOG3("Dismantling " << e);
    prune();
    IR::Vector<IR::Expression> components;
    for (size_t i = 0; i < e->components.size(); i++) {
        const IR::Type* type = typeOf(original->components.at(i));
        cstring tmp = createTemporary(type);
        const IR::Expression* c = e->components.at(i);
        visit(c);
        const auto* path = addAssignment(e->srcInfo, tmp, c);
        setType(path, type);
        components.push_back(path);
    }
    e->components = components;
    setType(e, typeOf(original));
    return e;
}

const IR::Node* DoSimplifyExpressions::preorder(IR::StructExpression* e) {
    const auto* original = getOriginal<IR::StructExpression>();
    bool any = false;
    for (const auto* c : original->components)
        if (hasSideEffects(c->expression)) {
            any = true;
            break;
        }
    if (!any) return e;
    LOG3("Dismantling " << e);
    prune();
    IR::IndexedVector<IR::NamedExpression> components;
    for (size_t i = 0; i < e->components.size(); i++) {
        const IR::NamedExpression* c = e->components.at(i);
        const IR::Type* type = typeOf(original->components.at(i)->expression);
        cstring tmp = createTemporary(type);
        visit(c);
        const auto* path = addAssignment(e->srcInfo, tmp, c->expression);
        setType(path, type);
        components.push_back(new IR::NamedExpression(c->srcInfo, c->name, path));
    }
    e->components = components;
    setType(e, typeOf(original));
    return e;
}

const IR::Node* DoSimplifyExpressions::preorder(IR::MethodCallExpression* e) {
    LOG3("Visiting " << e);
    const auto* original = getOriginal<IR::MethodCallExpression>();
    const IR::Type* type = typeOf(original);
    if (!hasSideEffects(original)) return e;
    prune();

    const MethodInstance* mi = MethodInstance::resolve(original, this, typeMap);
    // The calls in the arguments are handled below, in this same place.
    if (callsUnderWay == 0) writtenBy.forgetCalls();
    ++callsUnderWay;
    struct Leave {
        int& count;
        ~Leave() { --count; }
    } leave{callsUnderWay};
    writtenBy.setCalledBy(this);
    original->apply(writtenBy, getChildContext());
    const auto& parameters = mi->substitution.getParametersInArgumentOrder();
    bool argumentSideEffects = false;
    for (const auto* p : parameters)
        if (hasSideEffects(mi->substitution.lookup(p)->expression)) {
            argumentSideEffects = true;
            break;
        }
    // An action called directly takes a directionless argument as an in one:
    // evaluated once, at the call, in order with the others. The order only
    // shows when some argument has a side effect; otherwise the argument is
    // left as it is.
    bool bindsDirectionless = mi->is<ActionCall>() && argumentSideEffects;
    auto leftAsIs = [bindsDirectionless](const IR::Parameter* p) {
        return p->direction == IR::Direction::None && !bindsDirectionless;
    };

    const IR::Node* exits = exitingCallee(mi, getContext(), this, &exitingCallees);
    ordered_set<const IR::Parameter*> useTemporary;
    ordered_set<const IR::Expression*> written;
    for (const auto* p : parameters) {
        if (leftAsIs(p)) continue;
        const IR::Argument* argument = mi->substitution.lookup(p);
        if (writtenBy.written.count(GetWrittenExpressions::everything) != 0) {
            LOG3("Detected table application, using temporaries for all parameters "
                 << argument);
            for (const auto* q : parameters) useTemporary.insert(q);
            break;
        }
        for (const auto* w : writtenBy.written) written.insert(w);
        const IR::Expression* ae = argument->expression;
        if (hasSideEffects(ae)) {
            LOG3("Using temporary for " << e << " param " << p << " arg side effect");
            useTemporary.insert(p);
        } else if (argumentSideEffects && holdsStateRead(ae, this, typeMap, getChildContext())) {
            // Read at the call, it would follow the side effects of the
            // arguments after it.
            LOG3("Using temporary for " << e << " param " << p << " call beside a side effect");
            useTemporary.insert(p);
        } else if (ae->is<IR::AbstractSlice>() && (p->direction == IR::Direction::Out ||
                                                   p->direction == IR::Direction::InOut)) {
            // The inliners copy a slice back before an exit of the callee
            // too; a temporary's copy back would follow the call only.
            LOG3("Using temporary for " << e << " param " << p << " since it is an out slice");
            if (exits == nullptr) useTemporary.insert(p);
        } else if (containsHeaderType(typeMap->getType(p, true)) &&
                   (ae->is<IR::ListExpression>() || ae->is<IR::StructExpression>())) {
            LOG3("Using temporary for " << e << " param " << p << " assigning tuple to header");
            useTemporary.insert(p);
        }
    }
    // The inliner gives a parser or control applied with overlapping
    // arguments copies of its own, which an exit in the callee copies back
    // first; an out or inout copy made here would be copied back after the
    // call only, which such an exit skips.
    // An inout argument that a later argument's side effect writes is
    // copied in here, before that side effect: the inliner's copy would read
    // the value after it.
    const auto* apply = mi->to<ApplyMethod>();
    bool inlinerCopies = apply != nullptr && !apply->isTableApply();
    // The action inliner, too, copies every argument of a direct call and
    // copies the out and inout ones back, in parameter order, before an
    // exit as well as at the end. Where the action exits and the arguments
    // come in that order, those copies do what temporaries made here would,
    // whose copies back an exit would skip.
    if (mi->is<ActionCall>() && exits != nullptr) {
        const auto& declared = mi->substitution.getParameterList()->parameters;
        inlinerCopies = std::equal(parameters.begin(), parameters.end(), declared.begin(),
                                   declared.end());
    }
    // Two written arguments that share fields are one warning, not one each.
    std::set<std::pair<const IR::Expression*, const IR::Expression*>> warned;
    for (const auto* p : parameters) {
        if (useTemporary.count(p) != 0) continue;
        const IR::Expression* ae = mi->substitution.lookup(p)->expression;
        if (typeMap->isCompileTimeConstant(ae)) continue;
        for (const auto* w : written) {
            if (w == ae) continue;
            if (!mayAlias(ae, w, getContext())) continue;
            LOG3("Using temporary for " << e << " param " << p << " aliasing" << w);
            if ((p->direction == IR::Direction::Out || p->direction == IR::Direction::InOut) &&
                warning_enabled(this, ErrorType::WARN_ORDERING) && warned.count({w, ae}) == 0) {
                // Both quoted as written: the compiler's form shows folded
                // constants ("hs[1w0]" for "hs[(bit<1>)0]").
                cstring other = Util::writtenText(w->srcInfo);
                if (other.isNullOrEmpty())
                    Util::warningAsWrittenOnce(
                        ErrorType::WARN_ORDERING,
                        "%1%%2%: 'out' argument has fields in common with %3%", ae, w);
                else
                    Util::warningAsWrittenOnce(
                        ErrorType::WARN_ORDERING,
                        "%1%%2%: 'out' argument has fields in common with %3%%4%", ae, other,
                        w->srcInfo);
                warned.emplace(ae, w);
            }
            if (!inlinerCopies || p->direction == IR::Direction::In ||
                p->direction == IR::Direction::None ||
                (p->direction == IR::Direction::InOut && argumentSideEffects))
                useTemporary.insert(p);
            break;
        }
    }
    // Out and inout arguments that share fields are copied back in argument
    // order, the last one's value winning. The inliner copies back (or
    // writes directly) those without a temporary at the end of the callee,
    // before the copies made here, which follow the call: where one with a
    // temporary (a slice, an inout before a side effect) comes before one
    // without that it overlaps, all of them get one, so that the copies back
    // keep their order.
    if (inlinerCopies) {
        std::vector<const IR::Expression*> writtenArguments;
        std::vector<const IR::Parameter*> writers;
        for (const auto* p : parameters) {
            if (p->direction != IR::Direction::Out && p->direction != IR::Direction::InOut)
                continue;
            const IR::Expression* ae = mi->substitution.lookup(p)->expression;
            if (ae->is<IR::DefaultExpression>() || typeMap->isCompileTimeConstant(ae)) continue;
            writers.push_back(p);
            writtenArguments.push_back(ae);
        }
        ordered_set<const IR::Parameter*> overlapping;
        bool outOfOrder = false;
        for (size_t i = 0; i < writers.size(); i++)
            for (size_t j = i + 1; j < writers.size(); j++) {
                if (!mayAlias(writtenArguments[i], writtenArguments[j], getContext())) continue;
                overlapping.insert(writers[i]);
                overlapping.insert(writers[j]);
                if (useTemporary.count(writers[i]) != 0 && useTemporary.count(writers[j]) == 0)
                    outOfOrder = true;
            }
        if (outOfOrder) {
            for (const auto* p : overlapping) {
                LOG3("Using temporary for " << e << " param " << p
                                            << " overlapping an earlier argument's temporary");
                useTemporary.insert(p);
            }
        }
    }

    visit(e->method);
    IR::IndexedVector<IR::StatOrDecl> copyBack;
    auto* arguments = new IR::Vector<IR::Argument>();
    for (const auto* p : parameters) {
        const IR::Argument* argument = mi->substitution.lookup(p);
        // A directionless argument is passed on as it is unless it needs a temporary.
        if (p->direction == IR::Direction::None && (leftAsIs(p) || useTemporary.count(p) == 0)) {
            arguments->push_back(argument);
            continue;
        }
        // "_" has no value to copy in and nowhere to copy back to; it
        // becomes a fresh variable of its own later.
        bool temp =
            useTemporary.count(p) != 0 && !argument->expression->is<IR::DefaultExpression>();
        LOG3("Transforming " << argument << " for " << p << (temp ? " with " : " without ")
                             << "temporary");
        const IR::Argument* visited = argument;
        visit(visited);
        const IR::Expression* argex = visited->expression;
        INTERNAL_CHECK(argex != nullptr, "Null argex");
        if (temp) {
            if (temporaries.count(argex) != 0) {
                LOG3("Already a temporary " << argex);
            } else {
                LOG3("Not a temporary " << argex);
                const IR::Type* paramType = typeMap->getType(p, true);
                if (paramType->is<IR::Type_Dontcare>())
                    paramType = typeOf(argument->expression);
                cstring tmp = createTemporary(paramType);
                const auto* path = new IR::PathExpression(new IR::Path(IR::ID(tmp)));
                setType(path, paramType);
                typeMap->setLeftValue(path);
                if (p->direction != IR::Direction::Out) {
                    const auto* left = path->clone()->to<IR::Expression>();
                    setType(left, paramType);
                    typeMap->setLeftValue(left);
                    statements.push_back(new IR::AssignmentStatement(left, argex));
                    LOG3(left << " = " << argex);
                }
                if (p->direction == IR::Direction::Out || p->direction == IR::Direction::InOut) {
                    CloneExpressions c1, c2;
                    const auto* target = argex->apply(c1)->to<IR::Expression>();
                    const auto* source = path->apply(c2)->to<IR::Expression>();
                    auto* assign = new IR::AssignmentStatement(target, source);
                    copyBack.push_back(assign);
                    LOG3("Will copy out value " << assign);
                }
                argex = path;
            }
        }
        arguments->push_back(new IR::Argument(argument->srcInfo, argument->name, argex));
    }

    if (!copyBack.empty() && exits != nullptr) {
        const auto* name = exits->to<IR::IDeclaration>();
        Util::errorAsWritten(
            ErrorType::ERR_UNSUPPORTED,
            "%1%%2%: an exit in %3% would skip copying back the arguments of this call, which "
            "are evaluated apart for their side effects or overlap; compute them into "
            "variables before the call",
            original, name ? name->getName() : IR::ID());
    }
    const IR::Node* parent = getContext() != nullptr ? getContext()->node : nullptr;
    bool tableTest = parent != nullptr && parent->is<IR::Member>() &&
                     (TableApplySolver::isHit(getContext()->original->to<IR::Expression>(), this,
                                              typeMap) != nullptr ||
                      TableApplySolver::isMiss(getContext()->original->to<IR::Expression>(),
                                               this, typeMap) != nullptr ||
                      TableApplySolver::isActionRun(
                          getContext()->original->to<IR::Expression>(), this, typeMap) != nullptr);
    if (!arguments->equiv(*e->arguments)) e->arguments = arguments;
    setType(e, type);

    const IR::Expression* result = e;
    if (type->is<IR::Type_Void>() || (parent != nullptr && parent->is<IR::MethodCallStatement>())) {
        if (!copyBack.empty()) {
            statements.push_back(new IR::MethodCallStatement(e->srcInfo, e));
            callMovedOut = true;
        }
    } else if (tableTest ||
               (parent != nullptr && parent->is<IR::AssignmentStatement>() && copyBack.empty())) {
        // stays in place
    } else {
        cstring tmp = createTemporary(type);
        const auto* path = new IR::PathExpression(new IR::Path(IR::ID(tmp)));
        statements.push_back(new IR::AssignmentStatement(path, e));
        const auto* copy = path->clone()->to<IR::Expression>();
        temporaries.insert(copy);
        LOG3("Is temporary " << copy);
        setType(copy, type);
        LOG3(original << " replaced with " << copy << " = " << e);
        result = copy;
    }
    for (const auto* s : copyBack) statements.push_back(s);
    return result;
}

namespace {

/// `left op right` for the operator of `a op= b`.
const IR::Expression* compoundOperation(const IR::OpAssignmentStatement* s,
                                        const IR::Expression* left,
                                        const IR::Expression* right) {
#define OPERATION(Assign, Op) \
    if (s->is<IR::Assign>()) return new IR::Op(s->srcInfo, left, right);
    OPERATION(MulAssign, Mul)
    OPERATION(DivAssign, Div)
    OPERATION(ModAssign, Mod)
    OPERATION(AddAssign, Add)
    OPERATION(SubAssign, Sub)
    OPERATION(AddSatAssign, AddSat)
    OPERATION(SubSatAssign, SubSat)
    OPERATION(ShlAssign, Shl)
    OPERATION(ShrAssign, Shr)
    OPERATION(BAndAssign, BAnd)
    OPERATION(BOrAssign, BOr)
    OPERATION(BXorAssign, BXor)
#undef OPERATION
    INTERNAL_BUG("%1%: unexpected compound assignment", s);
}

}  // namespace

// The left side names its l-value before the right side runs: when the right
// side has side effects, the indexes in the left side are computed first, and
// `a op= b` reads `a` before `b` runs, as `a = a op b` does.
const IR::Node* DoSimplifyExpressions::preorder(IR::BaseAssignmentStatement* s) {
    const auto* original = getOriginal<IR::BaseAssignmentStatement>();
    if (!hasSideEffects(original->right)) return s;
    prune();
    indexesFirst = true;
    visit(s->left, "left", 0);
    indexesFirst = false;
    const auto* compound = s->to<IR::OpAssignmentStatement>();
    if (compound == nullptr) {
        visit(s->right, "right", 1);
        return postorder(s);
    }
    const IR::Type* type = typeOf(original->left);
    cstring tmp = createTemporary(type);
    CloneExpressions cloner;
    const auto* read = s->left->apply(cloner)->to<IR::Expression>();
    const auto* value = addAssignment(s->srcInfo, tmp, read);
    setType(value, type);
    visit(s->right, "right", 1);
    const IR::Expression* operation = compoundOperation(compound, value, s->right);
    setType(operation, type);
    return wrap(new IR::AssignmentStatement(s->srcInfo, s->left, operation));
}

const IR::Node* DoSimplifyExpressions::postorder(IR::BaseAssignmentStatement* s) {
    if (statements.empty()) return s;
    return wrap(s);
}

const IR::Node* DoSimplifyExpressions::postorder(IR::ReturnStatement* s) {
    if (statements.empty()) return s;
    return wrap(s);
}

// The side effects of an initializer in a block or parser state must run
// before the declaration, not before whatever statement comes next.
const IR::Node* DoSimplifyExpressions::postorder(IR::Declaration_Variable* d) {
    if (statements.empty()) return d;
    const IR::Node* parent = getContext() != nullptr ? getContext()->node : nullptr;
    if (parent == nullptr || (!parent->is<IR::BlockStatement>() && !parent->is<IR::ParserState>()))
        return d;
    auto* result = new IR::IndexedVector<IR::StatOrDecl>(statements);
    result->push_back(d);
    statements.clear();
    return result;
}

const IR::Node* DoSimplifyExpressions::preorder(IR::MethodCallStatement* s) {
    callMovedOut = false;
    // A call on a name, member or constant element without arguments has
    // nothing to evaluate first nor to copy back: it stays as it is.
    if (isArgumentlessCallOnPlainReference(s, [](const IR::Expression*) { return true; })) prune();
    return s;
}

const IR::Node* DoSimplifyExpressions::postorder(IR::MethodCallStatement* s) {
    bool moved = callMovedOut;
    callMovedOut = false;
    if (statements.empty()) return s;
    if (!moved) statements.push_back(s);
    const IR::Node* result;
    if (statements.size() == 1)
        result = statements.at(0);
    else
        result = new IR::BlockStatement(statements);
    statements.clear();
    return result;
}

const IR::Node* DoSimplifyExpressions::preorder(IR::IfStatement* s) {
    visit(s->condition);
    const IR::Node* result = s;
    if (!statements.empty()) result = wrap(s);
    visit(s->ifTrue);
    if (s->ifFalse != nullptr) visit(s->ifFalse);
    prune();
    return result;
}

const IR::Node* DoSimplifyExpressions::preorder(IR::SwitchStatement* s) {
    visit(s->expression);
    const IR::Node* result = s;
    if (!statements.empty()) result = wrap(s);
    IR::Vector<IR::SwitchCase> cases;
    for (const IR::SwitchCase* c : s->cases) {
        visit(c);
        cases.push_back(c);
    }
    s->cases = cases;
    prune();
    return result;
}

// Only the block of a case runs; its label is a compile-time value.
const IR::Node* DoSimplifyExpressions::preorder(IR::SwitchCase* c) {
    if (c->statement != nullptr) visit(c->statement, "statement");
    prune();
    return c;
}

// The arguments of an instance are compile-time values; the bodies of the
// abstract methods it implements are run-time code.
const IR::Node* DoSimplifyExpressions::preorder(IR::Declaration_Instance* d) {
    if (d->initializer != nullptr) visit(d->initializer, "initializer");
    prune();
    return d;
}

// The condition is tested before every iteration; statements computing it
// could stand neither before the loop (once only) nor in the body (after the
// test). They are refused, and dropped so that the body stays as written.
const IR::Node* DoSimplifyExpressions::preorder(IR::ForStatement* s) {
    setChildName("init");
    s->init.visit_children(*this, "init");
    // Taken before the visit, which may leave a temporary in its place.
    const auto where = s->condition != nullptr ? s->condition->srcInfo : s->srcInfo;
    if (s->condition != nullptr) visit(s->condition, "condition", 1000);
    if (!statements.empty()) {
        error(ErrorType::ERR_INVALID, "%1%Side effects in for condition not supported", where);
        statements.clear();
    }
    visit(s->body, "body");
    setChildName("updates");
    s->updates.visit_children(*this, "updates");
    prune();
    return s;
}

// The collection is computed once, before the loop; the body's statements
// get their own pending statements.
const IR::Node* DoSimplifyExpressions::preorder(IR::ForInStatement* s) {
    if (s->decl != nullptr) visit(s->decl);
    visit(s->collection);
    const IR::Node* result = s;
    if (!statements.empty()) result = wrap(s);
    visit(s->body);
    prune();
    return result;
}

const IR::Node* DoSimplifyExpressions::preorder(IR::SelectExpression* e) {
    visit(e->select);
    prune();
    return e;
}

const IR::Node* DoSimplifyExpressions::postorder(IR::ParserState* s) {
    if (s->selectExpression == nullptr || statements.empty()) return s;
    for (const auto* st : statements) s->components.push_back(st);
    statements.clear();
    return s;
}

const IR::Node* DoSimplifyExpressions::postorder(IR::P4Control* c) {
    for (const auto* d : toInsert) c->controlLocals.push_back(d);
    toInsert.clear();
    return c;
}

const IR::Node* DoSimplifyExpressions::postorder(IR::P4Parser* p) {
    for (const auto* d : toInsert) p->parserLocals.push_back(d);
    toInsert.clear();
    return p;
}

const IR::BlockStatement* DoSimplifyExpressions::prependDeclarations(
    const IR::BlockStatement* body) {
    if (toInsert.empty()) return body;
    IR::IndexedVector<IR::StatOrDecl> components;
    for (const auto* d : toInsert) components.push_back(d);
    for (const auto* c : body->components) components.push_back(c);
    toInsert.clear();
    return new IR::BlockStatement(body->srcInfo, body->annotations, components);
}

const IR::Node* DoSimplifyExpressions::postorder(IR::P4Action* a) {
    a->body = prependDeclarations(a->body);
    return a;
}

const IR::Node* DoSimplifyExpressions::postorder(IR::Function* f) {
    f->body = prependDeclarations(f->body);
    return f;
}

Visitor::profile_t KeySideEffect::init_apply(const IR::Node* root) {
    auto result = Transform::init_apply(root);
    root->apply(nameGen);
    return result;
}

void KeySideEffect::end_apply(const IR::Node* root) {
    sideEffects.forgetDeclarations();
    tableApplied.forgetDeclarations();
    Transform::end_apply(root);
}

const IR::Node* KeySideEffect::preorder(IR::P4Control* control) {
    control->controlLocals.visit_children(*this, "controlLocals");
    // A statement changes only where it applies a table whose key was
    // pulled out, and the tables a body applies are declared before it.
    if (!insertions.empty()) visit(control->body, "body");
    prune();
    return control;
}

const IR::Node* KeySideEffect::preorder(IR::P4Table* table) {
    if (invokedInKey->count(getOriginal<IR::P4Table>()) != 0) {
        LOG2("Will not analyze key of " << table);
        prune();
    }
    return table;
}

const IR::Node* KeySideEffect::preorder(IR::Key* key) {
    LOG3("Visiting " << key);
    for (const auto* element : key->keyElements) {
        if (sideEffects.has(element->expression, this, getChildContext())) {
            LOG3("Will pull out " << key);
            return key;
        }
    }
    prune();
    return key;
}

const IR::Node* KeySideEffect::postorder(IR::KeyElement* element) {
    LOG3("Extracting key element " << element);
    const auto* table = findOrigCtxt<IR::P4Table>();
    INTERNAL_CHECK(table != nullptr, "Null table");
    TableInsertions*& insertion = insertions[table];
    if (insertion == nullptr) insertion = new TableInsertions();
    cstring name = nameGen.newName("key");
    const IR::Type* type = typeMap->getType(getOriginal<IR::KeyElement>()->expression, true);
    insertion->declarations.push_back(
        new IR::Declaration_Variable(IR::ID(Util::SourceInfo(), name, name), type->getP4Type()));
    insertion->statements.push_back(new IR::AssignmentStatement(
        element->expression->srcInfo, new IR::PathExpression(new IR::Path(IR::ID(name))),
        element->expression));
    element->expression = new IR::PathExpression(new IR::Path(IR::ID(name)));
    LOG2("Created new key expression " << element);
    return element;
}

const IR::Node* KeySideEffect::postorder(IR::P4Table* table) {
    auto it = insertions.find(getOriginal<IR::P4Table>());
    if (it == insertions.end()) return table;
    auto* result = new IR::IndexedVector<IR::Declaration>();
    for (const auto* d : it->second->declarations) result->push_back(d);
    result->push_back(table);
    return result;
}

const IR::Node* KeySideEffect::doStatement(const IR::Statement* statement,
                                           const IR::Expression* expression,
                                           const Visitor_Context* ctxt) {
    LOG3("Visiting " << getOriginal());
    tableApplied.setCalledBy(this);
    expression->apply(tableApplied, ctxt);
    if (tableApplied.appliedTable == nullptr) return statement;
    auto it = insertions.find(tableApplied.appliedTable);
    if (it == insertions.end()) return statement;
    IR::IndexedVector<IR::StatOrDecl> components;
    for (const auto* s : it->second->statements) components.push_back(s->clone());
    components.push_back(statement);
    return new IR::BlockStatement(components);
}

SideEffectOrdering::SideEffectOrdering(TypeMap* typeMap, bool skipSideEffectOrdering,
                                       TypeChecking* typeChecking) {
    setName("SideEffectOrdering");
    if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap, false);
    if (skipSideEffectOrdering) return;
    addPasses({new TypeChecking(nullptr, typeMap, false),
               new DoSimplifyExpressions(typeMap, &added), typeChecking,
               new TablesInActions(typeMap), new TablesInKeys(typeMap, &invokedInKey),
               new KeySideEffect(typeMap, &invokedInKey)});
}

}  // namespace P4
