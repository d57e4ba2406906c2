#ifndef BACKENDS_VESKA_PNA_NIC_PNAPROGRAMSTRUCTURE_H_
#define BACKENDS_VESKA_PNA_NIC_PNAPROGRAMSTRUCTURE_H_

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "backends/common/inspectPortableProgram.h"
#include "backends/common/parsePortableArchitecture.h"
#include "backends/common/portableProgramStructure.h"
#include "ir/ir.h"
#include "lib/ordered_map.h"

namespace P4::VESKA {

/// The role of a main block of the PNA package.
enum pna_block_t : int32_t {
    PARSER = 0,
    PIPELINE = 1,
    DEPARSER = 2,
};

/// The PNA back end's index of the program: the portable one and the role
/// of each parser and control bound to the main package.
class PnaProgramStructure : public PortableProgramStructure {
 public:
    ordered_map<const IR::Node *, pna_block_t> blockKinds;

    using PortableProgramStructure::PortableProgramStructure;
};

/// Binds the blocks of the PNA_NIC package's "main_parser", "main_control"
/// and "main_deparser" to their roles.
class ParsePnaArchitecture : public ParsePortableArchitecture {
    PnaProgramStructure *pna() const { return static_cast<PnaProgramStructure *>(structure); }

 public:
    using ParsePortableArchitecture::preorder;
    explicit ParsePnaArchitecture(PnaProgramStructure *structure)
        : ParsePortableArchitecture(structure) {}

    /// Each application records the roles of its own program afresh.
    profile_t init_apply(const IR::Node *root) override;
    bool preorder(const IR::PackageBlock *package) override;

    static void modelError(const char *format, const IR::INode *node);
};

/// Indexes the program's header, metadata and union types and instances,
/// its scalars and its main blocks for the code generator.
class InspectPnaProgram : public InspectPortableProgram {
    PnaProgramStructure *pna() const { return static_cast<PnaProgramStructure *>(structure); }

    /// Names held by the instance of a union member under its bare name,
    /// which nothing refers to: a real instance of that name replaces it.
    std::set<cstring> memberCopies;

    /// The struct and field that name each instance of a headers or
    /// metadata struct's field.
    std::map<cstring, std::pair<const IR::Type_StructLike *, const IR::StructField *>>
        instanceFields;

    /// Reports `field` of `owner` when its instance would take a name that
    /// another field's instance or the standard metadata has.
    void claimInstanceName(const IR::Type_StructLike *owner, const IR::StructField *field);
    void claimInstanceName(const IR::Type_StructLike *owner, const IR::StructField *field,
                           cstring name);
    void addHeaderType(const IR::Type_StructLike *type);
    void addHeaderInstance(const IR::Type_StructLike *type, cstring name,
                           bool unionMember = false);
    void addTypesAndInstances(const IR::Type_StructLike *type, bool isHeader);
    /// The element instances of the stack `name` and its entry; `where` is
    /// named when the elements are neither headers nor header unions.
    void addStackInstances(const IR::Type_Array *stack, cstring name, const IR::Node *where);

 public:
    InspectPnaProgram(ReferenceMap *refMap, TypeMap *typeMap, PnaProgramStructure *structure)
        : InspectPortableProgram(refMap, typeMap, structure) {
        setName("InspectPnaProgram");
    }

    bool preorder(const IR::Parameter *parameter) override;
    bool preorder(const IR::Declaration_Variable *variable) override;
    // Neither an expression nor a table declares a parameter or a variable.
    bool preorder(const IR::Expression *) override { return false; }
    bool preorder(const IR::P4Table *) override { return false; }
    void postorder(const IR::P4Parser *parser) override;
    void postorder(const IR::P4Control *control) override;
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PNA_NIC_PNAPROGRAMSTRUCTURE_H_
