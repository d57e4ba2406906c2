/*
 * Turns the if statements of an action into straight-line assignments that select between values:
 * `if (a) x = 1; else x = 2;` becomes `x = a ? 1 : 2`. The if handler follows the open branches in
 * `branchPath`; the assignment handler runs ExpressionReplacer over a conditional to place the new
 * value, queues the result in `liveAssigns` and leaves an empty statement behind. When an if ends,
 * its handler emits the queue in place of the if and has the remover strip the empty statements.
 * The set `built` tells the conditionals made here from those of the program. Statements that a
 * selection cannot express are reported as errors, and `refused` keeps the names they would have
 * written, so that an assignment merely passing such a value on is not reported again.
 */
#include "midend/predication.h"

#include <algorithm>
#include <climits>
#include <string>

#include "frontends/p4/cloner.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

// The copies of the conditionals predication built are built ones too.
class CopyValue : public CloneExpressions {
    std::set<const IR::Mux *> &built;

 public:
    using CloneExpressions::postorder;
    explicit CopyValue(std::set<const IR::Mux *> &built) : built(built) {}
    const IR::Node *postorder(IR::Mux *mux) override {
        if (built.count(getOriginal<IR::Mux>()) != 0) built.insert(mux);
        return mux;
    }
};

// A constant that does not fit is reported and then clamped, so that lvalueName() can still form a
// name: an index of 4294967296 gives an error and 2147483647.
int indexAsInt(const IR::Constant *c) {
    if (c->fitsInt()) return static_cast<int>(c->value);
    ::P4::error(ErrorType::ERR_OVERLIMIT, "%1$x: Value too large for int", c);
    return c->value < 0 ? INT_MIN : INT_MAX;
}

// A copy of a value of this type sets validity too.
bool holdsValidity(const IR::Type *type) {
    return type->is<IR::Type_Header>() || type->is<IR::Type_HeaderUnion>() ||
           type->is<IR::Type_Array>();
}

// Gives the type for an index temporary and its 0 constants. A missing type becomes Type_Unknown,
// never null, so the nodes built from it always have a type.
const IR::Type *p4TypeOf(const IR::Expression *e) {
    if (e->type == nullptr || e->type->is<IR::Type_Unknown>()) return IR::Type_Unknown::get();
    return e->type->getP4Type();
}

}  // namespace

// Returning null takes the statement out of the block that holds it.
const IR::Node *Predication::EmptyStatementRemover::postorder(IR::EmptyStatement *) {
    return nullptr;
}

// Runs after the block's own components were handled, so a block holding only empty statements is
// empty by now and goes too, level by level. A whole if statement can therefore come to null.
const IR::Node *Predication::EmptyStatementRemover::postorder(IR::BlockStatement *block) {
    return block->components.empty() ? nullptr : block;
}

// Names a target so that assignments and reads can be matched as strings: `h.f` gives "h.f",
// `s[3]` gives "s[3]", `s[i]` gives "s[i]" and `x[7:4]` gives "x.7:4". Each part is appended to
// the name of its base, so the name of the whole is a prefix of the name of a part, which the
// search for dependencies relies on. Null means the expression has no such name, as with `s[i +
// 1]`.
cstring Predication::lvalueName(const IR::Expression *e) {
    if (const auto *path = e->to<IR::PathExpression>()) return path->path->name.name;
    if (const auto *member = e->to<IR::Member>()) {
        cstring base = lvalueName(member->expr);
        if (!base) return nullptr;
        return cstring(base.string() + "." + member->member.name.string());
    }
    if (const auto *index = e->to<IR::ArrayIndex>()) {
        if (const auto *constant = index->right->to<IR::Constant>()) {
            cstring base = lvalueName(index->left);
            if (!base) return nullptr;
            return cstring(base.string() + "[" + std::to_string(indexAsInt(constant)) + "]");
        }
        cstring indexName = lvalueName(index->right);
        cstring base = lvalueName(index->left);
        if (!indexName || !base) return nullptr;
        return cstring(base.string() + "[" + indexName.string() + "]");
    }
    if (const auto *slice = e->to<IR::Slice>()) {
        const auto *high = slice->e1->to<IR::Constant>();
        const auto *low = slice->e2->to<IR::Constant>();
        if (high == nullptr || low == nullptr) return nullptr;
        cstring base = lvalueName(slice->e0);
        if (!base) return nullptr;
        return cstring(base.string() + "." + high->value.str() + ":" + low->value.str());
    }
    return nullptr;
}

