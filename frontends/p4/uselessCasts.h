#ifndef FRONTENDS_P4_USELESSCASTS_H_
#define FRONTENDS_P4_USELESSCASTS_H_

#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// Replaces each cast whose operand already has the destination type by
/// the operand. Needs a type map that describes the tree it walks.
class RemoveUselessCasts : public Transform {
    const TypeMap* typeMap;

 public:
    explicit RemoveUselessCasts(const TypeMap* typeMap) : typeMap(typeMap) {
        setName("RemoveUselessCasts");
    }
    const IR::Node* postorder(IR::Cast* cast) override;
};

/// Retypes the program, then removes its useless casts.
class UselessCasts : public PassManager {
 public:
    explicit UselessCasts(TypeMap* typeMap);
};

}  // namespace P4

#endif  // FRONTENDS_P4_USELESSCASTS_H_
