#ifndef BACKENDS_VESKA_PNA_NIC_UNPASSEDPARAMETERS_H_
#define BACKENDS_VESKA_PNA_NIC_UNPASSEDPARAMETERS_H_

#include <map>
#include <set>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4::VESKA {

/// The NIC calls each main block with the arguments of its type in pna.p4
/// only. A block may declare more apply parameters, each optional or with a
/// default value: none of them gets an argument. An `in` or directionless
/// one with a default value reads as that value (a compile-time constant),
/// so each reference is replaced by it; any other one that is used has no
/// value to read nor place to write, and is refused at the parameter.
class BindUnpassedParameters : public Transform {
    const DeclarationLookup *refMap;
    std::set<const IR::Parameter *> unpassed;
    std::set<const IR::Parameter *> reported;
    /// The target reads a table's key from a field: a parameter in a key of
    /// the control being visited is read from a local variable set to its
    /// default value when the control starts.
    std::map<const IR::Parameter *, IR::ID> keyCopies;
    IR::IndexedVector<IR::Declaration> keyCopyDeclarations;
    IR::IndexedVector<IR::StatOrDecl> keyCopyAssignments;
    MinimalNameGenerator names;

    const IR::Expression *keyCopy(const IR::Parameter *parameter, const IR::Expression *value,
                                  const IR::PathExpression *use);

    void addUnpassed(const IR::PackageBlock *main, cstring role,
                     const IR::ParameterList *parameters);

 public:
    BindUnpassedParameters(const DeclarationLookup *refMap, const IR::PackageBlock *main);
    /// Whether some main block has a parameter that the NIC passes nothing.
    bool any() const { return !unpassed.empty(); }
    profile_t init_apply(const IR::Node *root) override;
    const IR::Node *preorder(IR::P4Control *control) override;
    const IR::Node *postorder(IR::P4Control *control) override;
    const IR::Node *postorder(IR::PathExpression *path) override;
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PNA_NIC_UNPASSEDPARAMETERS_H_
