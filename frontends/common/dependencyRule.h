#ifndef FRONTENDS_COMMON_DEPENDENCYRULE_H_
#define FRONTENDS_COMMON_DEPENDENCYRULE_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cstring.h"

namespace P4 {

class ParserOptions;

/// The files a `make` rule written by the preprocessor ("-M", "-MD") names
/// after its targets, spelt as the preprocessor opened them: its escapes
/// undone, continued lines joined, and the phony targets of "-MP" taken as
/// the files they stand for.
std::vector<std::string> dependencyRuleFiles(std::string_view rule);

/// The dependency rule that "-MD" and "-MF" ask for. The preprocessor
/// writes it as it ends, before anyone knows which files the program
/// includes; so it goes to a scratch file, and takes the place of the named
/// file only when that is none of the files the rule names, which would be
/// written over.
class HeldDependencyRule {
    ParserOptions &options;
    cstring option;
    std::filesystem::path target;
    std::filesystem::path scratch;

 public:
    /// Sends the preprocessor's rule to a scratch file, to be written to
    /// `target` (named by `option`) by `publish`; with an empty `target`
    /// the preprocessor writes nothing and neither does `publish`.
    HeldDependencyRule(ParserOptions &options, cstring option, std::filesystem::path target);
    ~HeldDependencyRule();
    HeldDependencyRule(const HeldDependencyRule &) = delete;
    HeldDependencyRule &operator=(const HeldDependencyRule &) = delete;

    /// Once the preprocessor has ended: refuses a target among the files
    /// the rule names, else writes the rule there. A preprocessor that
    /// stopped before writing a rule leaves the target as it was.
    void publish();
};

}  // namespace P4

#endif  // FRONTENDS_COMMON_DEPENDENCYRULE_H_
