#ifndef FRONTENDS_P4_METRICS_EXPORTMETRICS_H_
#define FRONTENDS_P4_METRICS_EXPORTMETRICS_H_

#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "frontends/p4/metrics/metricsStructure.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/json.h"

namespace P4 {

/// Writes the metrics record to <input without extension>_metrics.txt and
/// _metrics.json.
class ExportMetricsPass : public Inspector {
    std::filesystem::path inputFile;
    std::set<cstring> selectedMetrics;
    Metrics &metrics;

 public:
    ExportMetricsPass(std::filesystem::path inputFile, std::set<cstring> selectedMetrics,
                      Metrics &metrics)
        : inputFile(std::move(inputFile)),
          selectedMetrics(std::move(selectedMetrics)),
          metrics(metrics) {
        setName("ExportMetricsPass");
    }
    bool preorder(const IR::P4Program *) override;

    /// The output name without ".txt"/".json": the extension is cut from
    /// the file name only, never from a directory or a leading ".".
    static std::string baseName(const std::filesystem::path &inputFile);
    /// The text sections of the selected metrics, in their fixed order,
    /// and the root object of the JSON file.
    static Util::JsonObject *write(std::ostream &text, const std::set<cstring> &selected,
                                   const Metrics &metrics);
};

}  // namespace P4

#endif  // FRONTENDS_P4_METRICS_EXPORTMETRICS_H_
