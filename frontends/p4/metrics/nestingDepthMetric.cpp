/*
 * Derives the maximum and average nesting depth from the per-block depths once the whole program
 * has been walked.
 */
#include "frontends/p4/metrics/nestingDepthMetric.h"

namespace P4 {

void NestingDepthMetricPass::postorder(const IR::P4Program *) {
    uint32_t sum = 0;
    unsigned max = 0;
    for (const auto &[name, depth] : metrics.blockNestingDepth) {
        sum += depth;
        if (depth > max) max = depth;
    }
    metrics.maxNestingDepth = max;
    // Depths 1 and 4 give 2.5; no blocks give 0.
    metrics.avgNestingDepth = metrics.blockNestingDepth.empty()
                                  ? 0.0
                                  : static_cast<double>(sum) / metrics.blockNestingDepth.size();
}

}  // namespace P4
