#include "frontends/common/parser_options.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "absl/strings/str_cat.h"
#include "absl/strings/str_format.h"
#include "frontends/common/qzm_context.h"
#include "frontends/p4/toP4/toP4.h"
#include "ir/ir.h"
#include "lib/error.h"
#include "lib/exename.h"
#include "lib/log.h"
#include "lib/nullstream.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that cpp inherits
// the compiler's environment.
extern char **environ;

namespace P4 {

// Starting values, kept when searchForIncludePath finds no candidate near the executable. Since
// process may replace them, systemFilePath compares the text again at each call.
const char *p4includePath = "//share/qzm/p4include";
const char *p4_14includePath = "//share/qzm/p4_14include";

namespace {

/// `path` absolute, without "." and "..", its symbolic links resolved as far
/// as they exist.
std::filesystem::path normalPath(const std::string &path) {
    // weakly_canonical accepts a path whose last parts do not exist. If it fails for another
    // reason, the path is only made absolute and tidied as text, with its links unresolved.
    std::error_code failed;
    std::filesystem::path result = std::filesystem::weakly_canonical(path, failed);
    if (failed) result = std::filesystem::absolute(path, failed).lexically_normal();
    return result;
}

}  // namespace

// The path of a file relative to p4includePath, or nothing when it lies elsewhere or is the
// directory itself. With /x/p4include as the directory, /x/p4include/sub/a.p4 gives sub/a.p4,
// while /x/p4include2/a.p4 gives nothing, because whole path components are compared and not
// characters.
std::optional<std::string> systemFilePath(cstring file) {
    if (file.isNullOrEmpty()) return std::nullopt;
    // The include directory is normalised once for each value it takes, and
    // each file once: positions ask about the same few files all the time.
    static std::string directoryText;
    static std::filesystem::path directory;
    // Files outside the directory are remembered too, as an empty optional. The map is emptied
    // when the directory changes, because the answers depend on it.
    static std::unordered_map<cstring, std::optional<std::string>> known;
    if (directoryText != p4includePath) {
        directoryText = p4includePath;
        directory = normalPath(directoryText);
        known.clear();
    }
    auto found = known.find(file);
    if (found != known.end()) return found->second;
    std::optional<std::string> result;
    std::filesystem::path path = normalPath(file.string());
    // mismatch stops at the first component that differs. Only if the whole directory was used up
    // does the file lie below it, and inPath then stands at the first component of the relative
    // part.
    auto [inDirectory, inPath] =
        std::mismatch(directory.begin(), directory.end(), path.begin(), path.end());
    if (inDirectory == directory.end()) {
        std::filesystem::path rest;
        for (auto it = inPath; it != path.end(); ++it) rest /= *it;
        if (!rest.empty()) result = rest.generic_string();
    }
    known.emplace(file, result);
    return result;
}

bool isSystemFile(cstring file) { return systemFilePath(file).has_value(); }

namespace {

// Looked up at each call, so a handler acts on the context that is current when its option is
// handled, not on the one at registration.
ErrorReporter &reporter() { return QZMContext::get().errorReporter(); }

/// Splits at commas, keeping empty pieces.
std::vector<std::string> splitAtCommas(const char *text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == ',') {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += *p;
        }
    }
    // Added even when empty: "a," gives two pieces and an empty text gives one, so the result
    // always has an element.
    pieces.push_back(piece);
    return pieces;
}

/// "--Wdisable", "--Winfo" and "--Wwarn" may not lower a diagnostic that
/// only ever is an error.
bool mayDemote(const char *name) {
    if (ErrorCatalog::getCatalog().isErrorOnlyName(cstring(name))) {
        error(ErrorType::ERR_INVALID, "Error %1% cannot be demoted.", cstring(name));
        return false;
    }
    return true;
}

/// Cuts an option text at blanks; a stretch in double quotes stays one word
/// and loses its quotes, and within it a backslash takes the next character
/// as it is. Nothing else is special: the words go to the child as they are,
/// never through a shell.
void appendWords(std::vector<std::string> &words, std::string_view text) {
    // A quote may open in the middle of a word: -I"my dir" becomes the single argument -Imy dir.
    // This is how an option letter and its quoted value stay together.
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            quoted = !quoted;
            // Set by the quote itself, so that an empty pair of quotes counts as an empty word and
            // is not lost.
            inWord = true;
        } else if (c == '\\' && quoted && i + 1 < text.size()) {
            // The character after the backslash is taken unseen, so an escaped quote does not end
            // the quoted stretch.
            word += text[++i];
        } else if (c == ' ' && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
}

/// `text` as one word for `appendWords`: quoted, with its quotes and
/// backslashes escaped, when it holds a blank, a quote or a backslash (a
/// directory or a macro value may), else as it is.
std::string oneWord(std::string_view text) {
    if (text.find_first_of(" \"\\") == std::string_view::npos) return std::string(text);
    // The text a"b becomes "a\"b", which appendWords turns back into a"b. The two functions must
    // agree on these escapes.
    std::string word = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') word += '\\';
        word += c;
    }
    return word + "\"";
}

