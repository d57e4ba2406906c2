#ifndef FRONTENDS_P4_REMOVEOPASSIGN_H_
#define FRONTENDS_P4_REMOVEOPASSIGN_H_

#include "frontends/p4/blockLevelTransform.h"
#include "ir/ir.h"

namespace P4 {

/// Replaces every compound assignment x op= e by x = x op e, so that later
/// stages meet plain assignments only. The target must be free of side
/// effects (side-effect ordering runs first).
class RemoveOpAssign : public BlockLevelTransform {
    template <class Op>
    const IR::Node* expand(const IR::OpAssignmentStatement* statement);

 public:
    using BlockLevelTransform::preorder;
    const IR::Node* preorder(IR::Annotation* a) override {
        prune();
        return a;
    }
    const IR::Node* preorder(IR::MulAssign* s) override;
    const IR::Node* preorder(IR::DivAssign* s) override;
    const IR::Node* preorder(IR::ModAssign* s) override;
    const IR::Node* preorder(IR::AddAssign* s) override;
    const IR::Node* preorder(IR::SubAssign* s) override;
    const IR::Node* preorder(IR::AddSatAssign* s) override;
    const IR::Node* preorder(IR::SubSatAssign* s) override;
    const IR::Node* preorder(IR::ShlAssign* s) override;
    const IR::Node* preorder(IR::ShrAssign* s) override;
    const IR::Node* preorder(IR::BAndAssign* s) override;
    const IR::Node* preorder(IR::BOrAssign* s) override;
    const IR::Node* preorder(IR::BXorAssign* s) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_REMOVEOPASSIGN_H_
