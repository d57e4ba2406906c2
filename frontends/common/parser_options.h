#ifndef FRONTENDS_COMMON_PARSER_OPTIONS_H_
#define FRONTENDS_COMMON_PARSER_OPTIONS_H_

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontends/p4/metrics/metricsStructure.h"
#include "ir/pass_manager.h"
#include "lib/cstring.h"
#include "lib/options.h"

namespace P4 {

namespace IR {
class Annotation;
class Node;
}  // namespace IR

class ToP4;

/// The P4_16 and P4_14 system include directories; replaced by `process`
/// when a directory of that name lies near the executable.
extern const char *p4includePath;
extern const char *p4_14includePath;

/// True when `file` lies in the P4_16 system include directory, however
/// either is spelt (relative, with "..", through symbolic links).
bool isSystemFile(cstring file);
/// The path of `file` within the P4_16 system include directory ("pna.p4",
/// "veska/x.p4"), or nothing when it lies elsewhere.
std::optional<std::string> systemFilePath(cstring file);

/// The options that govern how one program is read: language version,
/// preprocessor, input file, diagnostics, logging and debug dumps.
class ParserOptions : public Util::Options {
 public:
    enum class FrontendVersion : int32_t { P4_14 = 0, P4_16 = 1 };

    /// The preprocessor's output stream; releasing it collects the child.
    using PreprocessedStream = std::unique_ptr<FILE, void (*)(FILE *)>;

    std::set<cstring> ignoredAnnotationNames;
    mutable uint64_t dumpSequence = 0;
    FrontendVersion languageVersion = FrontendVersion::P4_16;
    cstring preprocessorOptions = cstring::empty;
    std::filesystem::path inputFile;
    /// The file "-MF" names, which the preprocessor writes.
    std::filesystem::path dependencyFile;
    /// "-MD": the preprocessor writes the dependencies to a file as well
    /// (the "-MF" one, else one named by the input).
    bool dependenciesAsSideEffect = false;
    /// Where the preprocessor writes the dependency rule in place of the
    /// file named for it, until the driver has checked that file against
    /// the ones the rule names (`HeldDependencyRule`); empty: where named.
    std::filesystem::path dependencyScratch;
    /// Set by "-E" and "-M": nothing is compiled.
    bool preprocessOnly = false;
    /// "-E" and "-M" each, for the messages that refuse them.
    bool printPreprocessed = false;
    bool printDependencies = false;
    cstring compilerVersion;
    bool skipPreprocessor = false;
    std::vector<cstring> dumpPassPatterns;
    std::filesystem::path dumpFolder = ".";
    /// The files the run writes its results and logs to, each with the
    /// option that names it; a "--top4" dump named like one would replace it.
    std::vector<std::pair<std::string, std::filesystem::path>> resultFiles;
    bool optimizeSubparserInlining = false;
    bool omitIncludeLines = false;
    /// Filled by the metric passes selected with "--metrics"; they run under
    /// the front end, which holds the options as const.
    mutable Metrics metrics;

    explicit ParserOptions(std::string_view banner);

    std::vector<const char *> *process(int argc, char *const argv[]) override;

    /// Parses options that come from the program's own text. Options that
    /// name a file or directory to read or write, and log redirections,
    /// are refused there: the program need not be the user's own.
    /// `positions[i]` is the annotation that gave `argv[i]`: messages about
    /// the word that name no other place are placed there.
    std::vector<const char *> *processPragmaOptions(
        int argc, char *const argv[], const std::vector<Util::SourceInfo> *positions = nullptr);
    void startWord(int index) override;
    bool processingPragmas() const { return inPragmas; }

    /// Takes the one input file from the remaining words; ends the process
    /// with status 1 when there is none or more than one.
    void setInputFile();

    bool isv1() const { return languageVersion == FrontendVersion::P4_14; }

    /// Writes the "--top4" dumps after each pass; these options must outlive
    /// the hook.
    DebugHook getDebugHook() const;
    /// Dumps `node` as P4 into the "--dump" folder when the dump name made
    /// of `manager`, `seqNo` and `pass` matches a "--top4" pattern.
    void dumpPass(const char *manager, unsigned seqNo, const char *pass,
                  const IR::Node *node) const;
    /// A new printer onto `outStream`, owned by the caller; an options class
    /// may substitute its own.
    virtual ToP4 *getToP4(std::ostream *outStream, bool showIR,
                          std::filesystem::path mainFile) const;
    bool isAnnotationDisabled(const IR::Annotation *annotation) const;

    static bool searchForIncludePath(const char *&includePath,
                                     const std::vector<cstring> &candidates,
                                     const char *executable);

    cstring getIncludePath() const override;
    /// Runs the preprocessor over the input (standard input for "-"). With
    /// `preprocessOnly` its output is copied to standard output and nothing
    /// is returned; failures are reported as errors.
    std::optional<PreprocessedStream> preprocess() const;
    /// Closes a stream from `preprocess` and reports the child's failure.
    static void closeFile(FILE *file);

 protected:
    /// Registers an option whose value names a file or directory; option
    /// pragmas may not set it.
    void registerFileOption(const char *name, const char *argumentName,
                            std::function<bool(const char *)> handler, const char *description,
                            OptionFlags flags = NoFlags);
    /// Registers an option that prints something and ends the process;
    /// from a pragma it would end the run with nothing compiled.
    void registerCommandLineOnlyOption(const char *name, std::function<bool(const char *)> handler,
                                       const char *description);
    /// Registers an option that acts on the preprocessing or the parse:
    /// from a pragma, read once the program is parsed, it would do nothing.
    void registerBeforeReadingOption(const char *name, const char *argumentName,
                                     std::function<bool(const char *)> handler,
                                     const char *description, OptionFlags flags = NoFlags);
    /// False after refusing an empty `value` of `option`, which names a
    /// `what`: an unset variable in a build script would otherwise leave
    /// the option without effect and without a word.
    static bool nonEmptyValue(const char *option, const char *what, const char *value);

    /// Wraps `handler` so that option pragmas are refused `name` with `message`.
    void registerRefusedInPragmas(const char *name, const char *argumentName,
                                  std::function<bool(const char *)> handler,
                                  const char *description, OptionFlags flags,
                                  const char *message);

 private:
    bool inPragmas = false;
    const std::vector<Util::SourceInfo> *pragmaPositions = nullptr;
};

}  // namespace P4

#endif  // FRONTENDS_COMMON_PARSER_OPTIONS_H_