Predication::Predication() {
    setName("Predication");
    // What a statement becomes depends on where it stands: an inlined
    // action's body shares its statements with the action itself, and an
    // `exit` met first where it runs unconditionally must still be refused
    // under the caller's condition.
    visitSharedOnce = false;
}

Visitor::profile_t Predication::init_apply(const IR::Node *root) {
    auto profile = Transform::init_apply(root);
    // The generator has to see the names in the tree before newName() is first called, so that new
    // variables do not clash with them.
    root->apply(generator);
    program = root;
    // These names were gathered from the previous root; copiesValidity() gathers them again from
    // `program` on demand.
    headerVariables.reset();
    return profile;
}

// Copies made any other way would not be entered in `built`, and ExpressionReplacer would then
// take a conditional made here for one of the program's and leave it unfilled.
const IR::Expression *Predication::clone(const IR::Expression *e) {
    CopyValue copier(built);
    copier.setCalledBy(this);
    return e->apply(copier);
}

const IR::AssignmentStatement *Predication::clone(const IR::AssignmentStatement *statement) {
    CopyValue copier(built);
    copier.setCalledBy(this);
    const IR::Node *result = statement->apply(copier);
    // A null result is caught by the check in ExpressionReplacer's constructor.
    return result == nullptr ? nullptr : result->to<IR::AssignmentStatement>();
}

// Conditionals for predicated values have to be made here, since entry in `built` is what lets
// ExpressionReplacer fill them.
const IR::Mux *Predication::newMux(const IR::Expression *condition, const IR::Expression *e1,
                                   const IR::Expression *e2) {
    const auto *mux = new IR::Mux(condition, e1, e2);
    built.insert(mux);
    return mux;
}

// The result runs from the innermost if to the outermost, the reverse of `branchPath`: for `if (a)
// { if (b) ... }` it is {b, a}, so back() is the outermost condition. The conditions are read from
// the nodes being transformed, so a condition that the if handler replaced by a variable appears
// as that variable.
std::vector<const IR::Expression *> Predication::enclosingConditions() const {
    std::vector<const IR::Expression *> result;
    for (const Visitor_Context *c = getContext(); c != nullptr; c = c->parent)
        if (const auto *ifStatement = c->node ? c->node->to<IR::IfStatement>() : nullptr)
            result.push_back(ifStatement->condition);
    return result;
}

// Whether a branch assigns the variable an if statement's condition names:
// the predicated assignments after it would test the new value.
bool Predication::assignsCondition(const IR::IfStatement *statement) {
    // The condition must be a plain name here; the caller tests for that first.
    cstring name = statement->condition->checkedTo<IR::PathExpression>()->path->name.name;
    bool assigned = false;
    forAllMatching<IR::BaseAssignmentStatement>(statement, [&](const IR::BaseAssignmentStatement *a) {
        const IR::Expression *root = a->left;
        // Walks down to the variable at the root of the target, so that writing a part, such as a
        // field or a slice, counts as writing the variable. A target with another kind of root is
        // skipped.
        while (!root->is<IR::PathExpression>()) {
            if (const auto *member = root->to<IR::Member>())
                root = member->expr;
            else if (const auto *index = root->to<IR::ArrayIndex>())
                root = index->left;
            else if (const auto *slice = root->to<IR::AbstractSlice>())
                root = slice->e0;
            else
                return;
        }
        if (root->to<IR::PathExpression>()->path->name.name == name) assigned = true;
    });
    return assigned;
}

// -- the value of one assignment ------------------------------------------------------

Predication::ExpressionReplacer::ExpressionReplacer(Predication &owner,
                                                    const IR::AssignmentStatement *statement,
                                                    const std::vector<bool> &branchPath,
                                                    std::vector<const IR::Expression *> conditions)
    : owner(owner), statement(statement), branchPath(branchPath),
      conditions(std::move(conditions)) {
    INTERNAL_CHECK(statement != nullptr, "Null statement");
    // What is done to a conditional depends on `muxLevel`, that is, on where it stands, so a node
    // reached twice must be handled each time.
    visitSharedOnce = false;
}

