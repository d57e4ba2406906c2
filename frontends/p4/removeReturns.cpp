/*
 * Rewrites bodies that leave early through `return` so that they run to their end, in two passes
 * that the pass list runs in order. The first moves the statements behind an `if` with a leaving
 * branch into its other branch, so that fewer of them need a guard later. The second turns a
 * `return` into the setting of a flag and keeps a stack of No, Maybe and Yes. An enclosing
 * statement pushes an entry, the visited one sets it, and the popped value decides whether the
 * statements after it are kept, guarded or dropped.
 */
#include "frontends/p4/removeReturns.h"

#include "lib/error.h"
#include "lib/log.h"

namespace P4 {

namespace {

/// Whether a node holds a `return`.
class HasExits : public Inspector {
 public:
    bool hasExits = false;
    bool hasReturns = false;
    HasExits() { setName("HasExits"); }
    void postorder(const IR::ExitStatement*) override { hasExits = true; }
    void postorder(const IR::ReturnStatement*) override { hasReturns = true; }
};

bool hasReturns(const IR::Node* node) {
    HasExits finder;
    node->apply(finder);
    return finder.hasReturns;
}

}  // namespace

// ---- MoveToElseAfterBranch

bool MoveToElseAfterBranch::preorder(IR::BlockStatement* block) {
    // The tail of a block moves in one of two ways. An `if` with an empty else is only noted in
    // `splits`, and the statements after it are visited where they stand. An `if` whose receiving
    // branch needed the tail at once has already copied it, which ends the loop.
    auto* savedBlock = parentBlock;
    size_t savedPosition = position;
    movedToIfBranch = false;
    size_t count = block->components.size();
    // The ifs whose else branch gets the statements after them.
    std::vector<size_t> splits;
    for (size_t i = 0; i < count; i++) {
        parentBlock = block;
        position = i;
        tailToElse = false;
        const IR::StatOrDecl* component = block->components[i];
        visit(component);
        // A changed declaration (an abstract method's body) is indexed anew.
        if (component != block->components[i])
            block->components.replace(block->components.begin() + i, component);
        if (tailToElse) {
            tailToElse = false;
            splits.push_back(i);
        }
        if (movedToIfBranch) {
            // The later statements now sit in a branch of this `if` and were visited there, so
            // keeping them here too would run them twice.
            count = i + 1;
            break;
        }
    }
    if (count < block->components.size() || !splits.empty()) {
        // From the last if to the first, each else branch takes the
        // statements up to the next if, that if with its new else included.
        const IR::StatOrDecl* rebuilt = nullptr;
        size_t end = count;
        auto take = [&](IR::IndexedVector<IR::StatOrDecl>& into, size_t from) {
            for (size_t j = from; j < end; j++)
                into.push_back(j + 1 == end && rebuilt ? rebuilt : block->components[j]);
        };
        // With `if (a) return; x; if (b) return; y;` the splits are 0 and 2. Split 2 takes `y`
        // into its else and `end` becomes 3. Split 0 then takes `x` and, at the last position
        // before `end`, the rebuilt second `if` in place of the old one. What is kept is the first
        // `if` alone, holding everything else.
        for (auto split = splits.rbegin(); split != splits.rend(); ++split) {
            IR::IndexedVector<IR::StatOrDecl> moved;
            take(moved, *split + 1);
            auto* statement = block->components[*split]->checkedTo<IR::IfStatement>()->clone();
            statement->ifFalse = new IR::BlockStatement(std::move(moved));
            rebuilt = statement;
            end = *split + 1;
        }
        IR::IndexedVector<IR::StatOrDecl> kept;
        take(kept, 0);
        block->components = kept;
    }
    movedToIfBranch = false;
    parentBlock = savedBlock;
    position = savedPosition;
    return false;
}

// Appends the statements after `index` in `parent` to `child` and returns whether there were any.
// A block is cloned before it grows, a single statement is wrapped in a new block, and an empty or
// absent branch starts as an empty block. `parent` is left as it is: its visitor cuts the moved
// statements off once `movedToIfBranch` tells it to.
bool MoveToElseAfterBranch::moveFromParentTo(const IR::Statement*& child,
                                             IR::BlockStatement* parent, size_t index) {
    if (parent == nullptr || index + 1 >= parent->components.size()) return false;
    IR::BlockStatement* branch;
    if (child == nullptr || child->is<IR::EmptyStatement>())
        branch = new IR::BlockStatement();
    else if (const auto* block = child->to<IR::BlockStatement>())
        branch = block->clone();
    else
        branch = new IR::BlockStatement(IR::IndexedVector<IR::StatOrDecl>({child}));
    for (size_t j = index + 1; j < parent->components.size(); j++) {
        if (parent->components[j] == nullptr) INTERNAL_BUG("Null a");
        branch->components.push_back(parent->components[j]);
    }
    child = branch;
    return true;
}

bool MoveToElseAfterBranch::preorder(IR::IfStatement* statement) {
    auto* parent = parentBlock;
    size_t index = position;
    // A branch that is itself an `if`, without braces, has no statements after it to take. A
    // nested block sets its own place again.
    parentBlock = nullptr;
    hasJumped = false;
    visit(statement->ifTrue, "ifTrue", 1);
    if (hasJumped && parent != nullptr && index + 1 < parent->components.size() &&
        (statement->ifFalse == nullptr || statement->ifFalse->is<IR::EmptyStatement>())) {
        hasJumped = false;
        visit(statement->ifFalse, "ifFalse", 2);
        // Set only after both branches were visited, since blocks nested in them use the same
        // field for their own ifs.
        tailToElse = true;
    } else if (hasJumped) {
        bool moved = moveFromParentTo(statement->ifFalse, parent, index);
        hasJumped = false;
        // The else branch is visited after the move, so that the moved statements get the same
        // treatment and `hasJumped` ends up telling whether this branch leaves too.
        visit(statement->ifFalse, "ifFalse", 2);
        if (moved) movedToIfBranch = true;
    } else {
        visit(statement->ifFalse, "ifFalse", 2);
        if (hasJumped) {
            bool moved = moveFromParentTo(statement->ifTrue, parent, index);
            // The then branch was visited before the tail was added, so it is visited again to
            // reach the added statements.
            visit(statement->ifTrue, "ifTrue", 1);
            hasJumped = false;
            if (moved) movedToIfBranch = true;
        }
    }
    return false;
}

// A switch ends the flow only when it has a default case and every case
// ends it: without one, control passes when no label matches.
bool MoveToElseAfterBranch::preorder(IR::SwitchStatement* statement) {
    parentBlock = nullptr;
    // A label without a statement of its own sets no jump, so it counts as a case that does not
    // leave, and the statements after the switch stay where they are.
    bool allJump = !statement->cases.empty();
    bool hasDefault = false;
    for (auto& switchCase : statement->cases) {
        hasJumped = false;
        if (switchCase->label->is<IR::DefaultExpression>()) hasDefault = true;
        visit(switchCase, "cases");
        if (!hasJumped) allJump = false;
    }
    hasJumped = allJump && hasDefault;
    return false;
}

bool MoveToElseAfterBranch::preorder(IR::LoopStatement*) {
    // The body may run again or not at all, so an `if` that is the whole body must not take the
    // statements after the loop.
    parentBlock = nullptr;
    return true;
}

// ---- DoRemoveReturns

DoRemoveReturns::DoRemoveReturns(cstring variableName, cstring retValName)
    : variableName(variableName), retValName(retValName) {
    // Visiting a statement also records its outcome on the stack, so a node reached from two
    // places has to be visited each time.
    visitSharedOnce = false;
    setName("DoRemoveReturns");
}

bool DoRemoveReturns::holdsReturn(const IR::Node* node) const { return hasReturns(node); }

Visitor::profile_t DoRemoveReturns::init_apply(const IR::Node* root) {
    auto result = Transform::init_apply(root);
    if (!sharedNames) {
        nameGen = new MinimalNameGenerator();
        root->apply(*nameGen);
    }
    return result;
}

TernaryBool DoRemoveReturns::pop() {
    if (stack.empty()) INTERNAL_BUG("Empty stack");
    TernaryBool top = stack.back();
    stack.pop_back();
    return top;
}

// Overwrites the entry that the enclosing statement pushed, and adds none, so pushes and pops stay
// balanced.
void DoRemoveReturns::set(TernaryBool value) {
    if (stack.empty()) INTERNAL_BUG("Empty stack");
    stack.back() = value;
}

// Also stores the new name in `returnVar`, which the rewriting of returns and guards reads. It
// must therefore run before the body it belongs to is visited.
const IR::Declaration_Variable* DoRemoveReturns::newFlag() {
    returnVar = IR::ID(nameGen->newName(variableName.string_view()));
    return new IR::Declaration_Variable(returnVar, IR::Type_Boolean::get(),
                                        new IR::BoolLiteral(false));
}

const IR::BlockStatement* DoRemoveReturns::rewriteBody(const IR::BlockStatement* body,
                                                       const IR::Declaration_Variable* flag,
                                                       const IR::Declaration_Variable* result) {
    // One body is rewritten at a time. An entry left here means that some visitor pushed without
    // popping.
    if (!stack.empty()) INTERNAL_BUG("Non-empty stack");
    push(TernaryBool::No);
    visit(body, "body");
    IR::IndexedVector<IR::StatOrDecl> components;
    // The declarations come first because statements anywhere in the body may assign them. The
    // single `return` at the end is added after the visit, so it is not rewritten itself.
    components.push_back(flag);
    if (result != nullptr) components.push_back(result);
    for (const auto* component : body->components) components.push_back(component);
    if (result != nullptr)
        components.push_back(new IR::ReturnStatement(new IR::PathExpression(returnedValue)));
    pop();
    if (!stack.empty()) INTERNAL_BUG("Non-empty stack");
    return new IR::BlockStatement(body->srcInfo, body->annotations, components);
}

const IR::Node* DoRemoveReturns::preorder(IR::P4Parser* parser) {
    prune();
    return parser;
}

const IR::Node* DoRemoveReturns::preorder(IR::P4Action* action) {
    prune();
    if (!holdsReturn(action)) return action;
    LOG3("Processing " << getOriginal());
    action->body = rewriteBody(action->body, newFlag(), nullptr);
    return action;
}

const IR::Node* DoRemoveReturns::preorder(IR::Function* function) {
    prune();
    // Methods written inside an instance declaration keep their returns, as do functions that have
    // none.
    if (findContext<IR::Declaration_Instance>() != nullptr || !holdsReturn(function))
        return function;
    const IR::Type* returnType = function->type->returnType;
    bool returnsValue = returnType != nullptr && !returnType->is<IR::Type_Void>();
    const auto* flag = newFlag();
    const IR::Declaration_Variable* result = nullptr;
    if (returnsValue) {
        returnedValue = IR::ID(nameGen->newName(retValName.string_view()));
        result = new IR::Declaration_Variable(returnedValue, returnType);
    }
    function->body = rewriteBody(function->body, flag, result);
    return function;
}

const IR::Node* DoRemoveReturns::preorder(IR::P4Control* control) {
    prune();
    IR::IndexedVector<IR::Declaration> locals;
    // Pruning stops the normal walk, so the locals are visited by hand. They go before the body
    // because an action among them replaces `returnVar` with its own flag. The flag for the body
    // is made only afterwards.
    for (const IR::Declaration* local : control->controlLocals) {
        visit(local, "controlLocals");
        if (local != nullptr) locals.push_back(local);
    }
    control->controlLocals = locals;
    if (!holdsReturn(control->body)) return control;
    control->body = rewriteBody(control->body, newFlag(), nullptr);
    return control;
}

const IR::Node* DoRemoveReturns::preorder(IR::BlockStatement* block) {
    prune();
    auto* result = new IR::BlockStatement(block->srcInfo, block->annotations);
    IR::BlockStatement* current = result;
    TernaryBool returned = TernaryBool::No;
    for (const IR::StatOrDecl* component : block->components) {
        // Each statement starts with an entry of No, which stands unless its visitor sets another
        // value. A plain assignment therefore leaves the block going on as before.
        push(TernaryBool::No);
        const IR::Node* visited = component;
        visit(visited);
        if (visited != nullptr) current->components.push_back(visited->checkedTo<IR::StatOrDecl>());
        TernaryBool value = pop();
        if (value == TernaryBool::Yes) {
            // Control cannot get past this statement, so the rest of the block is dropped. This
            // also turns an earlier Maybe into Yes: the paths that had not returned before do so
            // here.
            returned = TernaryBool::Yes;
            break;
        }
        if (value == TernaryBool::Maybe) {
            auto* guarded = new IR::BlockStatement();
            // For `if (c) return;` followed by other statements, those run only under `if
            // (!hasReturned)`. The guard is added even when nothing follows, and is then empty.
            auto* notReturned = new IR::LNot(
                IR::Type_Boolean::get(),
                new IR::PathExpression(IR::Type_Boolean::get(), new IR::Path(returnVar)));
            result->components.push_back(new IR::IfStatement(notReturned, guarded, nullptr));
            current = guarded;
            returned = TernaryBool::Maybe;
        }
    }
    if (!stack.empty()) set(returned);
    return result;
}

const IR::Node* DoRemoveReturns::preorder(IR::ReturnStatement* statement) {
    set(TernaryBool::Yes);
    // The flag is set before the value is stored, and both assignments take the place of the
    // `return` as one block, so it still fits where a single statement is expected.
    IR::IndexedVector<IR::StatOrDecl> components;
    components.push_back(new IR::AssignmentStatement(
        statement->srcInfo,
        new IR::PathExpression(IR::Type_Boolean::get(), new IR::Path(returnVar)),
        new IR::BoolLiteral(true)));
    if (statement->expression != nullptr)
        components.push_back(new IR::AssignmentStatement(
            statement->srcInfo,
            new IR::PathExpression(statement->expression->type, new IR::Path(returnedValue)),
            statement->expression));
    // Setting the flag does not stop a loop, so the innermost one is left here. Loops further out
    // are left by the check added after the inner loop.
    if (findContext<IR::LoopStatement>() != nullptr) components.push_back(new IR::BreakStatement());
    return new IR::BlockStatement(components);
}

const IR::Node* DoRemoveReturns::preorder(IR::ExitStatement* statement) {
    set(TernaryBool::Yes);
    // An `exit` stays in place and leaves the flag false. It still counts as Yes, so that the
    // statements behind it in the block are dropped.
    return statement;
}

const IR::Node* DoRemoveReturns::preorder(IR::IfStatement* statement) {
    prune();
    push(TernaryBool::No);
    visit(statement->ifTrue, "ifTrue");
    if (statement->ifTrue == nullptr) statement->ifTrue = new IR::EmptyStatement();
    TernaryBool thenValue = pop();
    TernaryBool elseValue = TernaryBool::No;
    if (statement->ifFalse != nullptr) {
        push(TernaryBool::No);
        visit(statement->ifFalse, "ifFalse");
        elseValue = pop();
    }
    // A missing else counts as No, so `if (c) return;` gives Maybe. Yes needs both branches to
    // leave.
    if (thenValue == TernaryBool::Yes && elseValue == TernaryBool::Yes)
        set(TernaryBool::Yes);
    else if (thenValue == TernaryBool::No && elseValue == TernaryBool::No)
        set(TernaryBool::No);
    else
        set(TernaryBool::Maybe);
    return statement;
}

// Never Yes: no case may match.
const IR::Node* DoRemoveReturns::preorder(IR::SwitchStatement* statement) {
    prune();
    push(TernaryBool::No);
    TernaryBool result = TernaryBool::No;
    for (auto& switchCase : statement->cases) {
        // A fresh entry for each case keeps the outcome of one case from being read as that of the
        // next.
        push(TernaryBool::No);
        visit(switchCase, "cases");
        if (pop() != TernaryBool::No) result = TernaryBool::Maybe;
    }
    pop();
    set(result);
    return statement;
}

const IR::Node* DoRemoveReturns::postorder(IR::LoopStatement* loop) {
    if (stack.empty()) return loop;
    // The body may run zero times, so even a body that is sure to return makes the loop only
    // Maybe.
    if (stack.back() == TernaryBool::Yes) set(TernaryBool::Maybe);
    // The `break` put in place of a `return` ends just the inner loop. Testing the flag right
    // after it passes the exit on to the enclosing loop, level by level.
    if (findContext<IR::LoopStatement>() != nullptr && stack.back() != TernaryBool::No) {
        IR::IndexedVector<IR::StatOrDecl> components;
        components.push_back(loop);
        components.push_back(new IR::IfStatement(
            new IR::PathExpression(IR::Type_Boolean::get(), new IR::Path(returnVar)),
            new IR::BreakStatement(), nullptr));
        return new IR::BlockStatement(components);
    }
    return loop;
}

}  // namespace P4
