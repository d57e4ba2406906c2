#ifndef FRONTENDS_P4_METRICS_LINESOFCODEMETRIC_H_
#define FRONTENDS_P4_METRICS_LINESOFCODEMETRIC_H_

#include <string>
#include <unordered_set>

#include "frontends/p4/metrics/metricsStructure.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Counts the distinct source lines of the input file that the IR covers.
class LinesOfCodeMetricPass : public Inspector {
    Metrics &metrics;
    std::string sourceFile;
    std::unordered_set<unsigned> lines;

 public:
    LinesOfCodeMetricPass(Metrics &metrics, std::string sourceFile)
        : metrics(metrics), sourceFile(std::move(sourceFile)) {
        setName("LinesOfCodeMetricPass");
    }
    void postorder(const IR::Node *node) override;
    void postorder(const IR::P4Program *program) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_METRICS_LINESOFCODEMETRIC_H_