// Called at the deepest level, where the innermost condition, conditions[0], decides. Only the arm
// on the branch taken gets the new value; the other keeps what it held, which is either the target
// or the value assigned in the opposite branch.
void Predication::ExpressionReplacer::emplaceExpression(IR::Mux *mux) {
    mux->e0 = conditions.at(0);
    if (branchPath.at(muxLevel - 1))
        mux->e1 = statement->right;
    else
        mux->e2 = statement->right;
}

// Prepares the next level down on the branch taken. `muxLevel` counts from 1 at the outermost
// condition while `conditions` starts at the innermost, hence the index: with three nested ifs,
// level 1 fetches conditions[1], the middle one, and level 2 fetches conditions[0].
void Predication::ExpressionReplacer::visitBranch(IR::Mux *mux, bool then) {
    size_t n = branchPath.size();
    const IR::Expression *next = conditions.at(n - muxLevel - 1);
    cstring target = lvalueName(statement->left);
    if (target.isNullOrEmpty())
        ::P4::error(ErrorType::ERR_EXPRESSION,
                    "%1%: Assignment inside if statement can't be transformed to condition "
                    "expression",
                    statement);
    const IR::Expression *&followed = then ? mux->e1 : mux->e2;
    const IR::Expression *&other = then ? mux->e2 : mux->e1;
    // An arm that stands for "unchanged" is replaced by this statement's own target expression.
    // For an index temporary the fallback is 0, not the temporary itself, so this is skipped.
    if (!visitingIndex && target && lvalueName(other) == target) other = statement->left;
    const auto *inner = followed->to<IR::Mux>();
    // The next level already exists from an earlier assignment merged into this one, and the walk
    // simply descends into it. Its condition is the right one, because `latestAssignment` is
    // cleared whenever an if ends.
    if (inner != nullptr && owner.built.count(inner) != 0) return;
    // What the arm held stays wherever the deeper condition does not pick
    // the new value: the target itself, an index's 0, or an earlier value.
    const IR::Expression *kept = followed;
    if (!visitingIndex && target && lvalueName(kept) == target) kept = statement->left;
    // Both arms start with the old value, the second as a copy, and the deeper visit overwrites
    // one of them. For `if (a) { x = 1; if (b) x = 2; }` the value `a ? 1 : x` first becomes `a ?
    // (b ? 1 : 1) : x` and then `a ? (b ? 2 : 1) : x`.
    followed = owner.newMux(next, kept, owner.clone(kept));
}

const IR::Node *Predication::ExpressionReplacer::preorder(IR::Mux *mux) {
    // A conditional of the program is a value here, never filled.
    if (owner.built.count(getOriginal<IR::Mux>()) == 0) {
        prune();
        return mux;
    }
    // Levels correspond to entries of `branchPath`: level 1 is the outermost if. The count is
    // restored after both arms, so that sibling arms are seen at the same level.
    ++muxLevel;
    LOG1("Visiting Mux expression: " << mux << " on level: " << muxLevel);
    size_t n = branchPath.size();
    if (muxLevel == n)
        emplaceExpression(mux);
    else if (muxLevel < n)
        visitBranch(mux, branchPath.at(muxLevel - 1));
    // The arms are visited by hand after they were changed, so that a conditional just inserted is
    // filled in the same walk. The prune() below keeps them from being visited a second time at
    // the wrong level.
    visit(mux->e1, "e1");
    visit(mux->e2, "e2");
    --muxLevel;
    LOG1("Finished visiting Mux");
    prune();
    // The transformed node is a new object; without this entry a later assignment merged into it
    // would not recognise it.
    owner.built.insert(mux);
    return mux;
}

const IR::Node *Predication::ExpressionReplacer::postorder(IR::Mux *mux) { return mux; }

// -- statements -----------------------------------------------------------------------------

const IR::Node *Predication::preorder(IR::P4Action *action) {
    inAction = true;
    // The set holds bare variable names, which may stand for something else in the next action.
    refused.clear();
    return action;
}

const IR::Node *Predication::postorder(IR::P4Action *action) {
    inAction = false;
    return action;
}

const IR::Node *Predication::preorder(IR::PathExpression *path) {
    if (inPredicatedAction()) readNames.push_back(path->path->name.name);
    return path;
}

