#ifndef BACKENDS_VESKA_PNA_NIC_LOWERSELECTBYDIRECTION_H_
#define BACKENDS_VESKA_PNA_NIC_LOWERSELECTBYDIRECTION_H_

#include <array>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4::VESKA {

/// `SelectByDirection(net, fromNet, fromHost)` has no primitive of its own,
/// but it is a pure choice between two values: the target's conditional
/// operator `net ? fromNet : fromHost` computes it. The mid end lowers it
/// first (`beforeMidEnd`): its passes for actions and structures take a
/// conditional where they refuse an extern call. The back end lowers what
/// an IR file still holds.
class LowerSelectByDirection : public Transform {
    const DeclarationLookup *refMap;
    TypeMap *typeMap;

    bool isSelectByDirection(const IR::MethodCallExpression *call) const;
    /// The condition and the two values, in parameter order.
    std::array<const IR::Expression *, 3> choice(const IR::MethodCallExpression *original,
                                                 const IR::MethodCallExpression *call) const;

 public:
    LowerSelectByDirection(const DeclarationLookup *refMap, TypeMap *typeMap)
        : refMap(refMap), typeMap(typeMap) {
        setName("LowerSelectByDirection");
    }
    const IR::Node *preorder(IR::MethodCallStatement *statement) override;
    const IR::Node *postorder(IR::MethodCallExpression *call) override;
    const IR::Node *postorder(IR::AssignmentStatement *statement) override;

    static const IR::P4Program *beforeMidEnd(const IR::P4Program *program, ReferenceMap *refMap,
                                             TypeMap *typeMap);
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PNA_NIC_LOWERSELECTBYDIRECTION_H_
