#ifndef FRONTENDS_P4_METRICS_PARSERMETRICS_H_
#define FRONTENDS_P4_METRICS_PARSERMETRICS_H_

#include "frontends/p4/metrics/metricsStructure.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// The number of parser states and each state's complexity.
class ParserMetricsPass : public Inspector {
    ParserMetrics *metrics;

 public:
    explicit ParserMetricsPass(ParserMetrics &metrics) : metrics(&metrics) {
        setName("ParserMetricsPass");
    }
    bool preorder(const IR::P4Parser *parser) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_METRICS_PARSERMETRICS_H_