/// `text` as one word in quotes, whatever it holds.
std::string quotedWord(std::string_view text) {
    std::string word = oneWord(text);
    // A quote at the front shows that oneWord has already quoted the text, since a text that
    // itself starts with a quote is quoted as well. An empty text gives an empty pair of quotes,
    // which appendWords keeps as a word.
    return !word.empty() && word.front() == '"' ? word : "\"" + word + "\"";
}

/// Sends the dependency rule to `file`: in place of the name of every
/// "-MF", or by an "-MF" of its own after a bare "-MD".
void redirectDependencyRule(std::vector<std::string> &words, const std::string &file) {
    bool named = false;
    // The bound is written as i + 1 so that it does not wrap for an empty list, and so that a
    // matching flag has a word after it to replace.
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        // The values of these are targets, whatever they spell.
        if (words[i] == "-MT" || words[i] == "-MQ") {
            ++i;
        } else if (words[i] == "-MF") {
            words[++i] = file;
            named = true;
        }
    }
    if (!named) {
        words.push_back("-MF");
        words.push_back(file);
    }
}

/// The child behind each preprocessor stream; looked up, never iterated.
std::map<FILE *, pid_t> &preprocessorChildren() {
    // Created at first use, so it does not depend on the order of static initialisation. A stream
    // without an entry has no child, and closeFile then waits for nothing.
    static std::map<FILE *, pid_t> children;
    return children;
}

// A stream dropped on the way out of a failure: its status may make one
// error too many, which must not escape the deleter. A stream the parse
// read through is closed by `closeFile`, where the limit is reported.
void releaseStream(FILE *file) {
    try {
        // closeFile reports a bad status as its last step, so when that throws, the file is
        // already closed and the child collected.
        ParserOptions::closeFile(file);
    } catch (const Util::CompilationError &) {
    }
}

/// How "--top4" patterns are read. The matcher that tries one way after
/// another takes exponential time on nested repetitions such as "(.*)*X";
/// the library's polynomial one is used instead, which refuses
/// back-references.
constexpr std::regex_constants::syntax_option_type passPatternSyntax =
    std::regex_constants::ECMAScript | std::regex_constants::icase
#if defined(__GLIBCXX__)
    | std::regex_constants::__polynomial
#endif
    ;

/// The file the program was read from (the input or a file it includes)
/// that writing `file` would replace, if any.
std::optional<std::filesystem::path> readFileAt(const std::filesystem::path &file,
                                                const std::filesystem::path &inputFile,
                                                const IR::Node *node) {
    // An empty name and "-" stand for no file on disk and are not compared. This test needs no
    // node, so it also works when a pass returned no program.
    if (!inputFile.empty() && inputFile != "-" && sameFile(file, inputFile)) return inputFile;
    // The list of files read is reached through source positions. For a whole program, the first
    // object whose position leads to such a list supplies it.
    const Util::InputSources *sources = node == nullptr ? nullptr : node->srcInfo.getSources();
    if (const auto *program = node == nullptr ? nullptr : node->to<IR::P4Program>())
        for (const auto *object : program->objects)
            if ((sources = object->srcInfo.getSources()) != nullptr) break;
    if (sources == nullptr) return std::nullopt;
    for (cstring read : sources->mappedFiles()) {
        // Names such as "<built-in>" are none of a file.
        if (read.isNullOrEmpty() || read.string_view().front() == '<') continue;
        std::filesystem::path path(read.string());
        if (sameFile(file, path)) return path;
    }
    return std::nullopt;
}

/// Why a file named `name` could not be opened for writing (an errno
/// value), or 0 when it could; nothing is created.
int unwritableReason(const std::string &name) {
    std::error_code ec;
    std::filesystem::path path(name);
    auto status = std::filesystem::status(path, ec);
    // Tested before access, which may well grant write permission on a directory although it
    // cannot be opened as a file for writing.
    if (std::filesystem::is_directory(status)) return EISDIR;
    if (std::filesystem::exists(status)) return access(name.c_str(), W_OK) == 0 ? 0 : errno;
    // A file still to be created needs a folder that exists and may be both written and searched.
    // A bare name such as log.txt has an empty parent, which means the current directory.
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    if (!std::filesystem::exists(std::filesystem::status(folder, ec))) return ENOENT;
    if (!std::filesystem::is_directory(std::filesystem::status(folder, ec))) return ENOTDIR;
    return access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

}  // namespace

