/*
 * Turns the selected metric names into passes appended to the caller's pass manager, at three
 * points of the front end. The passes communicate through one Metrics object: the second
 * unused-code pass reads what the first one and the inlining pass stored, so they must run in that
 * order. The export is added last because it writes out what the others have collected.
 */
#include "frontends/p4/metrics/metricsPassManager.h"

#include "frontends/p4/metrics/cyclomaticComplexity.h"
#include "frontends/p4/metrics/exportMetrics.h"
#include "frontends/p4/metrics/externalObjectsMetric.h"
#include "frontends/p4/metrics/halsteadMetrics.h"
#include "frontends/p4/metrics/headerMetrics.h"
#include "frontends/p4/metrics/headerPacketMetrics.h"
#include "frontends/p4/metrics/inlinedActionsMetric.h"
#include "frontends/p4/metrics/linesOfCodeMetric.h"
#include "frontends/p4/metrics/matchActionTableMetrics.h"
#include "frontends/p4/metrics/nestingDepthMetric.h"
#include "frontends/p4/metrics/parserMetrics.h"
#include "frontends/p4/metrics/unusedCodeMetric.h"

namespace P4 {

// "dir/a.b.p4" gives "a.b"; ".p4" stays ".p4" because its only dot is at index 0, and a path
// ending in a slash gives an empty name.
std::string metricsFileStem(const std::filesystem::path &path) {
    std::string name = path.filename().string();
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

void MetricsPassManager::addUnusedCode(PassManager &passes, bool isBefore) {
    if (selected("unused-code")) passes.addPasses({new UnusedCodeMetricPass(metrics, isBefore)});
}

// The unused-code metric needs this pass too, as its second run subtracts the inlined actions from
// those that vanished.
void MetricsPassManager::addInlined(PassManager &passes) {
    if (selected("inlined") || selected("unused-code"))
        passes.addPasses({new InlinedActionsMetricPass(metrics)});
}

void MetricsPassManager::addMetricPasses(PassManager &passes) {
    if (selected("loc"))
        passes.addPasses({new LinesOfCodeMetricPass(metrics, metricsFileStem(inputFile))});
    if (selected("cyclomatic")) passes.addPasses({new CyclomaticComplexityPass(metrics)});
    if (selected("halstead")) passes.addPasses({new HalsteadMetricsPass(metrics)});
    if (selected("nesting-depth"))
        passes.addPasses({new NestingDepthMetricPass(metrics.nestingDepth)});
    if (selected("header-general"))
        passes.addPasses({new HeaderMetricsPass(typeMap, metrics.headerMetrics)});
    if (selected("match-action"))
        passes.addPasses(
            {new MatchActionTableMetricsPass(typeMap, metrics.matchActionTableMetrics)});
    if (selected("parser")) passes.addPasses({new ParserMetricsPass(metrics.parserMetrics)});
    if (selected("extern"))
        passes.addPasses({new ExternalObjectsMetricPass(metrics.externMetrics)});
    // One pass serves both names, so selecting both still adds it once.
    if (selected("header-manipulation") || selected("header-modification"))
        passes.addPasses({new HeaderPacketMetricsPass(typeMap, metrics)});
    if (!selectedMetrics.empty())
        passes.addPasses({new ExportMetricsPass(inputFile, selectedMetrics, metrics)});
}

}  // namespace P4
