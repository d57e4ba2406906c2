/*
 * Answers what passes ask about the calls inside a P4 expression: whether one may change state,
 * whether there is one at all, and which tables are applied. The first two questions are settled
 * by isPlainRead where it can, and otherwise by an Inspector walk; the side-effect and table walks
 * classify each call through MethodInstance::resolve. SideEffects and CallFreeExpressions can be
 * kept between questions and carry answers over, so their owner decides when to drop them. The two
 * passes at the end share tablesApplied: one reports an error, the other fills a set its creator
 * supplied.
 */
#include "frontends/p4/sideEffects.h"

#include <algorithm>
#include <vector>

#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

bool hasNoSideEffectsAnnotation(const IR::IAnnotated* annotated) {
    // Without a declaration there is no annotation to rely on, so the call goes on counting as
    // having a side effect.
    if (annotated == nullptr) return false;
    for (const IR::Annotation* a : annotated->getAnnotations())
        if (a->name.name == IR::Annotation::noSideEffectsAnnotation) return true;
    return false;
}

}  // namespace

// Peels fields and constant indexes off until the base is reached: `h.s[2].f` goes to `h.s[2]`,
// `h.s`, `h` and gives true, while `t.apply().hit` stops at the call and gives false.
bool isPlainRead(const IR::Expression* expression) {
    while (true) {
        if (const auto* member = expression->to<IR::Member>()) {
            expression = member->expr;
        } else if (const auto* index = expression->to<IR::ArrayIndex>()) {
            // A variable index such as `s[i]` gives false although it may hold no call. False
            // therefore means "walk it to find out", not "has a call".
            if (!index->right->is<IR::Literal>()) return false;
            expression = index->left;
        } else {
            return expression->is<IR::PathExpression>() || expression->is<IR::Literal>();
        }
    }
}

// A call is judged before its arguments: when it has a side effect itself,
// nothing below it can change the answer, and nested calls are not walked
// again for every call around them.
bool SideEffects::preorder(const IR::MethodCallExpression* call) {
    if (nodeWithSideEffect != nullptr) return false;
    const MethodInstance* mi = MethodInstance::resolve(call, this, typeMap, typeMap == nullptr);
    if (mi != nullptr) {
        if (const auto* ec = mi->to<ExternCall>()) {
            // True lets the walk go on into the arguments: in `f(g())` an annotated `f` is passed
            // over, but `g` is still judged by itself.
            if (hasNoSideEffectsAnnotation(ec->method)) return true;
        } else if (const auto* fc = mi->to<FunctionCall>()) {
            if (hasNoSideEffectsAnnotation(fc->function)) return true;
        } else if (const auto* bim = mi->to<BuiltInMethod>()) {
            if (bim->name.name == IR::Type_Header::isValid) return true;
        }
    }
    // Reached by whatever was not cleared above: unresolved calls, `apply`, actions, other
    // built-in methods, and externs or functions without the annotation. The annotation alone
    // decides; no body is examined.
    foundAt(call);
    return false;
}

bool SideEffects::preorder(const IR::ConstructorCallExpression* call) {
    if (nodeWithSideEffect == nullptr) foundAt(call);
    return false;
}

// With `remember` set, asking about `a + f(x) * b` records `f(x)`, the product and the sum. The
// test on `asked` comes before each step up, so the expression asked about is recorded and nothing
// above it is.
void SideEffects::foundAt(const IR::Node* node) {
    nodeWithSideEffect = node;
    if (!remember) return;
    found.insert(node);
    // The records above lead back to the expression asked about, the root
    // of this walk; past it they are the asking pass's.
    for (const Visitor_Context* c = getContext(); c != nullptr && node != asked; c = c->parent) {
        node = c->node;
        found.insert(node);
    }
}

// Keeps the walk from descending into other kinds of node once something is found, so the first
// find stays in nodeWithSideEffect.
bool SideEffects::preorder(const IR::Node*) { return nodeWithSideEffect == nullptr; }

bool SideEffects::check(const IR::Expression* expression, const Visitor* visitor,
                        TypeMap* typeMap, const Visitor_Context* ctxt) {
    // `has` tests this again; testing here avoids building an inspector for the simplest
    // expressions.
    if (isPlainRead(expression)) return false;
    SideEffects inspector(typeMap);
    return inspector.has(expression, visitor, ctxt);
}

bool SideEffects::has(const IR::Expression* expression, const Visitor* visitor,
                      const Visitor_Context* ctxt) {
    // Must come before the early returns and the walk: a find left from the previous question
    // would make every preorder refuse to descend and would be returned as this answer.
    nodeWithSideEffect = nullptr;
    if (isPlainRead(expression)) return false;
    // Only a hit is an answer. The walk stops at its first find, so an operand that is not in the
    // set may still have a side effect. On a hit nodeWithSideEffect is the expression asked about,
    // which may lie above the actual call.
    if (remember && found.count(expression) != 0) {
        nodeWithSideEffect = expression;
        return true;
    }
    // Set before the walk, because foundAt uses it to know where to stop climbing.
    asked = expression;
    setCalledBy(visitor);
    expression->apply(*this, ctxt);
    return nodeWithSideEffect != nullptr;
}

namespace {

/// Fills the answers of `CallFreeExpressions` for every expression it walks
/// and prunes at those already answered.
class CallFinder : public Inspector {
    absl::flat_hash_map<const IR::Node*, bool>& holdsCall;
    /// One flag per expression under way: whether a call was found under it.
    std::vector<bool> open;

    void found() {
        if (!open.empty()) open.back() = true;
    }

