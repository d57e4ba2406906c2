#ifndef CONTROL_PLANE_TYPESPECCONVERTER_H_
#define CONTROL_PLANE_TYPESPECCONVERTER_H_

#include <map>
#include <optional>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "p4/config/v1/p4types.pb.h"

namespace P4::ControlPlaneAPI {

/// Turns a P4 type into a P4DataTypeSpec; named types are described once,
/// under their control-plane name, in the P4TypeInfo given.
class TypeSpecConverter : public Inspector {
 public:
    /// The P4Runtime description of `type`; null when `type` is itself a
    /// named declaration.
    static const p4::config::v1::P4DataTypeSpec *convert(const ReferenceMap *refMap,
                                                         TypeMap *typeMap, const IR::Type *type,
                                                         p4::config::v1::P4TypeInfo *typeInfo);

    bool preorder(const IR::Type *type) override;
    bool preorder(const IR::Type_Boolean *type) override;
    bool preorder(const IR::Type_Bits *type) override;
    bool preorder(const IR::Type_Varbits *type) override;
    bool preorder(const IR::Type_Struct *type) override;
    bool preorder(const IR::Type_HeaderUnion *type) override;
    bool preorder(const IR::Type_Header *type) override;
    bool preorder(const IR::Type_BaseList *type) override;
    bool preorder(const IR::Type_Name *type) override;
    bool preorder(const IR::Type_Array *type) override;
    bool preorder(const IR::Type_Enum *type) override;
    bool preorder(const IR::Type_SerEnum *type) override;
    bool preorder(const IR::Type_Newtype *type) override;
    bool preorder(const IR::Type_Error *type) override;

 private:
    TypeSpecConverter(const ReferenceMap *refMap, TypeMap *typeMap,
                      p4::config::v1::P4TypeInfo *typeInfo);

    /// Visits `part` and returns its spec; `role` names it in the internal
    /// error for a named declaration.
    const p4::config::v1::P4DataTypeSpec *specOf(const IR::Type *part, const char *role);
    /// The bit string a header field of canonical type `leaf` is to the
    /// controller, or none when it has no such form.
    std::optional<p4::config::v1::P4BitstringLikeTypeSpec> headerFieldBits(const IR::Type *leaf);

    const ReferenceMap *refMap;
    TypeMap *typeMap;
    p4::config::v1::P4TypeInfo *typeInfo;
    /// Keyed by node; only looked up.
    std::map<const IR::Type *, const p4::config::v1::P4DataTypeSpec *> specs;
};

/// The control-plane name of the new type behind `type`, else null.
cstring getTypeName(const IR::Type *type, TypeMap *typeMap);

}  // namespace P4::ControlPlaneAPI

#endif  // CONTROL_PLANE_TYPESPECCONVERTER_H_
