#ifndef MIDEND_REMOVESELECTBOOLEANS_H_
#define MIDEND_REMOVESELECTBOOLEANS_H_

#include <map>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "midend/selectTransform.h"

namespace P4 {

/// Casts the boolean top-level select keys and keyset elements to
/// `bit<1>`. A value set, which no cast can take, gets an element type of
/// `bit<1>` in place of `bool`: a tuple type gets one with such components,
/// a struct type with boolean fields a copy with such fields, declared after
/// it.
class DoRemoveSelectBooleans : public SelectTransform {
    const TypeMap* typeMap;
    MinimalNameGenerator nameGen;
    /// By struct type: its copy without booleans.
    std::map<const IR::Type_Struct*, const IR::Type_Struct*> bitStructs;

 public:
    explicit DoRemoveSelectBooleans(const TypeMap* typeMap);
    profile_t init_apply(const IR::Node* root) override;
    const IR::Expression* addToplevelCasts(const IR::Expression* expression);
    const IR::Node* postorder(IR::SelectExpression* expression) override;
    const IR::Node* postorder(IR::SelectCase* selectCase) override;
    const IR::Node* postorder(IR::P4ValueSet* valueSet) override;
    const IR::Node* postorder(IR::P4Program* program) override;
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
