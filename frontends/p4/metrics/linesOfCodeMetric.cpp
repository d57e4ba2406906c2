#include "frontends/p4/metrics/linesOfCodeMetric.h"

namespace P4 {

void LinesOfCodeMetricPass::postorder(const IR::Node *node) {
    if (node == nullptr) return;
    const auto &info = node->getSourceInfo();
    unsigned first = info.getStart().getLineNumber();
    if (first == 0) return;
    if (!sourceFile.empty()) {
        cstring file = info.getSourceFile();
        if (file.isNullOrEmpty() || file.string().find(sourceFile) == std::string::npos) return;
    }
    unsigned last = info.getEnd().getLineNumber();
    for (unsigned line = first; line <= last && line != 0; ++line) {
        lines.insert(line);
        if (line == last) break;  // a range ending at UINT_MAX must not wrap
    }
}

void LinesOfCodeMetricPass::postorder(const IR::P4Program *program) {
    postorder(static_cast<const IR::Node *>(program));
    metrics.linesOfCode = static_cast<uint32_t>(lines.size());
}

}  // namespace P4