const IR::Node *Predication::preorder(IR::Member *member) {
    if (!inPredicatedAction()) return member;
    // Visiting the base first records it as read too: reading `h.f` records "h" and then "h.f". A
    // read of a part thus also depends on an earlier write of the whole.
    visit(member->expr, "expr");
    if (cstring name = lvalueName(member)) readNames.push_back(name);
    prune();
    return member;
}

const IR::Node *Predication::preorder(IR::ArrayIndex *index) {
    if (!inPredicatedAction()) return index;
    visit(index->left, "left");
    auto conditions = enclosingConditions();
    // A variable index in a target is moved to a temporary, because the rewritten assignment runs
    // whichever branch is taken. Under conditions a and b, `s[i] = v` first gets `index = a ? (b ?
    // i : 0) : 0`, and the target becomes `s[index]`, with the name newName() returned.
    if (!index->right->is<IR::Constant>() && visitingTarget) {
        cstring name = generator.newName("index");
        const IR::Type *type = p4TypeOf(index->right);
        auto *decl = new IR::Declaration_Variable(IR::ID(name), type);
        auto *assign =
            new IR::AssignmentStatement(new IR::PathExpression(IR::ID(name)), clone(index->right));
        ExpressionReplacer replacer(*this, clone(assign), branchPath, conditions);
        replacer.setVisitingIndex(true);
        replacer.setCalledBy(this);
        // Both arms start as 0, so 0 is what remains on each path that does not reach the
        // statement.
        const auto *zeroes = newMux(conditions.back(), new IR::Constant(type, 0),
                                    new IR::Constant(type, 0));
        indexDeclarations.push_back(decl);
        const auto *value = zeroes->apply(replacer, getChildContext());
        auto *indexAssign = new IR::AssignmentStatement(
            new IR::PathExpression(IR::ID(name)), value->checkedTo<IR::Expression>());
        latestAssignment[name] = indexAssign;
        // Queued before the assignment that uses the temporary, since the handler of that
        // assignment is still visiting its target.
        liveAssigns.push_back(indexAssign);
        index->right = new IR::PathExpression(index->right->srcInfo, index->right->type,
                                              new IR::Path(IR::ID(name)));
    }
    if (cstring name = lvalueName(index)) readNames.push_back(name);
    return index;
}

namespace {

/// Whether `expression` calls anything but a validity test: a selection
/// can choose between values, not run an extern only where a condition holds.
bool callsMethods(const IR::Expression *expression) {
    struct Calls : public Inspector {
        bool found = false;
        bool preorder(const IR::MethodCallExpression *call) override {
            const auto *member = call->method->to<IR::Member>();
            bool validity = member != nullptr && member->member == IR::Type_Header::isValid &&
                            call->arguments->empty();
            if (!validity) found = true;
            // Stops the descent once a call has been found.
            return !found;
        }
    } calls;
    expression->apply(calls);
    return calls.found;
}

}  // namespace

// The type on the target decides if it is present and tells enough. Otherwise a target that is a
// whole variable is looked up by name among the variables declared with a header, header union or
// array type.
bool Predication::copiesValidity(const IR::AssignmentStatement *statement) {
    const IR::Type *type = statement->left->type;
    if (type != nullptr && holdsValidity(type)) return true;
    const auto *path = statement->left->to<IR::PathExpression>();
    if (path == nullptr) return false;
    // Looked for at the first assignment that needs them: few programs have one.
    if (!headerVariables) {
        headerVariables.emplace();
        std::set<cstring> headerTypes;
        forAllMatching<IR::Type_Declaration>(program, [&](const IR::Type_Declaration *type) {
            if (holdsValidity(type)) headerTypes.insert(type->name.name);
        });
        forAllMatching<IR::Declaration_Variable>(
            program, [&](const IR::Declaration_Variable *variable) {
                const IR::Type *type = variable->type;
                // For a stack declared as `H[2] v` the element type H is what has to be looked up
                // among the header type names.
                if (const auto *stack = type->to<IR::Type_Array>()) type = stack->elementType;
                const auto *name = type->to<IR::Type_Name>();
                if (holdsValidity(type) || (name && headerTypes.count(name->path->name.name) != 0))
                    headerVariables->insert(variable->name.name);
            });
    }
    return headerVariables->count(path->path->name.name) != 0;
}