ParserOptions::ParserOptions(std::string_view banner) : Util::Options(banner) {
    registerCommandLineOnlyOption(
        "--help",
        [this](const char *) {
            usage();
            std::exit(0);
            // Not reached, since exit does not return; it gives the lambda the bool result that
            // the registration asks for.
            return true;
        },
        "Print this help message");
    registerCommandLineOnlyOption(
        "--version",
        [this](const char *) {
            std::cerr << (programName ? programName : "") << std::endl;
            std::cerr << "Version " << (compilerVersion.isNull() ? "<null>" : compilerVersion.c_str())
                      << std::endl;
            std::exit(0);
            return true;
        },
        "Print compiler version");
    registerFileOption(
        "-I", "path",
        [this](const char *arg) {
            // A bare "-I" would take the next word for its directory.
            if (!nonEmptyValue("-I", "directory", arg)) return false;
            // preprocessorOptions is one text that preprocess cuts into words later, so each
            // addition starts with a blank and quotes its value if needed. The directory "my dir"
            // is added as -I"my dir".
            preprocessorOptions += " -I" + oneWord(arg);
            return true;
        },
        "Specify include path (passed to preprocessor)");
    registerBeforeReadingOption(
        "-D", "arg=value",
        [this](const char *arg) {
            if (!nonEmptyValue("-D", "macro", arg)) return false;
            // The quotes go around the whole definition: X=a b is added as -D"X=a b" and reaches
            // cpp as one argument. Additions go to the end, so cpp sees -D and -U in the order in
            // which their handlers ran.
            preprocessorOptions += " -D" + oneWord(arg);
            return true;
        },
        "Define macro (passed to preprocessor)");
    registerBeforeReadingOption(
        "-U", "arg",
        [this](const char *arg) {
            if (!nonEmptyValue("-U", "macro", arg)) return false;
            preprocessorOptions += " -U" + oneWord(arg);
            return true;
        },
        "Undefine macro (passed to preprocessor)");
    registerBeforeReadingOption(
        "-E", nullptr,
        [this](const char *) {
            // With preprocessOnly set, preprocess copies the text to the standard output and
            // returns no stream, so parseP4File has nothing to parse.
            preprocessOnly = true;
            printPreprocessed = true;
            return true;
        },
        "Preprocess only, do not compile (prints program on stdout)");
    registerBeforeReadingOption(
        "-M", nullptr,
        [this](const char *) {
            // cpp then writes the rule to its standard output in place of the program, and
            // preprocess passes it on just as it does the text for -E.
            preprocessorOptions += " -M";
            preprocessOnly = true;
            printDependencies = true;
            return true;
        },
        "Output `make` dependency rule only (passed to preprocessor)");
    registerFileOption(
        "-MD", nullptr,
        [this](const char *) {
            // No file name is added here. When a scratch file is set and no -MF was given,
            // redirectDependencyRule appends one that names it.
            preprocessorOptions += " -MD";
            dependenciesAsSideEffect = true;
            return true;
        },
        "Output `make` dependency rule to file as side effect (passed to preprocessor)");
    registerFileOption(
        "-MF", "file",
        [this](const char *arg) {
            if (!nonEmptyValue("-MF", "file", arg)) return false;
            // The flag and the name are separate words, unlike -I and its directory, because
            // redirectDependencyRule finds the name as the word after -MF. The plain name is also
            // kept in dependencyFile.
            preprocessorOptions += " -MF " + quotedWord(arg);
            dependencyFile = arg;
            return true;
        },
        "With -M, specify output file for dependencies (passed to preprocessor)");
    registerBeforeReadingOption(
        "-MG", nullptr,
        [this](const char *) {
            preprocessorOptions += " -MG";
            return true;
        },
        "with -M, suppress errors for missing headers (passed to preprocessor)");
    registerBeforeReadingOption(
        "-MP", nullptr,
        [this](const char *) {
            preprocessorOptions += " -MP";
            return true;
        },
        "with -M, add phony target for each dependency (passed to preprocessor)");
    registerBeforeReadingOption(
        "-MT", "target",
        [this](const char *arg) {
            // The rule would have no target.
            if (!nonEmptyValue("-MT", "target", arg)) return false;
            // redirectDependencyRule steps over the word after -MT, so a target spelt like a flag
            // is left alone.
            preprocessorOptions += " -MT " + quotedWord(arg);
            return true;
        },
        "With -M, override target of the output rule (passed to preprocessor)");
    registerBeforeReadingOption(
        "-MQ", "target",
        [this](const char *arg) {
            if (!nonEmptyValue("-MQ", "target", arg)) return false;
            preprocessorOptions += " -MQ " + quotedWord(arg);
            return true;
        },
        "Like -Mt, override target but quote special characters (passed to preprocessor)");
    registerBeforeReadingOption(
        "--p4v", "{14|16}",
        [this](const char *arg) {
            std::string_view v(arg);
            if (v == "1.0" || v == "14") {
                languageVersion = FrontendVersion::P4_14;
            } else if (v == "1.2" || v == "16") {
                languageVersion = FrontendVersion::P4_16;
            } else {
                error(ErrorType::ERR_INVALID, "Illegal language version %1%", cstring(arg));
                return false;
            }
            return true;
        },
        "[Deprecated; use --std instead] Specify language version to compile.", HiddenFromUsage);
    registerBeforeReadingOption(
        "--std", "{p4-14|p4-16}",
        [this](const char *arg) {
            // Sets the same field as --p4v; if both are given, the handler that runs last decides.
            std::string_view v(arg);
            if (v == "14" || v == "p4-14") {
                languageVersion = FrontendVersion::P4_14;
            } else if (v == "16" || v == "p4-16") {
                languageVersion = FrontendVersion::P4_16;
            } else {
                error(ErrorType::ERR_INVALID, "Illegal language version %1%", cstring(arg));
                return false;
            }
            return true;
        },
        "Specify language version to compile.");
    registerBeforeReadingOption(
        "--nocpp", nullptr,
        [this](const char *) {
            // parseP4File then opens the input directly without calling preprocess, so the text
            // gathered in preprocessorOptions plays no part in reading it.
            skipPreprocessor = true;
            return true;
        },
        "Skip preprocess, assume input file is already preprocessed.");
    registerOption(
        "--disable-annotations", "annotations",
        [this](const char *arg) {
            // Without a list there is nothing to disable.
            if (arg == nullptr) return true;
            // Repeated uses add up. Names are taken exactly as written between the commas, blanks
            // included, and isAnnotationDisabled looks for the exact name.
            for (const auto &name : splitAtCommas(arg)) ignoredAnnotationNames.insert(cstring(name));
            return true;
        },
        "Specify a (comma separated) list of annotations that should be ignored by\n"
        "the compiler. A warning will be printed that the annotation is ignored",
        ArgumentOptional);
    registerOption(
        "--Wdisable", "diagnostic",
        [](const char *arg) {
            // The argument is null when the option stands alone. That changes the default action
            // for warnings, while a name changes the action of that one diagnostic.
            if (arg == nullptr) {
                reporter().setDefaultWarningDiagnosticAction(DiagnosticAction::Ignore);
                return true;
            }
            if (!mayDemote(arg)) return false;
            reporter().setDiagnosticAction(cstring(arg), DiagnosticAction::Ignore);
            return true;
        },
        "Disable a compiler diagnostic, or disable all warnings if no diagnostic is specified.",
        ArgumentOptional);
    registerOption(
        "--Winfo", "diagnostic",
        [](const char *arg) {
            if (arg == nullptr) return true;
            if (!mayDemote(arg)) return false;
            reporter().setDiagnosticAction(cstring(arg), DiagnosticAction::Info);
            return true;
        },
        "Report an info message for a compiler diagnostic.", ArgumentOptional);
    registerOption(
        "--Wwarn", "diagnostic",
        [](const char *arg) {
            if (arg == nullptr) {
                // The bare form acts on the default of the info messages, whereas bare --Wdisable
                // and --Werror act on that of the warnings.
                reporter().setDefaultInfoDiagnosticAction(DiagnosticAction::Warn);
                return true;
            }
            if (!mayDemote(arg)) return false;
            reporter().setDiagnosticAction(cstring(arg), DiagnosticAction::Warn);
            return true;
        },
        "Report a warning for a compiler diagnostic, or treat all info messages as warnings if no "
        "diagnostic is specified.",
        ArgumentOptional);
    registerOption(
        "--Werror", "diagnostic",
        [](const char *arg) {
            if (arg == nullptr) {
                reporter().setDefaultWarningDiagnosticAction(DiagnosticAction::Error);
                return true;
            }
            // Needs no mayDemote test, since making a diagnostic an error cannot lower it.
            reporter().setDiagnosticAction(cstring(arg), DiagnosticAction::Error);
            return true;
        },
        "Report an error for a compiler diagnostic, or treat all warnings as errors if no "
        "diagnostic is specified.",
        ArgumentOptional);
    registerOption(
        "--maxErrorCount", "errorCount",
        [](const char *arg) {
            // Only a plain count that fits: a sign, a suffix or an overflow
            // would otherwise quietly become another limit.
            uint64_t value = 0;
            // The loop stops at the first character that is no digit, or once the value exceeds
            // 4294967295. One digit at most is added to a value within that limit, so the largest
            // possible result is 42949672959, far inside 64 bits. Afterwards "-5" and an empty
            // text fail because p has not moved, "10k" because a character is left, and 4294967296
            // because of its size.
            const char *p = arg;
            for (; *p >= '0' && *p <= '9' && value <= UINT32_MAX; ++p)
                value = value * 10 + static_cast<uint64_t>(*p - '0');
            if (p == arg || *p != '\0' || value > UINT32_MAX) {
                error(ErrorType::ERR_INVALID, "Illegal error count %1%", cstring(arg));
                return false;
            }
            reporter().setMaxErrorCount(static_cast<uint32_t>(value));
            return true;
        },
        "Set the maximum number of errors to display before failing.");
    registerOption(
        "-T", "loglevel",
        [this](const char *arg) {
            // A log setting may send the log to a file; the program text may not.
            if (inPragmas && std::strchr(arg, '>') != nullptr) {
                error(ErrorType::ERR_INVALID,
                      "Option %1% cannot redirect the log to a file in an option pragma: %2%",
                      cstring("-T"), cstring(arg));
                return false;
            }
            // A refused spec is a refused command line; an accepted one is
            // kept in the list.
            const size_t kept = Log::Detail::debugSpecs.size();
            Log::addDebugSpec(arg);
            if (Log::Detail::debugSpecs.size() == kept) return false;
            // The log file is opened at the first line written to it, and a
            // file that cannot be opened drops its lines: a name that cannot
            // be written is refused here instead.
            for (const auto &name : Log::logFileNames(arg)) {
                if (name.empty()) {
                    error(ErrorType::ERR_INVALID, "Option %1% names no log file after '>': %2%",
                          cstring("-T"), cstring(arg));
                    return false;
                }
                // The test creates nothing, so a refused name leaves no empty log file behind.
                if (int reason = unwritableReason(name)) {
                    error(ErrorType::ERR_IO, "Option %1% cannot write the log to %2%: %3%",
                          cstring("-T"), cstring(name), std::strerror(reason));
                    return false;
                }
            }
            return true;
        },
        "[Compiler debugging] Adjust logging level per file (see below)");
    registerOption(
        "-v", nullptr,
        [](const char *) {
            Log::increaseVerbosity();
            return true;
        },
        "[Compiler debugging] Increase verbosity level (can be repeated)");
    // Its value names passes, not a file; it is refused for the files it writes.
    registerRefusedInPragmas(
        "--top4", "pass1[,pass2]",
        [this](const char *arg) {
            for (const auto &pattern : splitAtCommas(arg)) {
                // A bad pattern is refused with the other options, before any
                // input is read, and not only once the first pass is dumped.
                try {
                    // Built only to test the pattern. The text is what gets stored, and dumpPass
                    // compiles it again with the same passPatternSyntax; the two must use the same
                    // flags, or a pattern accepted here could be refused there.
                    std::regex expression(pattern, passPatternSyntax);
                } catch (const std::regex_error &e) {
                    // The base class's text: what() of the thrown error adds the stack.
                    error(ErrorType::ERR_INVALID, "--top4: invalid pattern \"%1%\": %2%",
                          cstring(pattern), cstring(e.std::runtime_error::what()));
                    return false;
                }
                dumpPassPatterns.emplace_back(pattern);
            }
            return true;
        },
        "[Compiler debugging] Dump the P4 representation after\n"
        "passes whose name contains one of `passX' regex substrings. Matching is "
        "case-insensitive.\n"
        "When '-v' is used this will include the compiler IR.\n",
        NoFlags,
        "Option %1% writes files into the dump folder and cannot be given in an option pragma");
    registerFileOption(
        "--dump", "folder",
        [this](const char *arg) {
            if (!nonEmptyValue("--dump", "folder", arg)) return false;
            dumpFolder = arg;
            return true;
        },
        "[Compiler debugging] Folder where P4 programs are dumped\n");
    registerOption(
        "--parser-inline-opt", nullptr,
        [this](const char *) {
            optimizeSubparserInlining = true;
            return true;
        },
        "Enable optimization of inlining of callee parsers (subparsers).\n"
        "The optimization is disabled by default.\n"
        "When the optimization is disabled, for each invocation of the subparser\n"
        "all states of the subparser are inlined, which means that the subparser\n"
        "might be inlined multiple times even if it is the same instance\n"
        "which is invoked multiple times.\n"
        "When the optimization is enabled, compiler tries to identify the cases,\n"
        "when it can inline the subparser's states only once for multiple\n"
        "invocations of the same subparser instance.");
    registerOption(
        "--doNotEmitIncludes", nullptr,
        [this](const char *) {
            omitIncludeLines = true;
            return true;
        },
        "[Compiler debugging] If true do not generate #include statements\n");
    extraUsageLines.push_back(
        "loglevel format is: \"sourceFile:level,...,sourceFile:level\"\n"
        "where 'sourceFile' is a compiler source file and 'level' is the verbosity level for LOG "
        "messages in that file");
}

