#ifndef FRONTENDS_P4_CLONER_H_
#define FRONTENDS_P4_CLONER_H_

#include "absl/container/flat_hash_set.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// A rewrite of code alone: the subtrees of types are not walked, as there
/// is nothing in them to rewrite and walking copies every node; parsers and
/// controls, which are types too, are walked.
class CodeTransform : public Transform {
 public:
    const IR::Node* preorder(IR::Type* type) override {
        prune();
        return type;
    }
    const IR::Node* preorder(IR::P4Parser* parser) override { return parser; }
    const IR::Node* preorder(IR::P4Control* control) override { return control; }
};

/// A rewrite of statements and declarations alone, which expressions and
/// tables do not hold.
class StatementTransform : public CodeTransform {
 public:
    using CodeTransform::preorder;
    const IR::Node* preorder(IR::Expression* expression) override {
        prune();
        return expression;
    }
    const IR::Node* preorder(IR::P4Table* table) override {
        prune();
        return table;
    }
};

/// Gives every expression that holds a name nodes of its own, so that an
/// expression used in a second place shares nothing that analyses key on.
class CloneExpressions : public CodeTransform {
 public:
    CloneExpressions() {
        setName("CloneExpressions");
        visitSharedOnce = false;
    }
    const IR::Node* postorder(IR::PathExpression* path) override;
    const IR::Node* postorder(IR::Member* member) override;
};

/// The same for a whole program: a name met for the first time is already
/// an occurrence of its own and stays as it is, so that only what is met
/// again gets nodes of its own. Copying every one would make the whole code
/// new, to be typed again, and hold two of it until the pass ends.
class CloneSharedExpressions : public CloneExpressions {
    absl::flat_hash_set<const IR::Node*> met;
    /// Records `node`; true when it was met before.
    bool metAgain(const IR::Node* node) { return !met.insert(node).second; }

 public:
    using CloneExpressions::postorder;
    profile_t init_apply(const IR::Node* root) override;
    void end_apply() override { met.clear(); }
    const IR::Node* postorder(IR::PathExpression* path) override;
};

/// Takes away the "hidden" marker that the def-use cloner puts on empty
/// blocks to make them distinct.
class RemoveHidden : public StatementTransform {
 public:
    const IR::Node* postorder(IR::BlockStatement* block) override;
};

/// A new declaration id for every local variable, after bodies were copied
/// into several places.
class CloneVariableDeclarations : public StatementTransform {
 public:
    CloneVariableDeclarations() {
        setName("CloneVariableDeclarations");
        visitSharedOnce = false;
    }
    const IR::Node* postorder(IR::Declaration_Variable* decl) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_CLONER_H_
