#include "frontends/p4/simplify.h"

#include <algorithm>
#include <vector>

#include "frontends/p4/def_use.h"
#include "frontends/p4/sideEffects.h"
#include "frontends/p4/tableApply.h"
#include "frontends/p4/visitContext.h"
#include "lib/error.h"
#include "lib/log.h"
#include "lib/written_text.h"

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

/// Whether a return stands anywhere below the node.
class FindReturn : public Inspector {
 public:
    bool found = false;
    bool preorder(const IR::ReturnStatement*) override { return !(found = true); }
    bool preorder(const IR::Expression*) override { return false; }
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

const IR::P4Action* DoSimplifyControlFlow::actionNamed(const IR::Expression* expression) const {
    if (const auto* call = expression->to<IR::MethodCallExpression>()) expression = call->method;
    const auto* path = expression->to<IR::PathExpression>();
    if (path == nullptr) return nullptr;
    // A lookup that reports nothing: an overloaded function is no action,
    // and is left for the passes that resolve calls to report on.
    auto declarations = lookupAgain(path->path, PathKind::Value);
    if (declarations.size() != 1) return nullptr;
    return declarations.front()->to<IR::P4Action>();
}

// Its body ends in exit on every path and no return in it goes back to the
// caller. Calls in the body are not followed: they count as going on.
bool DoSimplifyControlFlow::actionSurelyExits(const IR::P4Action* action) const {
    if (action == nullptr || !surelyExits(action->body, false)) return false;
    FindReturn finder;
    action->body->apply(finder);
    return !finder.found;
}

// A block may leave earlier by a return, break or continue, which skip
// what follows it just the same. A direct call of an action counts as the
// def-use analysis counts it: one whose body surely exits leaves no path
// on.
bool DoSimplifyControlFlow::surelyExits(const IR::StatOrDecl* statement, bool followCalls) const {
    // Only what looks into statements below it is worth keeping.
    const auto* ifStatement = statement->to<IR::IfStatement>();
    if (ifStatement != nullptr ? ifStatement->ifFalse == nullptr
                               : !statement->is<IR::BlockStatement>() &&
                                     !statement->is<IR::SwitchStatement>())
        return findSurelyExits(statement, followCalls);
    auto& found = exitsFound[followCalls ? 1 : 0];
    auto known = found.find(statement);
    if (known != found.end()) return known->second;
    bool exits = findSurelyExits(statement, followCalls);
    found.emplace(statement, exits);
    return exits;
}

bool DoSimplifyControlFlow::findSurelyExits(const IR::StatOrDecl* statement,
                                            bool followCalls) const {
    if (statement->is<IR::ExitStatement>()) return true;
    if (const auto* block = statement->to<IR::BlockStatement>())
        return std::any_of(
            block->components.begin(), block->components.end(),
            [this, followCalls](const IR::StatOrDecl* s) { return surelyExits(s, followCalls); });
    if (const auto* ifStatement = statement->to<IR::IfStatement>())
        return ifStatement->ifFalse != nullptr && surelyExits(ifStatement->ifTrue, followCalls) &&
               surelyExits(ifStatement->ifFalse, followCalls);
    // A switch every case of which that can run exits, with a default case,
    // with labels naming every value it can look at (as the def-use
    // analysis counts them), or on the actions of a table, each of which is
    // known, leaves no path on either; a case without a statement goes on
    // to the next one.
    if (const auto* switchStatement = statement->to<IR::SwitchStatement>()) {
        std::vector<const IR::P4Action*> listed;
        if (followCalls && switchActions(switchStatement, listed))
            return actionRunSurelyExits(switchStatement, listed, followCalls);
        const auto& cases = switchStatement->cases;
        if (cases.empty() || cases.back()->statement == nullptr) return false;
        bool hasDefault = false;
        for (const auto* switchCase : cases) {
            if (switchCase->label->is<IR::DefaultExpression>()) hasDefault = true;
            if (switchCase->statement != nullptr &&
                !surelyExits(switchCase->statement, followCalls))
                return false;
        }
        return hasDefault || someSwitchCaseRuns(switchStatement, this, typeMap);
    }
    if (const auto* callStatement = statement->to<IR::MethodCallStatement>())
        if (const auto* type = typeMap->getType(callStatement->methodCall->method))
            return followCalls && type->is<IR::Type_Action>() &&
                   actionSurelyExits(actionNamed(callStatement->methodCall));
    return false;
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

Visitor::profile_t DoSimplifyControlFlow::init_apply(const IR::Node* node) {
    deferred.clear();
    for (auto& found : exitsFound) found.clear();
    return BlockLevelTransform::init_apply(node);
}

void DoSimplifyControlFlow::end_apply(const IR::Node* node) {
    deferred.clear();
    for (auto& found : exitsFound) found.clear();
    BlockLevelTransform::end_apply(node);
}

const IR::Node* DoSimplifyControlFlow::deferSplice(IR::BlockStatement* block,
                                                   const IR::BlockStatement* holder) {
    auto& marks = deferred[holder];
    marks.emplace(block, block);
    // An unchanged copy gives way to the original, which then stands in
    // the holder with the same components.
    const auto* original = getOriginal();
    if (original != block && *block == *original) marks.emplace(original, block);
    return block;
}

void DoSimplifyControlFlow::spliceDeferred(IR::BlockStatement* block) {
    auto found = deferred.find(block);
    if (found == deferred.end()) return;
    static const Deferred none;
    struct Level {
        const IR::Vector<IR::StatOrDecl>* components;
        std::size_t next;
        const Deferred* marks;
    };
    // A walk with a stack of its own: a chain of deferred blocks is as deep
    // as the nesting of the program.
    safe_vector<const IR::StatOrDecl*> flat;
    std::vector<const IR::StatOrDecl*> spliced;
    std::vector<Level> levels{{&block->components, 0, &found->second}};
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.components->size()) {
            levels.pop_back();
            continue;
        }
        const auto* component = level.components->at(level.next++);
        auto mark = level.marks->find(component);
        if (mark == level.marks->end()) {
            flat.push_back(component);
            if (levels.size() > 1) spliced.push_back(component);
            continue;
        }
        const IR::BlockStatement* inner = mark->second;
        auto own = deferred.find(inner);
        levels.push_back({&inner->components, 0, own == deferred.end() ? &none : &own->second});
    }
    // What leaves and what comes in are statements, which the index of
    // declarations does not hold; what comes in is entered all the same, as
    // a splice by the walk would enter it.
    block->components.vec = std::move(flat);
    for (const auto* component : spliced) block->components.insertInMap(component);
}