const IR::Node *Predication::preorder(IR::AssignmentStatement *statement) {
    if (!inPredicatedAction()) return statement;
    bool calls = callsMethods(statement->right);
    if (calls || copiesValidity(statement)) {
        // Worked out before the target joins `refused`; otherwise a right side that names the
        // target would count as already reported.
        bool passesOn = !calls && readsRefused(statement->right);
        if (const auto *path = statement->left->to<IR::PathExpression>())
            refused.insert(path->path->name.name);
        if (!passesOn) rejectConditional(statement);
        prune();
        return statement;
    }
    LOG1("In preorder for statement: " << statement);
    auto conditions = enclosingConditions();
    if (statement->left->is<IR::Member>() || statement->left->is<IR::ArrayIndex>() ||
        statement->left->is<IR::Slice>()) {
        // Has to come before the copy is made: the visit may replace an index in the target by a
        // temporary, and the "unchanged" arms must read the same element that is written.
        visitingTarget = true;
        visit(statement->left, "left");
        visitingTarget = false;
    }
    const auto *copy = clone(statement);
    ExpressionReplacer replacer(*this, copy, branchPath, conditions);
    replacer.setCalledBy(this);
    // Drops the names recorded while visiting the target, so that only reads of the right side
    // count as dependencies.
    readNames.clear();
    visit(statement->right, "right");
    LOG2("Finished visiting right side of statement");

    cstring name = lvalueName(statement->left);
    for (cstring read : readNames) {
        // A read of x depends on the writes of x and of its parts (x.f,
        // x[0], a slice of x): those names follow x in the map's order.
        for (auto it = latestAssignment.lower_bound(read); it != latestAssignment.end();) {
            std::string_view written = it->first.string_view();
            if (written.substr(0, read.size()) != read.string_view()) break;
            if (written.size() > read.size() && written[read.size()] != '.' &&
                written[read.size()] != '[') {
                // Another variable that merely begins with the same letters. The search goes on,
                // because such names can sort between the parts: "x0" comes after "x.f" but before
                // "x[0]".
                ++it;
                continue;
            }
            // With `x = 1; y = x;` under one condition, the second statement marks y as dependent
            // and drops the entry of x. A later `x = 2` then starts afresh and cannot be folded
            // into `x = 1`, whose value y still has to read.
            dependentTargets.push_back(name);
            it = latestAssignment.erase(it);
            dependencyDepth = ifDepth;
        }
    }
    bool dependent =
        std::find(dependentTargets.begin(), dependentTargets.end(), name) != dependentTargets.end();
    targetIsDependent[name] = dependent;

    const IR::Expression *start = nullptr;
    cstring entry = name;
    const IR::Expression *c1 = conditions.back();
    if (dependencyDepth < ifDepth && dependent) {
        // Like a fresh target: the walk fills the conditional level by level.
        start = newMux(c1, statement->left, clone(statement->left));
        // Filed under a generated name, the result is not found by a lookup of the target's name.
        if (!branchPath.back()) entry = generator.newName("elseStatement");
    } else {
        // The earlier assignment is merged into this one only when this
        // one takes its place: with statements in between, its value might
        // read what they changed.
        auto latest = latestAssignment.find(name);
        if (latest != latestAssignment.end() && !dependent && !liveAssigns.empty() &&
            liveAssigns.back() == latest->second) {
            // Continues from the value of the earlier assignment, which is taken off the queue
            // because the merged statement replaces it. In `x = 1; z = 5; x = 2;` the last queued
            // statement writes z, so x gets a second assignment instead.
            start = latest->second->right;
            liveAssigns.pop_back();
        } else {
            // Starts with the target in both arms, so that a path not taken writes the target back
            // to itself: under condition a, `a ? x : x` is filled to `a ? 1 : x`.
            start = newMux(c1, statement->left, clone(statement->left));
        }
    }
    const IR::Node *value = clone(start)->apply(replacer, getChildContext());
    auto *result =
        new IR::AssignmentStatement(statement->left, value->checkedTo<IR::Expression>());
    latestAssignment[entry] = result;
    liveAssigns.push_back(result);
    LOG2("Finished visiting statement");
    LOG3("Pushed into liveAssigns statement: " << result);
    prune();
    // The assignment now lives in `liveAssigns`; the empty statement only holds its place until
    // the remover runs at the end of the if.
    return new IR::EmptyStatement();
}

