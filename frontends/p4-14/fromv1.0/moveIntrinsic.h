#ifndef FRONTENDS_P4_14_FROMV1_0_MOVEINTRINSIC_H_
#define FRONTENDS_P4_14_FROMV1_0_MOVEINTRINSIC_H_

#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4::P4V1 {

/// The intrinsic and queueing metadata a P4_14 program declares as its own
/// belong to the standard metadata in v1model: their fields leave the user
/// metadata and their accesses go to the standard metadata.
class MoveIntrinsicMetadata final : public Transform {
    ProgramStructure *structure;
    const IR::Type_Struct *stdType = nullptr;
    const IR::Type_Struct *userType = nullptr;
    const IR::StructField *intrinsicMetadataField = nullptr;
    const IR::StructField *queueingMetadataField = nullptr;
    const IR::Type_Struct *intrinsicMetadataType = nullptr;
    const IR::Type_Struct *queueingMetadataType = nullptr;

    const IR::Type_Struct *onlyStruct(const IR::P4Program *program, cstring name) const;
    /// The struct type of `field`; null after the error.
    const IR::Type_Struct *fieldStruct(const IR::P4Program *program,
                                       const IR::StructField *field) const;

 public:
    explicit MoveIntrinsicMetadata(ProgramStructure *structure);
    const IR::Node *preorder(IR::P4Program *program) override;
    const IR::Node *postorder(IR::Type_Struct *type) override;
    const IR::Node *postorder(IR::StructField *field) override;
    const IR::Node *postorder(IR::Member *member) override;
};

}  // namespace P4::P4V1

#endif  // FRONTENDS_P4_14_FROMV1_0_MOVEINTRINSIC_H_
