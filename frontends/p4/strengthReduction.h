#ifndef FRONTENDS_P4_STRENGTHREDUCTION_H_
#define FRONTENDS_P4_STRENGTHREDUCTION_H_

#include <utility>

#include <absl/container/flat_hash_map.h>

#include "frontends/p4/sideEffects.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// Replaces expressions by cheaper equivalents through algebraic identities,
/// bottom-up. Reads types only from the expressions themselves; constants
/// among themselves are left to constant folding.
class DoStrengthReduction : public Transform, P4WriteContext {
    bool enableSubConstToAddTransform;
    /// Operands of a deep expression are asked about again at every
    /// operation above them.
    mutable CallFreeExpressions callFree;
    /// The operations found to have a side effect, each with the record of
    /// the node it stood under then, and that node: asked next about that
    /// node, an operation over it has the side effect too.
    mutable absl::flat_hash_map<const IR::Expression*,
                                std::pair<const Visitor_Context*, const IR::Node*>>
        withSideEffect;

    bool hasSideEffects(const IR::Expression* e) const;
    /// Swaps the operands of a commutative operation so that a constant
    /// stands on the right, unless the right one already is a constant.
    const IR::Node* constantToRight(IR::Operation_Binary* e) const;
    const IR::Node* reduceSum(IR::Operation_Binary* e) const;

 public:
    explicit DoStrengthReduction(bool enableSubConstToAddTransform = true)
        : enableSubConstToAddTransform(enableSubConstToAddTransform) {
        setName("StrengthReduction");
    }

    void end_apply(const IR::Node*) override {
        callFree.clear();
        withSideEffect.clear();
    }

    bool isZero(const IR::Expression* e) const;
    bool isOne(const IR::Expression* e) const;
    bool isTrue(const IR::Expression* e) const;
    bool isFalse(const IR::Expression* e) const;
    bool isAllOnes(const IR::Expression* e) const;
    int isPowerOf2(const IR::Expression* e) const;

    const IR::Node* postorder(IR::UPlus* e) override;
    const IR::Node* postorder(IR::Cmpl* e) override;
    const IR::Node* postorder(IR::LNot* e) override;
    const IR::Node* postorder(IR::Mul* e) override;
    const IR::Node* postorder(IR::Div* e) override;
    const IR::Node* postorder(IR::Mod* e) override;
    const IR::Node* postorder(IR::Add* e) override;
    const IR::Node* postorder(IR::Sub* e) override;
    const IR::Node* postorder(IR::AddSat* e) override;
    const IR::Node* postorder(IR::SubSat* e) override;
    const IR::Node* postorder(IR::Shl* e) override;
    const IR::Node* postorder(IR::Shr* e) override;
    const IR::Node* postorder(IR::Equ* e) override;
    const IR::Node* postorder(IR::Neq* e) override;
    const IR::Node* postorder(IR::BAnd* e) override;
    const IR::Node* postorder(IR::BOr* e) override;
    const IR::Node* postorder(IR::BXor* e) override;
    const IR::Node* postorder(IR::LAnd* e) override;
    const IR::Node* postorder(IR::LOr* e) override;
    const IR::Node* postorder(IR::Slice* e) override;
    const IR::Node* postorder(IR::PlusSlice* e) override;
    const IR::Node* postorder(IR::Concat* e) override;
    const IR::Node* postorder(IR::ArrayIndex* e) override;
    const IR::Node* postorder(IR::Range* e) override;
    const IR::Node* postorder(IR::Mask* e) override;
    const IR::Node* postorder(IR::Mux* e) override;
    const IR::Node* preorder(IR::BlockStatement* b) override;
    const IR::Node* preorder(IR::MethodCallStatement* s) override;
};

/// Retypes the program (when given a type map), then reduces strength.
class StrengthReduction : public PassManager {
 public:
    StrengthReduction(TypeMap* typeMap, TypeChecking* typeChecking = nullptr,
                      bool enableSubConstToAddTransform = true);
};

/// Regroups (a op c1) op c2 as a op (c1 op c2) for an associative op, so
/// that constant folding can join the constants.
class Reassociation : public Transform {
    const IR::Node* reassociate(IR::Operation_Binary* root);

 public:
    Reassociation() { setName("Reassociation"); }
    const IR::Node* postorder(IR::Mul* e) override { return reassociate(e); }
    const IR::Node* postorder(IR::Add* e) override { return reassociate(e); }
    const IR::Node* postorder(IR::BAnd* e) override { return reassociate(e); }
    const IR::Node* postorder(IR::BOr* e) override { return reassociate(e); }
    const IR::Node* postorder(IR::BXor* e) override { return reassociate(e); }
    const IR::Node* preorder(IR::BlockStatement* b) override;
};

/// Prunes blocks annotated "disable_optimization".
bool optimizationDisabled(const IR::BlockStatement* block);

}  // namespace P4

#endif  // FRONTENDS_P4_STRENGTHREDUCTION_H_