const IR::Node *Predication::preorder(IR::IfStatement *statement) {
    if (!inAction) return statement;
    ++ifDepth;
    LOG1("Preorder of IfStatement, level: " << ifDepth);
    LOG2(statement);
    auto *rv = new IR::BlockStatement();
    // The condition is saved in a variable unless it is a plain name that neither branch assigns.
    // In `if (h.f == 1) { h.f = 2; y = 3; }` the assignment to y would otherwise test the new
    // value of `h.f`.
    if (!statement->condition->is<IR::PathExpression>() || assignsCondition(statement)) {
        cstring name = generator.newName("cond");
        rv->components.push_back(new IR::Declaration_Variable(IR::ID(name), IR::Type_Boolean::get()));
        // The condition is queued, not put straight into the block, so that it is evaluated after
        // the assignments that precede this if inside an enclosing one. As the last queued
        // statement it also keeps those from being merged with assignments in the branches.
        liveAssigns.push_back(new IR::AssignmentStatement(
            new IR::PathExpression(IR::Type_Boolean::get(), new IR::Path(IR::ID(name))),
            statement->condition));
        LOG1("Composite condition alias created: " << name);
        LOG2(" " << statement->condition);
        statement->condition =
            new IR::PathExpression(IR::Type_Boolean::get(), new IR::Path(IR::ID(name)));
    }
    branchPath.push_back(true);
    visit(statement->ifTrue, "ifTrue");
    LOG1("Finished visiting IF block");
    // What remains of a branch is mainly the blocks of nested ifs, which must precede the queue:
    // anything still in the queue was added after the last nested if ended. The branch is null if
    // nothing of it was left.
    if (statement->ifTrue != nullptr) rv->components.push_back(statement->ifTrue);
    if (statement->ifFalse != nullptr) {
        // The same entry is flipped for the else branch, while the queue is kept, so that an
        // assignment here can be merged with one from the first branch.
        branchPath.back() = false;
        visit(statement->ifFalse, "ifFalse");
        LOG1("Finished visiting ELSE block");
        if (statement->ifFalse != nullptr) rv->components.push_back(statement->ifFalse);
    }
    for (const auto *decl : indexDeclarations) rv->components.push_back(decl);
    // The queue may also hold assignments that an enclosing if added before this one. They are
    // emitted here, ahead of this if's own, which keeps the program's order.
    for (const auto *assign : liveAssigns) rv->components.push_back(assign);
    indexDeclarations.clear();
    liveAssigns.clear();
    // The statements just emitted can no longer be taken back, so no later assignment may be
    // merged into them. It also ensures that stored values test only conditions of ifs that are
    // still open.
    latestAssignment.clear();
    branchPath.pop_back();
    LOG1("Finished visiting IF statement on level: " << ifDepth);
    prune();
    --ifDepth;
    remover.setCalledBy(this);
    return rv->apply(remover, getContext());
}

