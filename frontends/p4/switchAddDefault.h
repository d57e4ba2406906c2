#ifndef FRONTENDS_P4_SWITCHADDDEFAULT_H_
#define FRONTENDS_P4_SWITCHADDDEFAULT_H_

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Gives a switch on a table's `action_run` an empty `default` case when its
/// labels leave some action of the table out. Reads the types recorded in
/// the expressions, so it changes nothing in a program not yet typed.
class SwitchAddDefault : public Modifier {
 public:
    void postorder(IR::SwitchStatement* statement) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_SWITCHADDDEFAULT_H_
