#ifndef FRONTENDS_COMMON_APPLYOPTIONSPRAGMAS_H_
#define FRONTENDS_COMMON_APPLYOPTIONSPRAGMAS_H_

#include <optional>
#include <vector>

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Turns an annotation into command-line words, when it carries options.
class IOptionPragmaParser {
 public:
    using CommandLineOptions = std::vector<const char *>;
    virtual ~IOptionPragmaParser() = default;
    virtual std::optional<CommandLineOptions> tryToParse(const IR::Annotation *annotation) = 0;
};

/// Reads `@diagnostic("name", "disable"|"warn"|"error")` and, when
/// enabled, `@command_line("word", ...)`.
class QZMOptionPragmaParser : public IOptionPragmaParser {
 public:
    explicit QZMOptionPragmaParser(bool supportCommandLinePragma)
        : supportCommandLinePragma(supportCommandLinePragma) {}
    std::optional<CommandLineOptions> tryToParse(const IR::Annotation *annotation) override;

 private:
    std::optional<CommandLineOptions> parseDiagnostic(const IR::Annotation *annotation);
    bool supportCommandLinePragma;
};

/// Gathers the option words of all annotations of the program and processes
/// them, in program order, at the end of the walk. Options that name files
/// or directories are refused there (see ParserOptions).
class ApplyOptionsPragmas : public Inspector {
 public:
    explicit ApplyOptionsPragmas(IOptionPragmaParser &parser) : parser(parser) {}
    bool preorder(const IR::Annotation *annotation) override;
    void end_apply() override;
    /// False when the gathered options were refused; the compilation then
    /// stops, as it would for a bad command line.
    bool accepted() const { return optionsAccepted; }

 private:
    IOptionPragmaParser &parser;
    bool optionsAccepted = true;
    IOptionPragmaParser::CommandLineOptions options = {"(from pragmas)"};
    /// The annotation of each word of `options`.
    std::vector<Util::SourceInfo> positions = {Util::SourceInfo()};
};

}  // namespace P4

#endif  // FRONTENDS_COMMON_APPLYOPTIONSPRAGMAS_H_