// A block whose statements go into the block holding it is left whole
// until the holder is done; the holder, unless it is spliced on in turn,
// puts in place the statements of every block deferred below it. Whether a
// block is spliced does not hang on what its components splice: they
// splice statements only.
const IR::Node* DoSimplifyControlFlow::postorder(IR::BlockStatement* statement) {
    LOG3("Visiting " << getOriginal());
    // The def-use analysis sees no path into statements after an exit and
    // drops the writes that only they read, or that only the actions of
    // tables they apply make; left in place, such a table would still be
    // applied with its key or action emptied. They go, as after a return.
    for (size_t i = 0; i + 1 < statement->components.size(); i++) {
        if (!surelyExits(statement->components[i], true)) continue;
        LOG2("Removing the statements after " << statement->components[i]);
        IR::IndexedVector<IR::StatOrDecl> reached;
        for (size_t j = 0; j <= i; j++) reached.push_back(statement->components[j]);
        statement->components = reached;
        break;
    }
    auto kept = [this, statement]() {
        spliceDeferred(statement);
        return statement;
    };
    const IR::Node* parent = ownerNode(getContext());
    if (!statement->annotations.empty()) {
        bool onlyInlinedFrom =
            foldInlinedFrom && statement->annotations.size() == 1 &&
            statement->annotations.at(0)->name.name == IR::Annotation::inlinedFromAnnotation;
        if (!onlyInlinedFrom) {
            const auto* parentBlock = parent ? parent->to<IR::BlockStatement>() : nullptr;
            if (parentBlock == nullptr) return kept();
            for (const auto* annotation : statement->annotations) {
                const IR::Annotation* same = nullptr;
                for (const auto* candidate : parentBlock->annotations) {
                    if (candidate->name.name == annotation->name.name) {
                        same = candidate;
                        break;
                    }
                }
                if (same == nullptr || !same->equiv(*annotation)) return kept();
            }
        }
    }
    if (parent == nullptr) INTERNAL_BUG("Null parent");
    if (parent->is<IR::SwitchCase>() || parent->is<IR::P4Control>() ||
        parent->is<IR::Function>() || parent->is<IR::P4Action>())
        return kept();
    if (!inContext<IR::Statement>(getContext()) && !inContext<IR::ParserState>(getContext()))
        return kept();
    bool allStatements = true;
    for (const auto* component : statement->components)
        if (!component->is<IR::Statement>()) allStatements = false;
    if (allStatements) {
        if (const auto* holder = parent->to<IR::BlockStatement>())
            return deferSplice(statement, holder);
        if (parent->is<IR::ParserState>()) return &kept()->components;
    }
    spliceDeferred(statement);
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
    dropCasesAfterExits(statement);
    const auto* last = statement->cases.back();
    if (last->statement != nullptr) return statement;
    // Quoted as written: a case prints as its class, and its label may be
    // a constant that stood for a name.
    if (warning_enabled(ErrorType::WARN_MISSING))
        Util::warningQuoting(ErrorType::WARN_MISSING, "%1%%2%: fallthrough with no statement",
                             last->label, last->srcInfo, Util::writtenText(last->srcInfo));
    auto* copy = last->clone();
    copy->statement = new IR::BlockStatement();
    statement->cases.back() = copy;
    return statement;
}

