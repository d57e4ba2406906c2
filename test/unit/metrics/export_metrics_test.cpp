// The metrics files: their names, their sections and the failures to write them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontends/p4/metrics/exportMetrics.h"
#include "lib/error_catalog.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as written, which the byte-for-byte comparisons need. A file that is
// missing, cannot be opened or is empty gives an empty string.
std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names are inserted as ingress, then egress, which is not alphabetical. The expected files
// list them in this order, so the map has to keep insertion order.
Metrics exampleRecord() {
    Metrics metrics;
    metrics.linesOfCode = 42;
    metrics.cyclomaticComplexity["ingress"_cs] = 3;
    metrics.cyclomaticComplexity["egress"_cs] = 1;
    return metrics;
}

// The program has no contents: the figures expected in the files come from the Metrics record
// given to the pass.
const IR::P4Program *emptyProgram() { return new IR::P4Program(); }

/// This process's directory under the temporary directory, removed when
/// the process ends so that test runs leave nothing behind.
const fs::path &scratchRoot() {
    struct Root {
        // The process id keeps test runs at the same time out of each other's directories.
        fs::path path = fs::temp_directory_path() / ("qzm-metrics-" + std::to_string(getpid()));
        ~Root() {
            // The overload with an error code is used because a destructor must not throw when the
            // removal fails.
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    // Created on the first call and destroyed at normal process exit, which triggers the removal.
    static Root root;
    return root.path;
}

/// A fresh directory under the test's temporary directory.
fs::path scratch(const char *name) {
    // Two tests using the same name in one process would share this path, and the later call would
    // delete the earlier one's files.
    fs::path dir = scratchRoot() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Only the last dot of the last path component starts an extension, and not if it is that
// component's first character. So "a.b.p4" becomes "a.b_metrics", while "dir.d/prog" and ".hidden"
// lose nothing.
TEST(ExportMetrics, FileNamesCutTheExtensionFromTheFileNameOnly) {
    struct Case {
        const char *input, *base;
    } cases[] = {
        {"prog.p4", "prog_metrics"},         {"tests/prog.p4", "tests/prog_metrics"},
        {"prog", "prog_metrics"},            {"dir.d/prog", "dir.d/prog_metrics"},
        {"./prog", "./prog_metrics"},        {"a.b.p4", "a.b_metrics"},
        {".hidden", ".hidden_metrics"},      {"dir/.hidden", "dir/.hidden_metrics"},
        {"/abs/dir.x/p.p4", "/abs/dir.x/p_metrics"},
    };
    for (const auto &c : cases) EXPECT_EQ(ExportMetricsPass::baseName(c.input), c.base) << c.input;
}

TEST(ExportMetrics, ExampleFilesByteForByte) {
    Diagnostics diag;
    fs::path dir = scratch("example");
    Metrics metrics = exampleRecord();
    // The set selects the sections, and metrics outside it are left out of both files. The
    // extension of the path is replaced, so prog.p4 leads to prog_metrics.txt and
    // prog_metrics.json.
    ExportMetricsPass pass(dir / "prog.p4", {"loc"_cs, "cyclomatic"_cs}, metrics);
    emptyProgram()->apply(pass);
    EXPECT_EQ(diag.errors(), 0u);
    EXPECT_EQ(readFile(dir / "prog_metrics.txt"),
              "\nLines of Code: 42\n\nCyclomatic Complexity:\n  ingress: 3\n  egress: 1\n");
    EXPECT_EQ(readFile(dir / "prog_metrics.json"),
              "{\n  \"lines_of_code\" : 42,\n  \"cyclomatic_complexity\" : {\n"
              "    \"ingress\" : 3,\n    \"egress\" : 1\n  }\n}");
    EXPECT_EQ(pass.name(), std::string("ExportMetricsPass"));

    // A second run overwrites both files.
    Metrics other;
    // This output is shorter than the first, so bytes left over from the old files would show up
    // in the comparison.
    ExportMetricsPass again(dir / "prog.p4", {"inlined"_cs}, other);
    emptyProgram()->apply(again);
    EXPECT_EQ(readFile(dir / "prog_metrics.txt"), "\nNumber of Inlined Actions: 0\n");
    EXPECT_EQ(readFile(dir / "prog_metrics.json"), "{\n  \"inlined_actions\" : 0\n}");
}

TEST(ExportMetrics, AllSectionsInTheirFixedOrder) {
    Metrics m;
    m.halsteadMetrics.difficulty = 2.0;
    // Floating-point values are written with six significant digits: one third becomes 0.333333
    // and 1234567 becomes 1.23457e+06.
    m.halsteadMetrics.volume = 1.0 / 3;
    m.halsteadMetrics.effort = 1234567.0;
    m.nestingDepth.avgNestingDepth = 2.5;
    m.headerMetrics.fieldsNum["eth"_cs] = 3;
    m.headerMetrics.fieldSizeSum["eth"_cs] = 112;
    // The pair holds the number of operations and then their total size.
    m.headerManipulationMetrics.perPacket["ethernet"_cs] = {1, 112};
    m.headerManipulationMetrics.total = {2, 120};
    m.matchActionTableMetrics.keysNum["t"_cs] = 2;
    m.matchActionTableMetrics.actionsNum["t"_cs] = 3;
    m.matchActionTableMetrics.keySizeSum["t"_cs] = 49;
    m.parserMetrics.totalStates = 4;
    m.parserMetrics.stateComplexity["start"_cs] = 4;
    // The values stand for functions, structures, function calls and structure uses, in that
    // order. The text prints the calls before the structures, so it reads 1, 3, 2, 4.
    m.externMetrics = {1, 2, 3, 4};
    std::set<cstring> all;
    // The order of names here does not matter: "inlined" is listed before "extern", yet its
    // section comes last in the output.
    for (const char *name : {"loc", "cyclomatic", "halstead", "unused-code", "nesting-depth",
                             "header-general", "header-manipulation", "header-modification",
                             "match-action", "parser", "inlined", "extern"})
        all.insert(cstring(name));
    std::ostringstream text;
    // One call writes the text to the stream and returns the same sections as a JSON object.
    const auto *root = ExportMetricsPass::write(text, all, m);
    // Totals are printed as stored, not summed from the maps: table t has 2 keys, yet "Total Keys"
    // is 0 because that field was not set. Sections without entries still print their heading.
    const char *expectedText =
        "\nLines of Code: 0\n"
        "\nCyclomatic Complexity:\n"
        "\nHalstead Metrics:\n  Unique Operators: 0\n  Unique Operands: 0\n"
        "  Total Operators: 0\n  Total Operands: 0\n  Vocabulary: 0\n  Length: 0\n"
        "  Difficulty: 2\n  Volume: 0.333333\n  Effort: 1.23457e+06\n  Estimated Bugs: 0\n"
        "\nUnused Code Instances:\n  Program Structure:\n\tActions: 0\n\tFunctions: 0\n"
        "\tParser states: 0\n  Declarations:\n\tVariables: 0\n\tEnums: 0\n  Other:\n"
        "\tConditionals: 0\n\tParameters: 0\n\tReturns: 0\n"
        "\nNesting Depth Metrics:\n  Average: 2.5\n  Global Max: 0\n  Individual blocks: \n"
        "\nHeader Metrics:\n  Total Headers: 0\n  Avg Fields Per Header: 0\n"
        "  Avg Field Size: 0\n  Per-header metrics:\n\teth:\n\t  Fields: 3\n"
        "\t  Fields size sum: 112\n"
        "\nHeader Manipulation Metrics:\n  Total Operations: 2\n  Total Size: 120\n"
        "  Per-packet metrics:\n\tethernet:\n\t  Operations: 1\n\t  Size: 112\n"
        "\nHeader Modification Metrics:\n  Total Operations: 0\n  Total Size: 0\n"
        "  Per-packet metrics:\n"
        "\nMatch-Action Table Metrics:\n  Number of Tables: 0\n  Total Keys: 0\n"
        "  Total Key Size: 0\n  Avg Key Size: 0\n  Avg Keys Per Table: 0\n"
        "  Max Keys Per Table: 0\n  Total Actions: 0\n  Avg Actions Per Table: 0\n"
        "  Max Actions Per Table: 0\n  Per-table Metrics:\n  t:\n\t Actions: 3\n\t Keys: 2\n"
        "\t Key size sum: 49\n"
        "\nParser Metrics:\n  States: 4\n  Per-parser complexities:\n\tstart: 4\n"
        "\nExtern Metrics:\n  Extern Functions: 1\n  Function Calls: 3\n"
        "  Extern Structures: 2\n  Structure Uses: 4\n"
        "\nNumber of Inlined Actions: 0\n";
    EXPECT_EQ(text.str(), expectedText);

    std::string json(root->toString().string());
    std::vector<std::string> members;
    // Walking the object gives its members in the order they were added, which has to match the
    // order of the text sections.
    for (const auto &[key, value] : *root) members.push_back(key.string());
    EXPECT_EQ(members, (std::vector<std::string>{
                           "lines_of_code", "cyclomatic_complexity", "halstead", "unused_code",
                           "nesting_depth", "header_metrics", "header_manipulation",
                           "header_modification", "match_action_tables", "parser", "extern",
                           "inlined_actions"}));
    // An empty map is still written, with a line break between its braces.
    EXPECT_NE(json.find("\"cyclomatic_complexity\" : {\n  }"), std::string::npos) << json;
    EXPECT_NE(json.find("\"volume\" : 0.333333"), std::string::npos);
    EXPECT_NE(json.find("\"effort\" : 1.23457e+06"), std::string::npos);
    EXPECT_NE(json.find("\"average\" : 2.5"), std::string::npos);
    EXPECT_NE(json.find("\"function_calls\" : 3"), std::string::npos);
    EXPECT_NE(json.find("\"key_size_sum\" : 49"), std::string::npos);
}

TEST(ExportMetrics, UnopenableFilesAreIoErrors) {
    Diagnostics diag;
    Metrics metrics;
    fs::path missing = scratch("open") / "nosuchdir" / "prog.p4";
    ExportMetricsPass pass(missing, {"loc"_cs}, metrics);
    emptyProgram()->apply(pass);
    // The directory is missing for both files, but a single error is expected: the pass stops
    // after failing to open the text file.
    EXPECT_EQ(diag.errors(), 1u);
    EXPECT_TRUE(diag.says("Error: Unable to open file " + (missing.parent_path() / "prog_metrics").string() + ".txt"))
        << diag.text();

    // A second capture begins here, so the count below covers just the second pass.
    Diagnostics jsonDiag;
    fs::path dir = scratch("openjson");
    fs::create_directory(dir / "prog_metrics.json");  // a directory cannot be opened as a file
    ExportMetricsPass second(dir / "prog.p4", {"loc"_cs}, metrics);
    emptyProgram()->apply(second);
    EXPECT_EQ(jsonDiag.errors(), 1u);
    EXPECT_TRUE(jsonDiag.says("Error: Unable to open file " + (dir / "prog_metrics").string() + ".json"))
        << jsonDiag.text();
    // No text was written either, so the JSON file has to be opened before the text output starts.
    EXPECT_EQ(readFile(dir / "prog_metrics.txt"), "");
}

TEST(ExportMetrics, AFailedWriteIsReported) {
    // This device exists on Linux but not on every platform, so the test is skipped where it is
    // absent.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Diagnostics diag;
    fs::path dir = scratch("full");
    // The device opens normally and refuses writes with a "no space" error. Through the link the
    // pass opens it under the usual JSON name, so the failure appears during writing or flushing
    // and not while opening.
    fs::create_symlink("/dev/full", dir / "prog_metrics.json");
    Metrics metrics = exampleRecord();
    ExportMetricsPass pass(dir / "prog.p4", {"loc"_cs}, metrics);
    emptyProgram()->apply(pass);
    EXPECT_EQ(diag.errors(), 1u);
    EXPECT_TRUE(diag.says("Error writing output to file \"" + (dir / "prog_metrics.json").string() +
                          "\": No space left on device"))
        << diag.text();
    // The text file is complete even though the JSON output failed.
    EXPECT_EQ(readFile(dir / "prog_metrics.txt"), "\nLines of Code: 42\n");
}

}  // namespace
}  // namespace P4::Test
