#include "frontends/common/compiler_options.h"

#include <cstdlib>
#include <string>

#include "frontends/p4/frontend.h"
#include "lib/error.h"

namespace P4 {

namespace {

// Splits at commas and appends to what the list already holds, so repeated options accumulate.
// Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece.
// The text must not be null.
void appendPieces(std::vector<cstring> &list, const char *text) {
    std::string piece;
    // The loop has no end condition because the terminator also closes a piece: the last one is
    // stored before the break.
    for (const char *p = text;; ++p) {
        if (*p == ',' || *p == '\0') {
            list.emplace_back(piece);
            piece.clear();
            if (*p == '\0') break;
        } else {
            piece += *p;
        }
    }
}

// Both the check of a single name and the expansion of "all" use this list, so a metric added here
// is covered by both. The help text of --metrics spells the names out separately and has to be
// kept in step.
const std::vector<cstring> &validMetrics() {
    static const std::vector<cstring> names = {
        "loc"_cs,           "cyclomatic"_cs,         "halstead"_cs,
        "unused-code"_cs,   "nesting-depth"_cs,      "header-general"_cs,
        "header-manipulation"_cs, "header-modification"_cs, "match-action"_cs,
        "parser"_cs,        "inlined"_cs,            "extern"_cs};
    return names;
}

}  // namespace

// The handlers capture this, so they write into this very object and must not be called after it
// is gone.
CompilerOptions::CompilerOptions(std::string_view banner) : ParserOptions(banner) {
    registerOption(
        "--excludeFrontendPasses", "pass1[,pass2]",
        [this](const char *arg) {
            // The flag is set even when the list is empty. Names are not compared with the
            // existing passes here, so a misspelt one is stored like any other.
            excludeFrontendPasses = true;
            appendPieces(frontendPassesToExclude, arg);
            return true;
        },
        "Exclude passes from frontend passes whose name is equal\nto one of `passX' strings.\n");
    registerCommandLineOnlyOption(
        "--listFrontendPasses",
        [this](const char *) {
            // Set before the run, since the front end receives these options along with a null
            // program. The process then exits with status 0, so nothing after this option is
            // handled; the return only satisfies the handler's type.
            listFrontendPasses = true;
            FrontEnd().run(*this, nullptr, out);
            std::exit(0);
            return true;
        },
        "List exact names of all frontend passes\n");
    registerOption(
        "--excludeMidendPasses", "pass1[,pass2]",
        [this](const char *arg) {
            excludeMidendPasses = true;
            appendPieces(midendPassesToExclude, arg);
            return true;
        },
        "Exclude passes from midend passes whose name is equal\nto one of `passX' strings.\n");
    registerFileOption(
        "--toJSON", "file",
        [this](const char *arg) {
            // On refusal the path keeps its earlier value.
            if (!nonEmptyValue("--toJSON", "file", arg)) return false;
            irJsonDumpFile = arg;
            return true;
        },
        "Dump the compiler IR after the midend as JSON in the specified file.");
    registerOption(
        "--ndebug", nullptr,
        [this](const char *) {
            ndebugMode = true;
            return true;
        },
        "Compile program in non-debug mode.\n");
    registerOption(
        "--testJson", nullptr, [](const char *) { return true; },
        "[Compiler debugging] Dump and undump the IR");
    registerFileOption(
        "--pp", "file",
        [this](const char *arg) {
            if (!nonEmptyValue("--pp", "file", arg)) return false;
            prettyPrintFile = arg;
            return true;
        },
        "Pretty-print the program in the specified file.");
    registerFileOption(
        "--p4runtime-file", "file",
        [this](const char *arg) {
            // Assignment, unlike the pass lists: when the option is repeated the last value wins.
            p4RuntimeFile = cstring(arg);
            return true;
        },
        "Write a P4Runtime control plane API description to the specified file.\n"
        "[Deprecated; use '--p4runtime-files' instead].");
    registerFileOption(
        "--p4runtime-entries-file", "file",
        [this](const char *arg) {
            p4RuntimeEntriesFile = cstring(arg);
            return true;
        },
        "Write static table entries as a P4Runtime WriteRequest messageto the specified file.\n"
        "[Deprecated; use '--p4runtime-entries-files' instead].");
    registerFileOption(
        "--p4runtime-files", "filelist",
        [this](const char *arg) {
            // The comma-separated list is stored whole; it is not split here.
            p4RuntimeFiles = cstring(arg);
            return true;
        },
        "Write the P4Runtime control plane API description to the specified\n"
        "files (comma-separated list). The format is inferred from the file\n"
        "suffix: .txt, .json, .bin");
    registerFileOption(
        "--p4runtime-entries-files", "files",
        [this](const char *arg) {
            p4RuntimeEntriesFiles = cstring(arg);
            return true;
        },
        "Write static table entries as a P4Runtime WriteRequest message\n"
        "to the specified files (comma-separated list); the file format is\n"
        "inferred from the suffix. Legal suffixes are .json, .txt and .bin");
    registerOption(
        "--p4runtime-format", "{binary,json,text}",
        [this](const char *arg) {
            // The match is exact and case-sensitive, so "JSON" is refused and the format stays as
            // it was.
            std::string_view v(arg);
            if (v == "binary") {
                p4RuntimeFormat = P4RuntimeFormat::BINARY;
            } else if (v == "json") {
                p4RuntimeFormat = P4RuntimeFormat::JSON;
            } else if (v == "text") {
                p4RuntimeFormat = P4RuntimeFormat::TEXT;
            } else {
                error(ErrorType::ERR_INVALID, "Illegal P4Runtime format %1%", cstring(arg));
                return false;
            }
            return true;
        },
        "Choose output format for the P4Runtime API description (default is binary).\n"
        "[Deprecated; use '--p4runtime-files' instead].");
    registerOption(
        "--target", "target", [](const char *) { return true; },
        "Compile for the specified target device.");
    registerOption(
        "--arch", "arch",
        [this](const char *arg) {
            architecture = cstring(arg);
            return true;
        },
        "Compile for the specified architecture.");
    registerOption(
        "--loopsUnroll", nullptr, [](const char *) { return true; },
        "Unrolling all parser's loops");
    registerOption(
        "-O", nullptr,
        [this](const char *arg) {
            // A bare -O arrives as null and raises the level by one from its current value: from
            // the default 1 to 2, or to 4 after -O3.
            if (arg == nullptr) {
                ++optimizationLevel;
                return true;
            }
            const char *p = arg;
            // At most one digit is read, so -O12 stops at the "2" and is refused. The letters must
            // come in the order g, z and leave the level alone: -Og keeps it, -O2gz sets 2, -Ozg
            // is refused.
            if (*p >= '0' && *p <= '9') optimizationLevel = *p++ - '0';
            if (*p == 'g') ++p;
            if (*p == 'z') ++p;
            if (*p == '\0') return true;
            // Without a word the refusal would not say which option failed.
            error(ErrorType::ERR_INVALID,
                  "Invalid optimization level -O%1%: a digit, then optionally g and z", arg);
            return false;
        },
        "Optimization level", AttachedValue);
    // Its files are checked against the other results before the program,
    // and so its pragmas, are read.
    registerRefusedInPragmas(
        "--metrics", "metric1[,metric2]",
        [this](const char *arg) {
            // An empty piece is no valid name, so a trailing comma as in "loc," is refused.
            std::vector<cstring> pieces;
            appendPieces(pieces, arg);
            const auto &valid = validMetrics();
            for (cstring piece : pieces) {
                // The names after "all" are checked too: a misspelt one is
                // refused wherever it stands.
                if (piece == "all") {
                    // The selection is a set, so "loc,all" holds loc once.
                    selectedMetrics.insert(valid.begin(), valid.end());
                    continue;
                }
                bool known = false;
                for (cstring name : valid) known = known || name == piece;
                if (!known) {
                    error(ErrorType::ERR_INVALID, "Invalid metric: %s", piece);
                    return false;
                }
                selectedMetrics.insert(piece);
            }
            return true;
        },
        "Specify the code metrics to collect and print.\n"
        "Valid values: all, loc, cyclomatic, halstead, unused-code, nesting-depth,\n"
        "header-general, header-manipulation, header-modification, match-action,\n"
        "parser, inlined, extern.",
        NoFlags, "Option %1% writes files beside the input and cannot be given in an option pragma");
}

// The deprecation warnings never fail validation; the result is the base class's alone.
bool CompilerOptions::validateOptions() const {
    // Option pragmas are checked again with the command line's options
    // still set; those were warned about once already.
    if (processingPragmas()) return ParserOptions::validateOptions();
    if (!p4RuntimeFile.isNullOrEmpty())
        warning(ErrorType::WARN_DEPRECATED,
                "'--p4runtime-file' and '--p4runtime-format' are deprecated, consider using "
                "'--p4runtime-files' instead");
    if (!p4RuntimeEntriesFile.isNullOrEmpty())
        warning(ErrorType::WARN_DEPRECATED,
                "'--p4runtime-entries-file' is deprecated, consider using "
                "'--p4runtime-entries-files' instead");
    return ParserOptions::validateOptions();
}

// An empty file name counts as not given, and --p4runtime-format alone does not enable generation.
bool CompilerOptions::controlPlaneAPIGenEnabled() const {
    return !p4RuntimeFile.isNullOrEmpty() || !p4RuntimeFiles.isNullOrEmpty() ||
           !p4RuntimeEntriesFile.isNullOrEmpty() || !p4RuntimeEntriesFiles.isNullOrEmpty();
}

}  // namespace P4
