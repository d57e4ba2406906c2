#ifndef FRONTENDS_P4_SIMPLIFYSWITCH_H_
#define FRONTENDS_P4_SIMPLIFYSWITCH_H_

#include <optional>

#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// Replaces a switch on a compile-time constant by the statement of the
/// case the constant selects, or by an empty statement.
class DoSimplifySwitch : public Transform {
    TypeMap* typeMap;

    /// The enumeration member an expression names, with its type; null
    /// when it names none.
    const IR::Declaration* enumMember(const IR::Expression* expression,
                                      const IR::Type** type) const;

 public:
    explicit DoSimplifySwitch(TypeMap* typeMap);
    /// Whether the label selects the value; empty when the two cannot be
    /// compared at compile time.
    std::optional<bool> matches(const IR::Expression* label, const IR::Expression* value) const;
    const IR::Node* postorder(IR::SwitchStatement* statement) override;
};

/// Switch simplification over the typed program.
class SimplifySwitch : public PassManager {
 public:
    explicit SimplifySwitch(TypeMap* typeMap) {
        addPasses({new TypeChecking(nullptr, typeMap, false), new DoSimplifySwitch(typeMap)});
        setName("SimplifySwitch");
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_SIMPLIFYSWITCH_H_