void ParserOptions::registerRefusedInPragmas(const char *name, const char *argumentName,
                                             std::function<bool(const char *)> handler,
                                             const char *description, OptionFlags flags,
                                             const char *message) {
    cstring optionName(name);
    registerOption(
        name, argumentName,
        [this, optionName, message, handler = std::move(handler)](const char *arg) {
            if (inPragmas) {
                error(ErrorType::ERR_INVALID, message, optionName);
                return false;
            }
            return handler(arg);
        },
        description, flags);
}

// For options that make the compiler or cpp use a path. -MD takes no value but belongs here as
// well, since it makes cpp write a file.
void ParserOptions::registerFileOption(const char *name, const char *argumentName,
                                       std::function<bool(const char *)> handler,
                                       const char *description, OptionFlags flags) {
    registerRefusedInPragmas(
        name, argumentName, std::move(handler), description, flags,
        "Option %1% names a file or directory and cannot be given in an option pragma");
}

// Refuses a null value like an empty one. The second argument is the noun for the message: for -D
// it reads "Option -D names no macro: its value is empty".
bool ParserOptions::nonEmptyValue(const char *option, const char *what, const char *value) {
    if (value != nullptr && *value != '\0') return true;
    error(ErrorType::ERR_INVALID, "Option %1% names no %2%: its value is empty", cstring(option),
          cstring(what));
    return false;
}

