#ifndef FRONTENDS_P4_METRICS_MATCHACTIONTABLEMETRICS_H_
#define FRONTENDS_P4_METRICS_MATCHACTIONTABLEMETRICS_H_

#include "frontends/p4/metrics/metricsStructure.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Key and action counts of the program's tables.
class MatchActionTableMetricsPass : public Inspector {
    TypeMap *typeMap;
    MatchActionTableMetrics *metrics;

 public:
    MatchActionTableMetricsPass(TypeMap *typeMap, MatchActionTableMetrics &metrics)
        : typeMap(typeMap), metrics(&metrics) {
        setName("MatchActionTableMetricsPass");
    }
    /// Size in bits of one key field.
    unsigned keySize(const IR::KeyElement *element) const;
    void postorder(const IR::P4Table *table) override;
    void postorder(const IR::P4Program *) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_METRICS_MATCHACTIONTABLEMETRICS_H_