 public:
    explicit CallFinder(absl::flat_hash_map<const IR::Node*, bool>& holdsCall)
        : holdsCall(holdsCall) {
        setName("CallFinder");
        // A node met again must still pass its answer to its other parent.
        visitSharedOnce = false;
    }
    bool preorder(const IR::Expression* e) override {
        auto it = holdsCall.find(e);
        if (it != holdsCall.end()) {
            if (it->second) found();
            return false;
        }
        // Pushed only on the path that returns true: a pruned node gets no postorder, so a push
        // for it would never be popped.
        open.push_back(e->is<IR::MethodCallExpression>() ||
                       e->is<IR::ConstructorCallExpression>());
        return true;
    }
    void postorder(const IR::Expression* e) override {
        bool call = open.back();
        // The expression's own flag has to be off the stack before found() runs, so that the mark
        // lands on the enclosing expression. For `a + f(x)`, `a` is stored as false, `f(x)` as
        // true, and its mark makes the sum true.
        open.pop_back();
        holdsCall.emplace(e, call);
        if (call) found();
    }
};

}  // namespace

bool CallFreeExpressions::check(const IR::Expression* expression) {
    if (isPlainRead(expression)) return true;
    auto it = holdsCall.find(expression);
    if (it == holdsCall.end()) {
        CallFinder finder(holdsCall);
        expression->apply(finder);
        // Looked up afresh because the walk inserts into the map. The entry must exist now: the
        // root was not answered before, so it was not pruned and its postorder stored it.
        it = holdsCall.find(expression);
    }
    return !it->second;
}

std::vector<const IR::MethodCallExpression*> tableApplications(const IR::Expression* expression,
                                                               const DeclarationLookup* lookup,
                                                               TypeMap* typeMap) {
    std::vector<const IR::MethodCallExpression*> calls;
    // Collects calls, not tables, so a table applied by two separate calls gives two entries. The
    // `apply` of a control or parser is left out by isTableApply.
    forAllMatching<IR::MethodCallExpression>(expression, [&](const IR::MethodCallExpression* call) {
        const auto* mi = MethodInstance::resolve(call, lookup, typeMap, false, nullptr, false);
        const auto* apply = mi != nullptr ? mi->to<ApplyMethod>() : nullptr;
        if (apply != nullptr && apply->isTableApply()) calls.push_back(call);
    });
    return calls;
}

HasTableApply::HasTableApply(TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("HasTableApply");
}

void HasTableApply::postorder(const IR::MethodCallExpression* call) {
    const MethodInstance* mi = MethodInstance::resolve(call, this, typeMap, false, nullptr, false);
    if (mi == nullptr || !mi->isApply() || mi->object == nullptr) return;
    const auto* table = mi->object->to<IR::P4Table>();
    if (table == nullptr) return;
    // Any second application met in one walk fails here, even of the same table. init_apply clears
    // appliedTable, so separate walks do not add up.
    INTERNAL_CHECK(appliedTable == nullptr,
                   "%1% and %2%: multiple table applications in one expression", appliedTable,
                   table);
    appliedTable = table;
    applyCall = call;
    LOG3("Invoked table is " << table);
}

namespace {

/// The tables applied under a call, each once, in the order met; the
/// one-table finder is only asked when there is exactly one.
std::vector<const IR::P4Table*> tablesApplied(const IR::MethodCallExpression* call,
                                              const Visitor* asker, TypeMap* typeMap,
                                              const Visitor_Context* context) {
    // An action's name called with plain arguments applies no table.
    if (call->method->is<IR::PathExpression>() &&
        std::all_of(call->arguments->begin(), call->arguments->end(),
                    [](const IR::Argument* a) { return isPlainRead(a->expression); }))
        return {};
    // The walk starts at the call itself, so `t.apply()` counts its own table, and postorder meets
    // inner calls before those around them.
    struct Count : public Inspector, public ResolutionContext {
        TypeMap* typeMap;
        std::vector<const IR::P4Table*> tables;
        explicit Count(TypeMap* typeMap) : typeMap(typeMap) {}
        void postorder(const IR::MethodCallExpression* c) override {
            const MethodInstance* mi = MethodInstance::resolve(c, this, typeMap);
            if (mi == nullptr || !mi->isApply() || mi->object == nullptr) return;
            if (const auto* table = mi->object->to<IR::P4Table>())
                if (std::find(tables.begin(), tables.end(), table) == tables.end())
                    tables.push_back(table);
        }
    } count(typeMap);
    // With the asker and its context, names under the call resolve as they do where the call
    // stands, though the walk starts at the call.
    count.setCalledBy(asker);
    call->apply(count, context);
    if (count.tables.size() != 1) return count.tables;
    HasTableApply finder(typeMap);
    finder.setCalledBy(asker);
    call->apply(finder, context);
    return {finder.appliedTable};
}

}  // namespace

void TablesInActions::postorder(const IR::MethodCallExpression* call) {
    // This runs for each call the pass visits; calls outside an action list are turned away before
    // the costlier table search.
    if (findContext<IR::ActionList>() == nullptr) return;
    // Quoted as written: the compiler's form shows folded constants.
    if (!tablesApplied(call, this, typeMap, getContext()).empty())
        Util::errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                             "%1%%2%: table invocation in action argument", call);
}

void TablesInKeys::postorder(const IR::MethodCallExpression* call) {
    if (findContext<IR::Key>() == nullptr) return;
    for (const auto* table : tablesApplied(call, this, typeMap, getContext())) {
        LOG2("Table " << table << " invoked in key of another table");
        // A call around an application yields the same table again when its own turn comes; the
        // set absorbs the repeat.
        appliedInKeys->insert(table);
    }
}

}  // namespace P4
