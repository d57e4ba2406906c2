#ifndef BACKENDS_VESKA_PORTABLE_COMMON_PORTABLE_H_
#define BACKENDS_VESKA_PORTABLE_COMMON_PORTABLE_H_

#include "backends/common/portableProgramStructure.h"
#include "backends/veska/common/helpers.h"
#include "ir/ir.h"
#include "lib/cstring.h"

namespace P4::VESKA {

/// Writes the sections of the pipeline description every portable
/// architecture shares: header and union types, header, metadata and union
/// instances, the scalars header and the actions, all from the index.
class PortableCodeGenerator {
 public:
    /// The width every field of type `error` gets.
    int errorWidth = errorFieldWidth;

    PortableCodeGenerator() = default;
    explicit PortableCodeGenerator(int errorWidth) : errorWidth(errorWidth) {}

    /// Every error of the program as [name, code], by code.
    void createErrors(ConversionContext *ctxt, const PortableProgramStructure *structure);
    void createStructLike(ConversionContext *ctxt, const IR::Type_StructLike *st,
                          PortableProgramStructure *structure);
    void createTypes(ConversionContext *ctxt, PortableProgramStructure *structure);
    void createHeaders(ConversionContext *ctxt, PortableProgramStructure *structure);
    void createScalars(ConversionContext *ctxt, PortableProgramStructure *structure);
    void createActions(ConversionContext *ctxt, PortableProgramStructure *structure);
    // The portable extern instances are written where they are declared.
    void createExterns() {}
    /// The extern instances declared at the top level, written as a
    /// control's own are.
    void createGlobals(ConversionContext *ctxt);

    /// The target's name of an architecture hash algorithm, or null.
    static cstring convertHashAlgorithm(cstring name);

    /// The name of the scalars instance `createScalars` writes.
    static cstring scalarsName(const PortableProgramStructure *structure);
    /// The name of its header type.
    static cstring scalarsTypeName(const PortableProgramStructure *structure);
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PORTABLE_COMMON_PORTABLE_H_
