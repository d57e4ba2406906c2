#ifndef FRONTENDS_P4_SIDEEFFECTS_H_
#define FRONTENDS_P4_SIDEEFFECTS_H_

#include <set>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Whether `expression` is a name, a field or constant index of one, or a
/// literal: it holds no call, so neither a side effect nor a table
/// application, and need not be walked to know it.
bool isPlainRead(const IR::Expression* expression);

/// Whether evaluating an expression may change state: every call counts
/// unless it is known to be free of side effects (`isValid`, and externs and
/// functions annotated "noSideEffects"); every constructor call counts.
class SideEffects : public Inspector, public ResolutionContext {
    TypeMap* typeMap;
    /// See `rememberFound`.
    bool remember = false;
    absl::flat_hash_set<const IR::Node*> found;
    const IR::Expression* asked = nullptr;
    void foundAt(const IR::Node* node);

 public:
    /// The first node found with a side effect, or null; the walk stops
    /// there.
    const IR::Node* nodeWithSideEffect = nullptr;

    explicit SideEffects(TypeMap* typeMap) : typeMap(typeMap) { setName("SideEffects"); }
    bool preorder(const IR::Node*) override;
    bool preorder(const IR::MethodCallExpression* call) override;
    bool preorder(const IR::ConstructorCallExpression* call) override;

    /// True when `expression` has a side effect; `visitor` asks, and names
    /// resolve in the context `ctxt`. `typeMap` may be null: then the types
    /// stored on the expressions are used.
    static bool check(const IR::Expression* expression, const Visitor* visitor,
                      TypeMap* typeMap = nullptr, const Visitor_Context* ctxt = nullptr);

    /// As `check`, but reusing this inspector and so its name tables: a pass
    /// asking for every node keeps one rather than rebuilding the tables of
    /// the whole program per question. Call `forgetDeclarations` when its walk
    /// ends, so that the tables keep no version of the program alive.
    bool has(const IR::Expression* expression, const Visitor* visitor,
             const Visitor_Context* ctxt);

    /// From now on `has` keeps the expressions it found a side effect under
    /// (the node with it and those above it, up to the one asked about) and
    /// answers for them at once: a pass that asks about an expression and
    /// then about its operands walks the path to a call once, not once per
    /// operand. Only for the nodes of one walk, each in one place;
    /// `forgetFound` lets them go.
    void rememberFound() { remember = true; }
    void forgetFound() { found.clear(); }
};

/// Whether expressions hold no call at all, remembered per node. A pass that
/// asks this of every operation of a deep expression then walks each node
/// once, not once per operation above it. Holding no call depends on the
/// subtree alone, not on what its names denote, so the answers stay true
/// wherever a node is met again.
class CallFreeExpressions {
    absl::flat_hash_map<const IR::Node*, bool> holdsCall;

 public:
    /// True when no method or constructor call is under `expression`.
    bool check(const IR::Expression* expression);
    /// Forgets every answer, so that no version of the program is kept.
    void clear() { holdsCall.clear(); }
};

/// The applications of tables inside `expression`, inner ones first.
std::vector<const IR::MethodCallExpression*> tableApplications(const IR::Expression* expression,
                                                               const DeclarationLookup* lookup,
                                                               TypeMap* typeMap);

/// Finds the one table application inside an expression; two of them are an
/// internal failure.
class HasTableApply : public Inspector, public ResolutionContext {
    TypeMap* typeMap;

 public:
    const IR::P4Table* appliedTable = nullptr;
    const IR::MethodCallExpression* applyCall = nullptr;

    explicit HasTableApply(TypeMap* typeMap);
    using Inspector::init_apply;
    profile_t init_apply(const IR::Node* root) override {
        appliedTable = nullptr;
        applyCall = nullptr;
        return Inspector::init_apply(root);
    }
    void postorder(const IR::MethodCallExpression* call) override;
};

/// Rejects a table application inside a table's action list, in the
/// arguments bound to an action.
class TablesInActions : public Inspector {
    TypeMap* typeMap;

 public:
    explicit TablesInActions(TypeMap* typeMap) : typeMap(typeMap) {}
    void postorder(const IR::MethodCallExpression* call) override;
};

/// Collects the tables applied inside the key of another table, for the
/// key rewriting of the side-effect ordering.
class TablesInKeys : public Inspector {
    TypeMap* typeMap;
    std::set<const IR::P4Table*>* appliedInKeys;

 public:
    TablesInKeys(TypeMap* typeMap, std::set<const IR::P4Table*>* appliedInKeys)
        : typeMap(typeMap), appliedInKeys(appliedInKeys) {
        setName("TableInKeys");
    }
    using Inspector::init_apply;
    profile_t init_apply(const IR::Node* root) override {
        appliedInKeys->clear();
        return Inspector::init_apply(root);
    }
    void postorder(const IR::MethodCallExpression* call) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_SIDEEFFECTS_H_