void ParserOptions::registerBeforeReadingOption(const char *name, const char *argumentName,
                                                std::function<bool(const char *)> handler,
                                                const char *description, OptionFlags flags) {
    registerRefusedInPragmas(
        name, argumentName, std::move(handler), description, flags,
        "Option %1% acts before the program is read and cannot be given in an option pragma");
}

// For handlers that end the process. These options take no value and no flags, hence the shorter
// parameter list.
void ParserOptions::registerCommandLineOnlyOption(const char *name,
                                                  std::function<bool(const char *)> handler,
                                                  const char *description) {
    registerRefusedInPragmas(
        name, nullptr, std::move(handler), description, NoFlags,
        "Option %1% prints information and ends the run; it cannot be given in an option pragma");
}

std::vector<const char *> *ParserOptions::processPragmaOptions(
    int argc, char *const argv[], const std::vector<Util::SourceInfo> *positions) {
    struct Restore {
        ParserOptions &options;
        ~Restore() {
            options.inPragmas = false;
            options.pragmaPositions = nullptr;
            BaseCompileContext::get().errorReporter().setUnpositionedAt(Util::SourceInfo());
        }
    } restore{*this};
    inPragmas = true;
    pragmaPositions = positions;
    const std::size_t before = remainingArguments.size();
    auto *remaining = process_options(argc, argv);
    if (remaining == nullptr || remaining->size() == before) return remaining;
    // A word that is no option would be dropped without effect: in
    // ("--Wdisable", "unused") the name is not the option's value, and the
    // option alone silences every warning.
    const char *word = (*remaining)[before];
    // Takes the stray words out again, so that they are not counted as input files.
    remaining->resize(before);
    // Parsing has moved past the stray word, so its position is set once more for the message.
    // Pointers are compared and not text, which tells two equal words apart.
    for (int i = 1; i < argc; ++i)
        if (argv[i] == word) startWord(i);
    error(ErrorType::ERR_INVALID,
          "'%1%' in an option pragma is neither an option nor the value of one (an optional "
          "value is joined to the option's name)",
          cstring(word));
    shortUsage();
    return nullptr;
}

