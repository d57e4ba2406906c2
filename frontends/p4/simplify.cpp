#include "frontends/p4/simplify.h"

#include "frontends/p4/sideEffects.h"
#include "frontends/p4/tableApply.h"
#include "frontends/p4/visitContext.h"
#include "lib/error.h"
#include "lib/log.h"

namespace P4 {

namespace {

/// Whether an expression holds a call that has side effects whatever it
/// calls: an `apply`, a constructor call, or a call whose method has no
/// type yet. Only the other calls need the side-effect inspector, which
/// resolves them.
class FindSureSideEffects : public Inspector {
    const TypeMap* typeMap;

 public:
    bool found = false;
    explicit FindSureSideEffects(const TypeMap* typeMap) : typeMap(typeMap) {}
    bool preorder(const IR::MethodCallExpression* call) override {
        const auto* member = call->method->to<IR::Member>();
        if (typeMap->getType(call->method) == nullptr ||
            (member != nullptr && member->member.name == "apply"))
            found = true;
        return !found;
    }
    bool preorder(const IR::ConstructorCallExpression*) override { return !(found = true); }
};

}  // namespace

DoSimplifyControlFlow::DoSimplifyControlFlow(TypeMap* typeMap, bool foldInlinedFrom)
    : typeMap(typeMap), foldInlinedFrom(foldInlinedFrom) {
    if (typeMap == nullptr) INTERNAL_BUG("Null typeMap");
    visitSharedOnce = false;
    setName("DoSimplifyControlFlow");
}

// A call without a resolved type counts as having side effects: the
// conservative answer only keeps statements that could have gone. Typed
// calls go to the side-effect inspector, which knows `isValid` and the
// "noSideEffects" methods.
bool DoSimplifyControlFlow::hasSideEffects(const IR::Expression* expression) const {
    FindSureSideEffects finder(typeMap);
    expression->apply(finder);
    if (finder.found) return true;
    return SideEffects::check(expression, this, typeMap, getContext());
}

/// The table application whose `action_run` the expression reads, or null.
const IR::MethodCallExpression* DoSimplifyControlFlow::actionRunCall(
    const IR::Expression* expression) const {
    const auto* member = expression->to<IR::Member>();
    if (member == nullptr || member->member.name != IR::Type_Table::action_run.name) return nullptr;
    const auto* call = member->expr->to<IR::MethodCallExpression>();
    if (call == nullptr) return nullptr;
    if (typeMap->getType(call->method) != nullptr) {
        if (TableApplySolver::isActionRun(expression, this, typeMap) == nullptr) return nullptr;
        return member->expr->checkedTo<IR::MethodCallExpression>();
    }
    // Untyped program: only the syntactic shape `t.apply().action_run` counts.
    const auto* method = call->method->to<IR::Member>();
    if (method == nullptr || method->member.name != "apply") return nullptr;
    return call;
}

const IR::Node* DoSimplifyControlFlow::postorder(IR::EmptyStatement* statement) {
    LOG3("Visiting " << getOriginal());
    const Visitor_Context* c = nullptr;
    const auto* ancestor = findContext<IR::Statement>(c);
    if (ancestor == nullptr || ancestor->is<IR::BlockStatement>()) return nullptr;
    return statement;
}

const IR::Node* DoSimplifyControlFlow::postorder(IR::IfStatement* statement) {
    LOG3("Visiting " << getOriginal());
    if (const auto* negation = statement->condition->to<IR::LNot>()) {
        statement->condition = negation->expr;
        if (statement->ifFalse == nullptr) statement->ifFalse = new IR::EmptyStatement();
        std::swap(statement->ifTrue, statement->ifFalse);
    }
    if (hasSideEffects(statement->condition)) return statement;
    if (statement->ifTrue->is<IR::EmptyStatement>() &&
        (statement->ifFalse == nullptr || statement->ifFalse->is<IR::EmptyStatement>()))
        return new IR::EmptyStatement(statement->srcInfo);
    return statement;
}

const IR::Node* DoSimplifyControlFlow::postorder(IR::BlockStatement* statement) {
    LOG3("Visiting " << getOriginal());
    const IR::Node* parent = ownerNode(getContext());
    if (!statement->annotations.empty()) {
        bool onlyInlinedFrom =
            foldInlinedFrom && statement->annotations.size() == 1 &&
            statement->annotations.at(0)->name.name == IR::Annotation::inlinedFromAnnotation;
        if (!onlyInlinedFrom) {
            const auto* parentBlock = parent ? parent->to<IR::BlockStatement>() : nullptr;
            if (parentBlock == nullptr) return statement;
            for (const auto* annotation : statement->annotations) {
                const IR::Annotation* same = nullptr;
                for (const auto* candidate : parentBlock->annotations) {
                    if (candidate->name.name == annotation->name.name) {
                        same = candidate;
                        break;
                    }
                }
                if (same == nullptr || !same->equiv(*annotation)) return statement;
            }
        }
    }
    if (parent == nullptr) INTERNAL_BUG("Null parent");
    if (parent->is<IR::SwitchCase>() || parent->is<IR::P4Control>() ||
        parent->is<IR::Function>() || parent->is<IR::P4Action>())
        return statement;
    if (!inContext<IR::Statement>(getContext()) && !inContext<IR::ParserState>(getContext()))
        return statement;
    bool allStatements = true;
    for (const auto* component : statement->components)
        if (!component->is<IR::Statement>()) allStatements = false;
    if ((parent->is<IR::BlockStatement>() || parent->is<IR::ParserState>()) && allStatements)
        return &statement->components;
    if (statement->components.empty()) return new IR::EmptyStatement(statement->srcInfo);
    if (statement->components.size() == 1 && statement->components.at(0)->is<IR::Statement>())
        return statement->components.at(0);
    return statement;
}

const IR::Node* DoSimplifyControlFlow::postorder(IR::SwitchStatement* statement) {
    LOG3("Visiting " << getOriginal());
    if (statement->cases.empty()) {
        if (const auto* call = actionRunCall(statement->expression)) {
            LOG2("Removing switch statement " << statement << " keeping " << call);
            return new IR::MethodCallStatement(statement->srcInfo, call);
        }
        if (hasSideEffects(statement->expression)) return statement;
        LOG2("Removing switch statement " << statement);
        return nullptr;
    }
    const auto* last = statement->cases.back();
    if (last->statement != nullptr) return statement;
    warn(ErrorType::WARN_MISSING, "%1%: fallthrough with no statement", last);
    auto* copy = last->clone();
    copy->statement = new IR::BlockStatement();
    statement->cases.back() = copy;
    return statement;
}

}  // namespace P4
