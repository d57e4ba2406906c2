#ifndef CONTROL_PLANE_FLATTENHEADER_H_
#define CONTROL_PLANE_FLATTENHEADER_H_

#include <string_view>
#include <vector>

#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"

namespace P4::ControlPlaneAPI {

/// A header whose nested struct fields are replaced by their leaves, one
/// flat field per path, named _s_x with the control-plane name s.x.
class FlattenHeader {
 public:
    /// The flat copy, or `headerType` itself when it has no struct field.
    static const IR::Type_Header *flatten(TypeMap *typeMap, const IR::Type_Header *headerType);

 private:
    FlattenHeader(TypeMap *typeMap, IR::Type_Header *flattenedHeader)
        : typeMap(typeMap), flatHeader(flattenedHeader) {}

    void doFlatten(const IR::Type *type);
    cstring makeName(std::string_view separator) const;
    IR::Vector<IR::Annotation> mergeAnnotations() const;

    TypeMap *typeMap;
    IR::Type_Header *flatHeader;
    std::vector<cstring> pathSegments;
    std::vector<const IR::Vector<IR::Annotation> *> annotationStack;
    /// Where the header's own field on the current path is declared: the
    /// place of every flat field made under it.
    Util::SourceInfo outerPosition;
    bool sawStruct = false;
};

}  // namespace P4::ControlPlaneAPI

#endif  // CONTROL_PLANE_FLATTENHEADER_H_
