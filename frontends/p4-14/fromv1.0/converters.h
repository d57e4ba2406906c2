#ifndef FRONTENDS_P4_14_FROMV1_0_CONVERTERS_H_
#define FRONTENDS_P4_14_FROMV1_0_CONVERTERS_H_

#include <map>
#include <set>

#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// Binds every header, stack and metadata instance to its P4_14 header type.
class CheckHeaderTypes : public Modifier {
    const IR::V1Program *program = nullptr;
    void bind(IR::HeaderOrMetadata *instance, bool asMetadata);

 public:
    CheckHeaderTypes() { setName("CheckHeaderTypes"); }
    bool preorder(IR::V1Program *program) override;
    bool preorder(IR::Metadata *metadata) override;
    bool preorder(IR::HeaderOrMetadata *header) override;
};

namespace P4V1 {

/// The references to the parameters of the block being generated.
class ConversionContext {
 public:
    const IR::Expression *headersRef = nullptr;
    const IR::Expression *metadataRef = nullptr;
    const IR::Expression *standardMetadataRef = nullptr;

    virtual ~ConversionContext() = default;
    virtual void clear() {
        headersRef = nullptr;
        metadataRef = nullptr;
        standardMetadataRef = nullptr;
    }
};

/// Two declarations of one kind under one name, or a predefined name taken.
class DetectDuplicates : public Inspector {
 public:
    DetectDuplicates() { setName("DetectDuplicates"); }
    bool preorder(const IR::V1Program *program) override;
};

/// Enters every P4_14 object into the program structure.
class DiscoverStructure : public Inspector {
    ProgramStructure *structure;
    /// A reserved name and the only kind of object that may bear it.
    std::map<cstring, cstring> reservedNameKinds = {
        {"standard_metadata_t"_cs, "type"_cs},
        {"standard_metadata"_cs, "metadata"_cs},
        {"egress"_cs, "control"_cs},
    };

 public:
    explicit DiscoverStructure(ProgramStructure *structure);
    void checkReserved(const IR::Node *node, cstring name, cstring kind) const;

    void postorder(const IR::Type_StructLike *type) override;
    void postorder(const IR::Metadata *metadata) override;
    void postorder(const IR::Header *header) override;
    void postorder(const IR::HeaderStack *stack) override;
    void postorder(const IR::V1Control *control) override;
    void postorder(const IR::V1Parser *parser) override;
    void postorder(const IR::V1Table *table) override;
    void postorder(const IR::ActionFunction *action) override;
    void postorder(const IR::Counter *counter) override;
    void postorder(const IR::Register *reg) override;
    void postorder(const IR::Meter *meter) override;
    void postorder(const IR::ActionProfile *profile) override;
    void postorder(const IR::FieldList *list) override;
    void postorder(const IR::FieldListCalculation *calculation) override;
    void postorder(const IR::ActionSelector *selector) override;
    void postorder(const IR::Type_Extern *type) override;
    void postorder(const IR::Declaration_Instance *instance) override;
    void postorder(const IR::ParserValueSet *valueSet) override;
    void postorder(const IR::CalculatedField *field) override;
    void postorder(const IR::ParserException *exception) override;
};

/// The field lists kept across recirculation, resubmission and cloning.
class FindRecirculated : public Inspector {
    ProgramStructure *structure;
    /// The lists checked so far, so that each is checked once.
    std::set<const IR::FieldList *> checking;
    void add(const IR::Primitive *primitive, unsigned operand);
    bool carriable(const IR::FieldList *list);

 public:
    explicit FindRecirculated(ProgramStructure *structure);
    void postorder(const IR::Primitive *primitive) override;
};

/// Who calls which action, control, counter, meter, register and extern;
/// how parser states chain and what they extract.
class ComputeCallGraph : public Inspector {
    ProgramStructure *structure;

 public:
    explicit ComputeCallGraph(ProgramStructure *structure);
    void postorder(const IR::Primitive *primitive) override;
    void postorder(const IR::GlobalRef *gref) override;
    void postorder(const IR::V1Parser *parser) override;
};

/// The control that applies each table.
class ComputeTableCallGraph : public Inspector {
    ProgramStructure *structure;
    /// The tables of a control both pipelines reach, reported once each.
    std::set<const IR::V1Table *> reportedShared;
    /// Per control, whether both ingress and egress reach it.
    std::map<cstring, bool> bothPipelines;
    bool reachedByBothPipelines(cstring control);

 public:
    explicit ComputeTableCallGraph(ProgramStructure *structure);
    void postorder(const IR::Apply *apply) override;
};

/// Replaces the P4_14 program by the P4_16 program the structure builds.
class Rewriter : public Transform {
    ProgramStructure *structure;

 public:
    explicit Rewriter(ProgramStructure *structure);
    const IR::Node *preorder(IR::V1Program *program) override;
};

/// Converts one P4_14 program into a P4_16 program of the v1model
/// architecture.
class Converter : public PassManager {
 public:
    ProgramStructure *structure;

    /// Read once by every construction; a target may install its own.
    static ProgramStructure *(*createProgramStructure)();
    static ConversionContext *(*createConversionContext)();

    Converter();
    ~Converter() override = default;
    using PassManager::init_apply;
    profile_t init_apply(const IR::Node *root) override;
};

}  // namespace P4V1
}  // namespace P4

#endif  // FRONTENDS_P4_14_FROMV1_0_CONVERTERS_H_
