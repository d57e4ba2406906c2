#ifndef MIDEND_ELIMINATESWITCH_H_
#define MIDEND_ELIMINATESWITCH_H_

#include <vector>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/cloner.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "midend/hiddenAnnotation.h"

namespace P4 {

/// Rewrites a switch on a value into an assignment of the value to a key
/// variable, a table keyed on it with one action per case, and a switch on
/// that table's `action_run`.
class DoEliminateSwitch : public StatementTransform {
    MinimalNameGenerator nameGen;
    TableControlPlaneNames programTables;
    TypeMap* typeMap;
    /// Declarations made for the current control, in creation order.
    std::vector<const IR::Declaration*> toInsert;
    bool eliminatedAny = false;
    void checkRepeatedValues(const IR::SwitchStatement* statement) const;

 public:
    explicit DoEliminateSwitch(TypeMap* typeMap);
    profile_t init_apply(const IR::Node* root) override;
    const IR::Node* postorder(IR::SwitchStatement* statement) override;
    const IR::Node* postorder(IR::P4Control* control) override;
    const IR::Node* postorder(IR::P4Program* program) override;
};

class EliminateSwitch : public PassManager {
 public:
    explicit EliminateSwitch(TypeMap* typeMap, TypeChecking* typeChecking = nullptr) {
        if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap, false);
        addPasses({typeChecking, new DoEliminateSwitch(typeMap), new ClearTypeMap(typeMap, false)});
        setName("EliminateSwitch");
    }
};

}  // namespace P4

#endif  // MIDEND_ELIMINATESWITCH_H_