// Chooses the quotation in steps: the whole assignment as written, else the text of the node or of
// both its sides, else no text, in which case the node itself is given to the message.
void Predication::rejectConditional(const IR::Statement *statement) {
    // At the program's source, quoting what it wrote: a temporary that the
    // ordering of side effects made for a call has no position and a name
    // of the compiler's, so the call it holds stands for it.
    const IR::Node *at = statement;
    if (!statement->srcInfo.isValid()) {
        const auto *temporary = statement->to<IR::AssignmentStatement>();
        if (temporary != nullptr && temporary->right->srcInfo.isValid()) at = temporary->right;
    }
    // An assignment as written, or a statement made from one (the
    // setValid() and field copies of a header given a list), is quoted
    // whole, from its destination to its ";".
    const IR::Node *destination = at;
    if (const auto *assign = at->to<IR::AssignmentStatement>()) destination = assign->left;
    Util::SourceInfo written = Util::writtenAssignment(destination->srcInfo);
    // An inlined copy's destination is the caller's argument, far from the
    // statement, which is still placed at its own "=" (and so are the
    // statements made from it).
    if (!written.isValid()) written = Util::writtenAssignmentAround(at->srcInfo);
    std::string text;
    if (written.isValid()) {
        text = Util::writtenText(written).string();
    } else {
        text = Util::writtenText(at->srcInfo).string();
        const auto *assign = at->to<IR::AssignmentStatement>();
        if (assign != nullptr && assign->left->srcInfo.isValid() &&
            assign->left->srcInfo.getEnd() <= assign->srcInfo.getStart()) {
            // An assignment's own position is its "=".
            std::string left = Util::writtenText(assign->left->srcInfo).string();
            std::string right = Util::writtenText(assign->right->srcInfo).string();
            // If one side has no text, half an assignment is not quoted; the empty string leads to
            // the message without a quotation.
            text = !left.empty() && !right.empty() ? left + " = " + right : std::string();
        }
    }
    while (!text.empty() && (text.back() == ';' || text.back() == ' ')) text.pop_back();
    if (text.empty()) {
        ::P4::error(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                    "%1%: Conditional execution in actions unsupported on this target", at);
        return;
    }
    // The statement as written places the message, so that one split into
    // several (a struct's copy, field by field) is reported once.
    if (written.isValid()) {
        auto &reporter = BaseCompileContext::get().errorReporter();
        if (reporter.alreadyReported(ErrorType::ERR_UNSUPPORTED_ON_TARGET, written)) return;
        ::P4::error(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                    "%1%%2%: Conditional execution in actions unsupported on this target",
                    written, cstring(text));
        return;
    }
    ::P4::error(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                "%2%: Conditional execution in actions unsupported on this target", at,
                cstring(text));
}

bool Predication::readsRefused(const IR::Expression *expression) const {
    if (refused.empty()) return false;
    bool found = false;
    forAllMatching<IR::PathExpression>(expression, [&](const IR::PathExpression *path) {
        if (refused.count(path->path->name.name) != 0) found = true;
    });
    return found;
}

// Searches by name among the locals of the enclosing control and then among the top-level objects.
// A call through a member, such as a method of an extern, is not a plain name and gives false.
bool Predication::callsAction(const IR::MethodCallStatement *statement) const {
    const auto *path = statement->methodCall->method->to<IR::PathExpression>();
    if (path == nullptr) return false;
    cstring name = path->path->name.name;
    auto isAction = [&](const IR::Node *node) {
        const auto *action = node->to<IR::P4Action>();
        return action != nullptr && action->name.name == name;
    };
    if (const auto *control = findContext<IR::P4Control>())
        for (const auto *local : control->controlLocals)
            if (isAction(local)) return true;
    if (const auto *top = program->to<IR::P4Program>())
        for (const auto *object : top->objects)
            if (isAction(object)) return true;
    return false;
}

const IR::Node *Predication::postorder(IR::MethodCallStatement *statement) {
    if (!inPredicatedAction()) return statement;
    // Only "-O0" leaves a call of another action here, which the back end
    // refuses as such: the condition around it is not what is missing.
    if (callsAction(statement)) return statement;
    // A method of a copy already refused (an inlined call's parameter).
    const auto *member = statement->methodCall->method->to<IR::Member>();
    if (member != nullptr && readsRefused(member->expr)) return statement;
    rejectConditional(statement);
    // A variable made valid or invalid here (an inlined function's copy of
    // a header) has its value from a refused statement, as if assigned.
    const auto *path = member != nullptr ? member->expr->to<IR::PathExpression>() : nullptr;
    if (path != nullptr && (member->member.name == IR::Type_Header::setValid ||
                            member->member.name == IR::Type_Header::setInvalid))
        refused.insert(path->path->name.name);
    return statement;
}

// Leaving the action cannot be expressed as a choice between values, so under a condition it is
// reported; the statement itself stays in the tree.
const IR::Node *Predication::postorder(IR::ExitStatement *statement) {
    if (inPredicatedAction()) rejectConditional(statement);
    return statement;
}

const IR::Node *Predication::postorder(IR::ReturnStatement *statement) {
    if (inPredicatedAction()) rejectConditional(statement);
    return statement;
}

const IR::Node *Predication::preorder(IR::OpAssignmentStatement *statement) {
    if (inPredicatedAction())
        ::P4::error(ErrorType::ERR_EXPRESSION,
                    "%1%: Op-Assignment inside if statement can't be transformed to condition "
                    "expression",
                    statement);
    return statement;
}

}  // namespace P4
