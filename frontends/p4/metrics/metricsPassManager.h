#ifndef FRONTENDS_P4_METRICS_METRICSPASSMANAGER_H_
#define FRONTENDS_P4_METRICS_METRICSPASSMANAGER_H_

#include <filesystem>
#include <set>

#include "frontends/p4/metrics/metricsStructure.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Appends the metric passes selected with "--metrics" at the front end's
/// three hook points.
class MetricsPassManager {
    const std::set<cstring> &selectedMetrics;
    TypeMap *typeMap;
    Metrics &metrics;
    std::filesystem::path inputFile;

    bool selected(const char *name) const { return selectedMetrics.count(cstring(name)) != 0; }

 public:
    MetricsPassManager(const std::set<cstring> &selectedMetrics, TypeMap *typeMap,
                       Metrics &metrics, std::filesystem::path inputFile)
        : selectedMetrics(selectedMetrics),
          typeMap(typeMap),
          metrics(metrics),
          inputFile(std::move(inputFile)) {}

    /// Before the front end simplifies (isBefore) and after its last
    /// simplification.
    void addUnusedCode(PassManager &passes, bool isBefore);
    /// Right after action inlining.
    void addInlined(PassManager &passes);
    /// At the end of the front end: the other metrics and the export.
    void addMetricPasses(PassManager &passes);
};

/// The last component of `path` without its last extension; a leading "."
/// is no extension.
std::string metricsFileStem(const std::filesystem::path &path);

}  // namespace P4

#endif  // FRONTENDS_P4_METRICS_METRICSPASSMANAGER_H_