bool DoSimplifyControlFlow::switchActions(const IR::SwitchStatement* statement,
                                          std::vector<const IR::P4Action*>& listed) const {
    // Only `t.apply().action_run` of a table named directly, by its shape:
    // the table is looked up by name, as the type map may not know it yet
    // (and `actionRunCall` asks it when the call is typed).
    const auto* member = statement->expression->to<IR::Member>();
    if (member == nullptr || member->member.name != IR::Type_Table::action_run.name) return false;
    const auto* call = member->expr->to<IR::MethodCallExpression>();
    const auto* method = call ? call->method->to<IR::Member>() : nullptr;
    if (method == nullptr || method->member.name != "apply") return false;
    const auto* path = method->expr->to<IR::PathExpression>();
    if (path == nullptr) return false;
    auto declarations = lookupAgain(path->path, PathKind::Value);
    const auto* table =
        declarations.size() == 1 ? declarations.front()->to<IR::P4Table>() : nullptr;
    const auto* actions = table ? table->getActionList() : nullptr;
    if (actions == nullptr) return false;
    for (const auto* element : actions->actionList) {
        const auto* action = actionNamed(element->expression);
        // An entry not resolved may be any action: nothing is known.
        if (action == nullptr) return false;
        listed.push_back(action);
    }
    // A label not resolved may be any action, and the default case would
    // start after actions not known.
    for (const auto* switchCase : statement->cases)
        if (!switchCase->label->is<IR::DefaultExpression>() &&
            actionNamed(switchCase->label) == nullptr)
            return false;
    return true;
}

// Each action of the table either exits itself, or leads to a case whose
// statement exits (the next one with a statement, from a label without
// one); one that leads to no case goes on after the switch.
bool DoSimplifyControlFlow::actionRunSurelyExits(const IR::SwitchStatement* statement,
                                                 const std::vector<const IR::P4Action*>& listed,
                                                 bool followCalls) const {
    const auto& cases = statement->cases;
    for (const auto* action : listed) {
        if (actionSurelyExits(action)) continue;
        size_t start = cases.size();
        for (size_t i = 0; i < cases.size() && start == cases.size(); i++)
            if (!cases[i]->label->is<IR::DefaultExpression>() &&
                actionNamed(cases[i]->label) == action)
                start = i;
        for (size_t i = 0; i < cases.size() && start == cases.size(); i++)
            if (cases[i]->label->is<IR::DefaultExpression>()) start = i;
        const IR::Statement* body = nullptr;
        for (size_t i = start; i < cases.size() && body == nullptr; i++)
            body = cases[i]->statement;
        if (body == nullptr || !surelyExits(body, followCalls)) return false;
    }
    return true;
}

// The def-use analysis starts a case that only actions which exit lead to
// from no path, and drops the writes that only its statements read; its
// statements go too, its label stays.
void DoSimplifyControlFlow::dropCasesAfterExits(IR::SwitchStatement* statement) const {
    std::vector<const IR::P4Action*> listed;
    if (!switchActions(statement, listed)) return;
    std::vector<const IR::P4Action*> labelled;
    for (const auto* switchCase : statement->cases)
        if (!switchCase->label->is<IR::DefaultExpression>())
            labelled.push_back(actionNamed(switchCase->label));
    auto has = [](const std::vector<const IR::P4Action*>& actions, const IR::P4Action* action) {
        return std::find(actions.begin(), actions.end(), action) != actions.end();
    };
    // The actions that lead to the case being looked at, with the labels
    // without a statement before it; whether all of them surely exit.
    std::vector<const IR::P4Action*> leading;
    bool allExit = true;
    for (size_t i = 0; i < statement->cases.size(); i++) {
        const auto* switchCase = statement->cases[i];
        if (switchCase->label->is<IR::DefaultExpression>()) {
            for (const auto* action : listed)
                if (!has(labelled, action)) leading.push_back(action);
        } else {
            const auto* action = actionNamed(switchCase->label);
            if (!has(listed, action)) allExit = false;
            leading.push_back(action);
        }
        if (switchCase->statement == nullptr) continue;
        for (const auto* action : leading) allExit = allExit && actionSurelyExits(action);
        const auto* body = switchCase->statement->to<IR::BlockStatement>();
        if (allExit && !leading.empty() && (body == nullptr || !body->components.empty())) {
            LOG2("Removing the statements of " << switchCase << ", after exits only");
            auto* copy = switchCase->clone();
            copy->statement = new IR::BlockStatement(switchCase->statement->srcInfo);
            statement->cases[i] = copy;
        }
        leading.clear();
        allExit = true;
    }
}

}  // namespace P4
