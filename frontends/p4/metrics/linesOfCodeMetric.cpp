#include "frontends/p4/metrics/linesOfCodeMetric.h"

#include <filesystem>

#include "frontends/common/parser_options.h"

namespace P4 {

void LinesOfCodeMetricPass::postorder(const IR::Node *node) {
    if (node == nullptr) return;
    const auto &info = node->getSourceInfo();
    unsigned first = info.getStart().getLineNumber();
    if (first == 0) return;
    if (!sourceFile.empty()) {
        // The program's own files, by their names: the directories on the
        // way and the shipped include files would make the count depend on
        // where the compiler and the program are, and on a short file name.
        cstring file = info.getSourceFile();
        if (file.isNullOrEmpty() || isSystemFile(file)) return;
        std::string name = std::filesystem::path(file.string()).filename().string();
        if (name.find(sourceFile) == std::string::npos) return;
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
