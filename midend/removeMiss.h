#ifndef MIDEND_REMOVEMISS_H_
#define MIDEND_REMOVEMISS_H_

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/cloner.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Rewrites `t.apply().miss` as a test of `hit`: an if statement on it
/// exchanges its branches, any other use is negated.
class DoRemoveMiss : public CodeTransform, public ResolutionContext {
    TypeMap* typeMap;

 public:
    using CodeTransform::preorder;
    explicit DoRemoveMiss(TypeMap* typeMap);
    const IR::Node* preorder(IR::IfStatement* statement) override;
    // Actions apply no table.
    const IR::Node* preorder(IR::P4Action* action) override {
        prune();
        return action;
    }
    const IR::Node* preorder(IR::Member* expression) override;
};

class RemoveMiss : public PassManager {
 public:
    explicit RemoveMiss(TypeMap* typeMap, TypeChecking* typeChecking = nullptr) {
        if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap, false);
        addPasses({typeChecking, new DoRemoveMiss(typeMap)});
        setName("RemoveMiss");
    }
};

}  // namespace P4

#endif  // MIDEND_REMOVEMISS_H_
