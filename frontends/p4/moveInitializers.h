#ifndef FRONTENDS_P4_MOVEINITIALIZERS_H_
#define FRONTENDS_P4_MOVEINITIALIZERS_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Takes the initializers off the locals of controls and parsers: they run
/// first in the control's body or in the parser's start state, or in a new
/// start state when the old one can be entered again.
class MoveInitializers : public Transform, public ResolutionContext {
    MinimalNameGenerator* nameGen = nullptr;
    IR::IndexedVector<IR::StatOrDecl> initializers;
    const IR::ParserState* oldStart = nullptr;
    cstring newStartName;
    bool loopsBackToStart = false;

 public:
    MoveInitializers() { setName("MoveInitializers"); }

    profile_t init_apply(const IR::Node* root) override;
    const IR::Node* preorder(IR::P4Parser* parser) override;
    const IR::Node* preorder(IR::Declaration_Variable* decl) override;
    const IR::Node* postorder(IR::ParserState* state) override;
    const IR::Node* postorder(IR::Path* path) override;
    const IR::Node* postorder(IR::P4Parser* parser) override;
    const IR::Node* postorder(IR::P4Control* control) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_MOVEINITIALIZERS_H_
