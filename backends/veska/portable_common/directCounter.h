#ifndef BACKENDS_VESKA_PORTABLE_COMMON_DIRECTCOUNTER_H_
#define BACKENDS_VESKA_PORTABLE_COMMON_DIRECTCOUNTER_H_

#include "backends/veska/common/extern.h"

namespace P4::VESKA {

/// One counter cell per entry of the table that names the counter.
class ExternConverter_DirectCounter : public ExternConverter {
 public:
    Util::IJson *convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                     const IR::MethodCallExpression *mc, const IR::StatOrDecl *s,
                                     const bool &emitExterns) override;
    void convertExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                               const IR::ExternBlock *eb, const bool &emitExterns) override;
    static ExternConverter_DirectCounter singleton;
};

/// Called by the code generator, so that static linking keeps the
/// registrations of this file.
void linkPortableExternConverters();

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PORTABLE_COMMON_DIRECTCOUNTER_H_
