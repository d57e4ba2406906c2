#ifndef MIDEND_REMOVESELECTBOOLEANS_H_
#define MIDEND_REMOVESELECTBOOLEANS_H_

#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "midend/selectTransform.h"

namespace P4 {

/// Casts the boolean top-level select keys and keyset elements to
/// `bit<1>`.
class DoRemoveSelectBooleans : public SelectTransform {
    const TypeMap* typeMap;

 public:
    explicit DoRemoveSelectBooleans(const TypeMap* typeMap);
    const IR::Expression* addToplevelCasts(const IR::Expression* expression);
    const IR::Node* postorder(IR::SelectExpression* expression) override;
    const IR::Node* postorder(IR::SelectCase* selectCase) override;
};

class RemoveSelectBooleans : public PassManager {
 public:
    explicit RemoveSelectBooleans(TypeMap* typeMap, TypeChecking* typeChecking = nullptr) {
        if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap, false);
        addPasses({typeChecking, new DoRemoveSelectBooleans(typeMap),
                   new ClearTypeMap(typeMap, false)});
        setName("RemoveSelectBooleans");
    }
};

}  // namespace P4

#endif  // MIDEND_REMOVESELECTBOOLEANS_H_
