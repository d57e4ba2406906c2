#ifndef FRONTENDS_P4_SIMPLIFY_H_
#define FRONTENDS_P4_SIMPLIFY_H_

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/blockLevelTransform.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Removes statements that do nothing and blocks that group nothing, and
/// brings `if` and `switch` statements into the shapes later passes expect.
class DoSimplifyControlFlow : public BlockLevelTransform, public ResolutionContext {
    TypeMap* typeMap;
    bool foldInlinedFrom;

    bool hasSideEffects(const IR::Expression* expression) const;
    const IR::MethodCallExpression* actionRunCall(const IR::Expression* expression) const;

 public:
    DoSimplifyControlFlow(TypeMap* typeMap, bool foldInlinedFrom);

    const IR::Node* postorder(IR::BlockStatement* statement) override;
    const IR::Node* postorder(IR::IfStatement* statement) override;
    const IR::Node* postorder(IR::EmptyStatement* statement) override;
    const IR::Node* postorder(IR::SwitchStatement* statement) override;
};

/// Repeats the simplification until the program stops changing.
class SimplifyControlFlow : public PassRepeated {
 public:
    SimplifyControlFlow(TypeMap* typeMap, bool foldInlinedFrom) {
        passes.push_back(new DoSimplifyControlFlow(typeMap, foldInlinedFrom));
        setName("SimplifyControlFlow");
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_SIMPLIFY_H_
