#ifndef FRONTENDS_P4_FUNCTIONSINLINING_H_
#define FRONTENDS_P4_FUNCTIONSINLINING_H_

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/commonInlining.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "frontends/p4/unusedDeclarations.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

using FunctionCallInfo = SimpleCallInfo<IR::Node, IR::Statement, IR::MethodCallExpression>;
using FunctionsInlineWorkList = SimpleInlineWorkList<FunctionCallInfo>;
using FunctionsInlineList =
    SimpleInlineList<IR::Node, FunctionCallInfo, FunctionsInlineWorkList>;

/// The calls of each function still waiting to be inlined. A function whose
/// every call was inlined is used by nothing: the inliner drops it as soon
/// as its last call is inlined, when the removal of unused declarations
/// that follows would drop it anyway. Otherwise every fully inlined
/// function would stay in the program until then, and each one holds a
/// copy of all it calls.
class FunctionCallCounts {
    struct Calls {
        size_t waiting = 0;
        /// Some call of the function stays a call.
        bool kept = false;
        /// A `return` stands in the body but as its last statement. Known
        /// from the body as written: inlining into it adds no `return`.
        bool innerReturn = false;
    };
    // Keyed by the function as the program holds it now; only looked up.
    std::unordered_map<const IR::Node*, Calls> byFunction;

 public:
    /// Whether a function whose calls are all inlined may go.
    bool dropUnused = false;

    void clear() { byFunction.clear(); }
    void add(const IR::Function* function, bool inlinable);
    /// Whether `function` has a `return` other than its last statement.
    bool hasInnerReturn(const IR::Node* function) const;
    /// Whether inlining one more call of `function` leaves none, and the
    /// function may go then.
    bool isLastCall(const IR::Node* function) const;
    /// One call of `function` was inlined.
    void inlined(const IR::Node* function);
    /// `oldNode` is `newNode` from now on.
    void replace(const IR::Node* oldNode, const IR::Node* newNode);
};

/// Records every call of a P4 function with the statement that holds it.
class DiscoverFunctionsInlining : public Inspector, public ResolutionContext {
    FunctionsInlineList* toInline;
    TypeMap* typeMap;
    FunctionCallCounts* counts;

 public:
    DiscoverFunctionsInlining(FunctionsInlineList* toInline, TypeMap* typeMap,
                              FunctionCallCounts* counts);
    profile_t init_apply(const IR::Node* node) override;
    void postorder(const IR::MethodCallExpression* call) override;
};

/// Replaces each statement of the current batch by a block holding the
/// function's body, its argument copies and its result variable.
class FunctionsInliner : public AbstractInliner<FunctionsInlineList, FunctionsInlineWorkList> {
    using ReplacementMap = FunctionsInlineWorkList::ReplacementMap;

    std::vector<const ReplacementMap*> replacementStack;
    // Keyed by node identity, only looked up.
    std::unordered_map<const IR::MethodCallExpression*, const IR::Expression*>
        pendingReplacements;
    FunctionCallCounts* counts;
    /// Functions no one calls any more, to leave out of the program; only
    /// looked up.
    std::unordered_set<const IR::Node*> unused;

    /// Whether every name of `expression` is declared inside the innermost
    /// function or action around `ctxt` (or inside the block scopes of a
    /// control or parser body).
    bool isLocalExpression(const IR::Expression* expression, const Visitor_Context* ctxt) const;
    const IR::Node* visitCaller(IR::Node* node);
    /// The work-list entry of a statement to rewrite, or null.
    const ReplacementMap::value_type* workFor(const IR::Statement* orig) const;
    /// `result`, the block that replaces `statement`, with its children
    /// left unvisited.
    const IR::Node* skipInlinedBody(const IR::Statement* statement, const IR::Statement* result);

 public:
    explicit FunctionsInliner(FunctionCallCounts* counts) : counts(counts) {}
    profile_t init_apply(const IR::Node* node) override;
    using AbstractInliner::end_apply;
    void end_apply(const IR::Node* node) override;
    bool preCaller();
    const IR::Node* postCaller(const IR::Node* node);
    const ReplacementMap* getReplacementMap() const;
    void dumpReplacementMap() const;
    const IR::Statement* inlineBefore(const IR::Node* callee, const IR::MethodCallExpression* call,
                                      const IR::Statement* statement);
    /// Appends to `out` the statements that make every header reachable
    /// from `expression`, of type `type`, invalid.
    void invalidateHeaders(const IR::Type* type, const IR::Expression* expression,
                           IR::IndexedVector<IR::StatOrDecl>& out,
                           const Util::SourceInfo& where = Util::SourceInfo()) const;
    const IR::Expression* cloneBody(const IR::IndexedVector<IR::StatOrDecl>& source,
                                    IR::IndexedVector<IR::StatOrDecl>& target);

    const IR::Node* preorder(IR::Function* function) override;
    const IR::Node* preorder(IR::P4Program* program) override;
    const IR::Node* preorder(IR::P4Action* action) override { return visitCaller(action); }
    const IR::Node* preorder(IR::P4Parser* parser) override { return visitCaller(parser); }
    const IR::Node* preorder(IR::P4Control* control) override;
    /// Types hold no calls; controls and parsers have handlers of their own.
    const IR::Node* preorder(IR::Type* type) override {
        prune();
        return type;
    }
    const IR::Node* preorder(IR::MethodCallStatement* statement) override;
    const IR::Node* preorder(IR::BaseAssignmentStatement* statement) override;
    const IR::Node* preorder(IR::IfStatement* statement) override;
    const IR::Node* preorder(IR::MethodCallExpression* call) override;
};

/// Type checking, discovery, the inliner and the removal of unused
/// declarations, repeated until nothing changes; then every variable
/// declaration gets a node of its own.
class InlineFunctions : public PassManager {
    FunctionsInlineList functionCallList;
    FunctionCallCounts counts;

 public:
    InlineFunctions(TypeMap* typeMap, const RemoveUnusedPolicy& policy);
};

}  // namespace P4

#endif  // FRONTENDS_P4_FUNCTIONSINLINING_H_
