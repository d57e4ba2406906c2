#ifndef BACKENDS_COMMON_INSPECTPORTABLEPROGRAM_H_
#define BACKENDS_COMMON_INSPECTPORTABLEPROGRAM_H_

#include "backends/common/portableProgramStructure.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// The base of the passes that index a portable program's types, instances
/// and scalars.
class InspectPortableProgram : public Inspector {
 protected:
    ReferenceMap *refMap;
    TypeMap *typeMap;
    PortableProgramStructure *structure;

 public:
    InspectPortableProgram(ReferenceMap *refMap, TypeMap *typeMap,
                           PortableProgramStructure *structure);

    /// Whether a field of `type` is written as a header or a header stack:
    /// the field's own type node decides, not the type map.
    bool isHeaders(const IR::Type_StructLike *type) const;
};

}  // namespace P4

#endif  // BACKENDS_COMMON_INSPECTPORTABLEPROGRAM_H_
