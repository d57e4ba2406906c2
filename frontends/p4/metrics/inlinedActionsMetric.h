#ifndef FRONTENDS_P4_METRICS_INLINEDACTIONSMETRIC_H_
#define FRONTENDS_P4_METRICS_INLINEDACTIONSMETRIC_H_

#include <unordered_set>

#include "frontends/p4/metrics/metricsStructure.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Counts the distinct actions the inliner put into "inlinedFrom" blocks.
class InlinedActionsMetricPass : public Inspector {
    Metrics &metrics;
    std::unordered_set<cstring> inlinedActionNames;

 public:
    explicit InlinedActionsMetricPass(Metrics &metrics) : metrics(metrics) {
        setName("InlinedActionsMetricPass");
    }
    void postorder(const IR::BlockStatement *block) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_METRICS_INLINEDACTIONSMETRIC_H_