void ParserOptions::startWord(int index) {
    if (!inPragmas || pragmaPositions == nullptr) return;
    Util::SourceInfo position;
    if (index >= 0 && static_cast<std::size_t>(index) < pragmaPositions->size())
        position = (*pragmaPositions)[index];
    BaseCompileContext::get().errorReporter().setUnpositionedAt(position);
}

// Tries the candidates in order, relative to the folder of the executable: for /opt/bin/qzm,
// ../p4include means /opt/bin/../p4include. The first one that exists replaces includePath; if
// none does, includePath keeps its value and the result is false.
bool ParserOptions::searchForIncludePath(const char *&includePath,
                                         const std::vector<cstring> &candidates,
                                         const char *executable) {
    std::filesystem::path dir = std::filesystem::path(executable).parent_path();
    for (cstring candidate : candidates) {
        std::filesystem::path path = dir / candidate.string_view();
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) {
            std::string absolute = std::filesystem::absolute(path, ec).string();
            // The caller's variable is a plain pointer to characters, so the text gets memory of
            // its own that outlives the local string. It is not freed here, and the pointer stays
            // valid for the rest of the run.
            char *copy = new char[absolute.size() + 1];
            std::memcpy(copy, absolute.c_str(), absolute.size() + 1);
            includePath = copy;
            return true;
        }
    }
    return false;
}

// The executable comes first because the include directories are looked up relative to it. If it
// cannot be found, the result is null and no option has been handled.
std::vector<const char *> *ParserOptions::process(int argc, char *const argv[]) {
    std::filesystem::path executable = getExecutablePath(argc > 0 ? argv[0] : "");
    if (executable.empty()) {
        std::cerr << "Could not determine executable path" << std::endl;
        return nullptr;
    }
    std::string exe = executable.string();
    // The result is not used: without a match the path simply stays as it was.
    searchForIncludePath(p4_14includePath,
                         {"p4_14include"_cs, "../p4_14include"_cs, "../../p4_14include"_cs},
                         exe.c_str());
    searchForIncludePath(p4includePath, {"p4include"_cs, "../p4include"_cs, "../../p4include"_cs},
                         exe.c_str());
    return Util::Options::process(argc, argv);
}

// Has to run after the arguments are parsed, since it reads the words they left over. Unless there
// is exactly one, it prints the usage and ends the process with status 1.
void ParserOptions::setInputFile() {
    if (remainingArguments.size() > 1) {
        error(ErrorType::ERR_OVERLIMIT, "Only one input file must be specified: %s",
              cstring::join(remainingArguments.begin(), remainingArguments.end(), ","));
        usage();
        std::exit(1);
    }
    if (remainingArguments.empty()) {
        error(ErrorType::ERR_EXPECTED, "No input files specified");
        usage();
        std::exit(1);
    }
    inputFile = remainingArguments.front();
}

// Not a plain query: an answer of true also issues a warning at the annotation. With no names
// disabled it returns at once.
bool ParserOptions::isAnnotationDisabled(const IR::Annotation *annotation) const {
    if (ignoredAnnotationNames.empty() || ignoredAnnotationNames.count(annotation->name.name) == 0)
        return false;
    warning(ErrorType::WARN_IGNORE, "%1% is ignored because it was explicitly disabled",
            annotation);
    return true;
}

