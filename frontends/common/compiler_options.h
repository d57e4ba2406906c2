#ifndef FRONTENDS_COMMON_COMPILER_OPTIONS_H_
#define FRONTENDS_COMMON_COMPILER_OPTIONS_H_

#include <cstdint>
#include <filesystem>
#include <set>
#include <string_view>
#include <vector>

#include "frontends/common/parser_options.h"
#include "lib/cstring.h"

namespace P4 {

/// Output format of a P4Runtime file; TEXTPB only by a file suffix.
enum class P4RuntimeFormat { BINARY = 0, JSON = 1, TEXT = 2, TEXTPB = 3 };

/// The options that steer the compilation after parsing: pass selection
/// and listing, IR and P4Runtime outputs, architecture, optimisation level
/// and code metrics.
class CompilerOptions : public ParserOptions {
 public:
    bool excludeFrontendPasses = false;
    bool listFrontendPasses = false;
    bool excludeMidendPasses = false;
    bool listMidendPasses = false;
    std::vector<cstring> frontendPassesToExclude;
    std::vector<cstring> midendPassesToExclude;
    std::filesystem::path irJsonDumpFile;
    bool ndebugMode = false;
    cstring p4RuntimeFile;
    cstring p4RuntimeEntriesFile;
    cstring p4RuntimeFiles;
    cstring p4RuntimeEntriesFiles;
    P4RuntimeFormat p4RuntimeFormat = P4RuntimeFormat::BINARY;
    std::filesystem::path prettyPrintFile;
    cstring architecture;
    std::set<cstring> selectedMetrics;
    int32_t optimizationLevel = 1;

    explicit CompilerOptions(std::string_view banner);

    bool validateOptions() const override;
    virtual bool enable_intrinsic_metadata_fix() { return true; }
    virtual bool controlPlaneAPIGenEnabled() const;
};

}  // namespace P4

#endif  // FRONTENDS_COMMON_COMPILER_OPTIONS_H_
