#ifndef BACKENDS_COMMON_PORTABLEPROGRAMSTRUCTURE_H_
#define BACKENDS_COMMON_PORTABLEPROGRAMSTRUCTURE_H_

#include <set>

#include "backends/common/programStructure.h"
#include "ir/ir.h"
#include "lib/cstring.h"
#include "lib/ordered_map.h"

namespace P4 {

// Only held here, never used.
class ReferenceMap;
class TypeMap;

/// The index of a program of a portable architecture: its types,
/// instances and scalars, and the parsers, pipelines and deparsers bound to
/// the architecture's package, by package parameter name.
class PortableProgramStructure : public ProgramStructure {
 public:
    ReferenceMap *refMap;
    TypeMap *typeMap;
    ordered_map<cstring, const IR::Declaration_Variable *> scalars;
    ordered_map<cstring, const IR::Type_Header *> headerTypes;
    ordered_map<cstring, const IR::Type_Struct *> metadataTypes;
    ordered_map<cstring, const IR::Type_HeaderUnion *> headerUnionTypes;
    ordered_map<cstring, const IR::Declaration_Variable *> headers;
    ordered_map<cstring, const IR::Declaration_Variable *> metadata;
    ordered_map<cstring, const IR::Declaration_Variable *> headerUnions;
    /// A stack of headers or of header unions: its element type and depth.
    /// Its elements are instances of their own, NAME[0], NAME[1], ...
    struct Stack {
        const IR::Type_StructLike *element;
        unsigned size;
    };
    /// Header stacks and header-union stacks by instance name.
    ordered_map<cstring, Stack> headerStacks;
    ordered_map<cstring, const IR::P4Parser *> parsers;
    ordered_map<cstring, const IR::P4Control *> deparsers;
    ordered_map<cstring, const IR::P4Control *> pipelines;
    /// Declared names of the controls that are not pipelines (the deparser).
    std::set<cstring> nonPipelineControls;
    /// Declared names of the pipeline controls.
    std::set<cstring> pipelineControls;

    /// Neither map may be null.
    PortableProgramStructure(ReferenceMap *refMap, TypeMap *typeMap);
};

}  // namespace P4

#endif  // BACKENDS_COMMON_PORTABLEPROGRAMSTRUCTURE_H_