// Gives option text for appendWords, not a finished list. The order counts, because cpp searches
// -I directories from left to right: the one from the environment wins over the built-in ones, and
// preprocess places the user's own -I options before all of these.
cstring ParserOptions::getIncludePath() const {
    std::string path;
    const char *variable = isv1() ? "QZM_14_INCLUDE_PATH" : "QZM_16_INCLUDE_PATH";
    // An empty value names no directory; a bare "-I" would swallow the next entry.
    const char *value = std::getenv(variable);
    if (value != nullptr && *value != '\0') path += " -I" + oneWord(value);
    if (isv1()) {
        path += " -I" + oneWord(p4_14includePath);
    } else {
        path += " -I" + oneWord(p4includePath);
        path += " -I" + oneWord(std::string(p4includePath) + "/veska");
    }
    return cstring(path);
}

// Gives a stream of the program text, or nothing after an error or when only preprocessing was
// wanted. For "-" this is standard input itself, with no child and no preprocessing. The stream's
// deleter calls closeFile but swallows the exception for one error too many, so a caller that
// needs it releases the stream and calls closeFile itself.
std::optional<ParserOptions::PreprocessedStream> ParserOptions::preprocess() const {
    FILE *in = nullptr;
    if (inputFile == "-") {
        in = stdin;
    } else {
        // These flags keep the host out of the result: no system-specific macros are predefined
        // and no system include folders are searched, only the directories added below.
        std::vector<std::string> words = {"cpp", "-C", "-undef", "-nostdinc", "-x",
                                          "assembler-with-cpp"};
        appendWords(words, preprocessorOptions.string_view());
        // Done before the include paths and the input name are added, so that only words from the
        // options are searched for -MF.
        if (!dependencyScratch.empty()) redirectDependencyRule(words, dependencyScratch.string());
        appendWords(words, getIncludePath().string_view());
        // Added directly and not through appendWords, so blanks or quotes in the file name need no
        // escaping.
        words.push_back(inputFile.string());

        if (Log::Detail::verbosity > 0) {
            std::cerr << "Invoking preprocessor " << std::endl;
            std::cerr << cstring::join(words.begin(), words.end(), " ") << std::endl;
        }

        std::vector<char *> argv;
        // The pointers lead into the strings of words, so that list must not change until the
        // child is started. The null after them marks the end of the arguments.
        for (auto &word : words) argv.push_back(word.data());
        argv.push_back(nullptr);

        int fds[2];
        if (pipe(fds) != 0) {
            // Saved at once, because reporting the error may change errno before its text is
            // printed.
            int saved = errno;
            error(ErrorType::ERR_IO, "Error invoking preprocessor");
            std::cerr << std::strerror(saved) << std::endl;
            return std::nullopt;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // With the compiler's standard output closed, the read end is
        // descriptor 1: it is closed before the write end takes its place.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // If descriptor 1 was free, the write end may itself be 1. It is then already in place,
        // and closing it as below would leave the child without output.
        if (fds[1] != STDOUT_FILENO) {
            posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, fds[1]);
        }
        pid_t pid = 0;
        // Returns the error number itself instead of setting errno, so the failure text below is
        // made from status.
        int status = posix_spawnp(&pid, "cpp", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The compiler must give up its own copy of the write end, or reading would wait forever
        // for the end of the output.
        close(fds[1]);
        if (status != 0) {
            close(fds[0]);
            error(ErrorType::ERR_IO, "Error invoking preprocessor");
            std::cerr << std::strerror(status) << std::endl;
            return std::nullopt;
        }
        in = fdopen(fds[0], "r");
        if (in == nullptr) {
            int saved = errno;
            // Without a stream closeFile cannot look after the child, so it is collected here. The
            // pipe is closed first: a child blocked on a full pipe would never end, and the wait
            // would not return.
            close(fds[0]);
            waitpid(pid, nullptr, 0);
            error(ErrorType::ERR_IO, "Error invoking preprocessor");
            std::cerr << std::strerror(saved) << std::endl;
            return std::nullopt;
        }
        // From here on the child is waited for by whoever closes the stream.
        preprocessorChildren()[in] = pid;
    }

    if (preprocessOnly) {
        char *line = nullptr;
        size_t capacity = 0;
        ssize_t length;
        int failure = 0;
        // After a failed write the loop reads on without writing, so that the child can finish and
        // its own exit status is still known.
        while ((length = getline(&line, &capacity, in)) > 0)
            if (failure == 0 &&
                std::fwrite(line, 1, static_cast<size_t>(length), stdout) !=
                    static_cast<size_t>(length))
                failure = errno != 0 ? errno : EIO;
        std::free(line);
        // Buffered text may fail only at this point, as on a full disk. An earlier failure is
        // kept, so the first cause is the one reported.
        if (std::fflush(stdout) != 0 && failure == 0) failure = errno != 0 ? errno : EIO;
        // A full device or a closed output must not pass for the result.
        if (failure != 0)
            error(ErrorType::ERR_IO, "Error writing output to the standard output: %1%",
                  std::strerror(failure));
        // The child's status decides the exit status of "-E" and "-M".
        closeFile(in);
        return std::nullopt;
    }
    return PreprocessedStream(in, releaseStream);
}

// Closes the stream and, when a preprocessor is behind it, waits for that child and reports a
// failing status. Null and standard input are ignored, which lets parseP4File call this again
// after it has already released its stream.
void ParserOptions::closeFile(FILE *file) {
    if (file == nullptr || file == stdin) return;
    auto &children = preprocessorChildren();
    auto it = children.find(file);
    // A parser that stopped early leaves output unread; draining it lets the
    // child end normally instead of on a broken pipe, so its status is its own.
    if (it != children.end()) {
        char buffer[4096];
        while (std::fread(buffer, 1, sizeof(buffer), file) > 0) {
        }
    }
    std::fclose(file);
    if (it == children.end()) return;
    pid_t pid = it->second;
    // A stream opened later may get the same address, and an entry left behind would tie it to a
    // child that is already gone.
    children.erase(it);
    int status = 0;
    pid_t waited;
    // A signal can interrupt the wait while the child is still running, so only EINTR leads to
    // another try.
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    int code;
    if (waited < 0) {
        // No usable status is treated as a failure, so the program is not accepted when nobody
        // knows how cpp ended.
        code = -1;
    } else if (WIFEXITED(status)) {
        code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        code = 128 + WTERMSIG(status);  // as a shell shows it
    } else {
        code = -1;
    }
    if (code == 4) {
        error(ErrorType::ERR_IO, "input file does not exist");
    } else if (code != 0) {
        error(ErrorType::ERR_IO, "Preprocessor returned exit code %d; aborting compilation", code);
    }
}

// Pass dumps.

DebugHook ParserOptions::getDebugHook() const {
    // The hook holds a pointer to these options, so they must outlive it.
    return [this](const char *manager, unsigned seqNo, const char *pass, const IR::Node *node) {
        dumpPass(manager, seqNo, pass, node);
    };
}

// The caller owns the printer; dumpPass hands it to a unique_ptr.
ToP4 *ParserOptions::getToP4(std::ostream *outStream, bool showIR,
                             std::filesystem::path mainFile) const {
    return new ToP4(outStream, showIR, std::move(mainFile));
}

// Writes the program to a file when the name of the pass matches a --top4 pattern. With manager
// FrontEnd, number 3 and pass P4::Foo the name is FrontEnd_3_Foo, and the patterns are searched
// for in all of it, manager and number included. If the input is dir/x.p4 and this is the fifth
// dump, the file is x-0005-FrontEnd_3_Foo.p4 in the dump folder.
void ParserOptions::dumpPass(const char *manager, unsigned seqNo, const char *pass,
                             const IR::Node *node) const {
    std::string passName = pass == nullptr ? std::string() : std::string(pass);
    if (passName.rfind("P4::", 0) == 0) passName.erase(0, 4);
    std::string name = absl::StrCat(manager == nullptr ? "" : manager, "_", seqNo, "_", passName);
    if (Log::Detail::verbosity > 0) std::cerr << name << std::endl;

    for (const auto &pattern : dumpPassPatterns) {
        bool match = false;
        try {
            std::regex expression(pattern.string(), passPatternSyntax);
            match = std::regex_search(name, expression);
        } catch (const std::regex_error &e) {
            // Ends the running stage like any other exception, naming the pattern.
            throw std::runtime_error(
                absl::StrCat("--top4: invalid pattern \"", pattern.string(),
                             "\": ", e.std::runtime_error::what()));
        }
        if (!match) continue;

        // Counts dumps and not passes, so the names sort in the order of writing even across pass
        // managers. It rises before the checks below, so a refused dump uses up a number too.
        dumpSequence++;
        // Standard input has no name to build on, so its dumps start with tmp and end in .p4.
        std::filesystem::path base = inputFile == "-" ? std::filesystem::path("tmp.p4") : inputFile;
        std::string fileName = absl::StrCat(base.stem().string(),
                                            absl::StrFormat("-%04u-%s", dumpSequence, name),
                                            base.extension().string());
        std::filesystem::path dumpFile = dumpFolder / fileName;
        // A dump named like a file the program was read from (an included
        // file of that name) would write over it.
        if (auto read = readFileAt(dumpFile, inputFile, node)) {
            error(ErrorType::ERR_INVALID, "%1% %2% would write over the input file %3%",
                  cstring("--top4"), dumpFile, *read);
            return;
        }
        // Compares with the files that other options write, each kept with its option for the
        // message, so that a dump does not replace another result.
        for (const auto &[option, result] : resultFiles) {
            if (!sameFile(dumpFile, result)) continue;
            error(ErrorType::ERR_INVALID, "%1% %2% names the same file as %3% %4%",
                  cstring("--top4"), dumpFile, cstring(option), result);
            return;
        }
        std::ostream *stream = openFile(dumpFile, true);
        if (Log::Detail::verbosity > 0)
            std::cerr << "Writing program to " << std::quoted(dumpFile.string()) << std::endl;
        std::unique_ptr<ToP4> printer(getToP4(stream, Log::Detail::verbosity > 0, inputFile));
        if (omitIncludeLines) printer->noIncludeLines = true;
        if (node != nullptr)
            node->apply(*printer);
        else
            *stream << "No P4 program returned by the pass" << std::endl;
        // The printer holds a pointer to the stream, so it is destroyed before the stream is
        // closed.
        printer.reset();
        closeOutputFile(stream, dumpFile);
        // One match is enough: a further matching pattern would only write the same program again
        // under another number.
        return;
    }
}

}  // namespace P4
