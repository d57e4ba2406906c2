#ifndef BACKENDS_VESKA_COMMON_SHAREDACTIONSELECTORCHECK_H_
#define BACKENDS_VESKA_COMMON_SHAREDACTIONSELECTORCHECK_H_

#include "backends/veska/common/helpers.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4::VESKA {

namespace Standard {
/// The target architectures of the converters; only PNA is built.
enum class Arch { V1MODEL = 0, PSA = 1, PNA = 2 };
}  // namespace Standard

/// The property of `table` named `name`, or else the one named `pnaName`
/// (the architecture's own spelling of the same property); null when the
/// table has neither.
const IR::Property *tableProperty(const IR::P4Table *table, cstring name, cstring pnaName);

/// Records the selector key expressions of every action selector that
/// tables name as their implementation, and reports tables that share a
/// selector with different selector keys.
template <Standard::Arch arch>
class SharedActionSelectorCheck : public Inspector {
    ConversionContext *ctx;
    ReferenceMap *refMap;
    TypeMap *typeMap;

 public:
    explicit SharedActionSelectorCheck(ConversionContext *ctx)
        : ctx(ctx), refMap(ctx->refMap), typeMap(ctx->typeMap) {
        setName("SharedActionSelectorCheck");
    }
    ~SharedActionSelectorCheck() override = default;

    static bool checkSameKeyExpr(const IR::Expression *e0, const IR::Expression *e1);
    bool preorder(const IR::P4Table *table) override;
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_SHAREDACTIONSELECTORCHECK_H_
