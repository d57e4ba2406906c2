#ifndef FRONTENDS_P4_METRICS_HEADERMETRICS_H_
#define FRONTENDS_P4_METRICS_HEADERMETRICS_H_

#include "frontends/p4/metrics/metricsStructure.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Size in bits of a header field's type: fixed-width integers count their
/// width (through typedefs and new types), everything else 0.
unsigned headerFieldSize(const TypeMap *typeMap, const IR::Type *type);

/// The size of a field declared with `field`'s type.
unsigned headerFieldSize(const TypeMap *typeMap, const IR::StructField *field);

/// Field counts and sizes of the program's header types.
class HeaderMetricsPass : public Inspector {
    TypeMap *typeMap;
    HeaderMetrics *metrics;
    uint32_t totalFields = 0;
    uint32_t totalFieldSize = 0;

 public:
    HeaderMetricsPass(TypeMap *typeMap, HeaderMetrics &metrics)
        : typeMap(typeMap), metrics(&metrics) {
        setName("HeaderMetricsPass");
    }
    void postorder(const IR::Type_Header *header) override;
    void postorder(const IR::P4Program *) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_METRICS_HEADERMETRICS_H_
