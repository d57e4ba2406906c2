// Compile contexts of the driver, and the options that option pragmas give.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/common/applyOptionsPragmas.h"
#include "frontends/common/compiler_options.h"
#include "frontends/common/qzm_context.h"
#include "ir/configuration.h"
#include "ir/ir.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4 {
namespace {

// Base of both option types here. DriverOptions derives from it, so a DriverContext can be handed
// to the StageContext constructor and its options taken over as a StageOptions.
class StageOptions : public CompilerOptions {
 public:
    StageOptions() : CompilerOptions("test") {}
};
// Adds no members, but being a separate type makes DriverContext and StageContext different
// classes. The check that DriverContext::get() throws while a StageContext is innermost depends on
// that.
class DriverOptions : public StageOptions {};

using DriverContext = QZMContextWithOptions<DriverOptions>;
using StageContext = QZMContextWithOptions<StageOptions>;

/// Standard error captured for one case.
class Captured {
    // Must stay declared before saved: members are initialised in declaration order, and the
    // initialiser of saved already hands this stream's buffer to std::cerr.
    std::ostringstream text;
    std::streambuf *saved;

 public:
    // rdbuf(new) installs the new buffer and returns the old one, so a single expression both
    // redirects and remembers.
    Captured() : saved(std::cerr.rdbuf(text.rdbuf())) {}
    // Puts the old buffer back before text is destroyed; otherwise std::cerr would keep writing
    // through a dangling pointer. Nested captures have to end in reverse order, which scoping
    // gives.
    ~Captured() { std::cerr.rdbuf(saved); }
    std::string str() const { return text.str(); }
};

// Runs the words through process_options as if typed on a command line. The result is null when
// the words are refused, otherwise the words left over, such as input names. The vector is taken
// by value because the program name is inserted at index 0, where argv[0] is expected.
std::vector<const char *> *parse(ParserOptions &options, std::vector<const char *> words) {
    words.insert(words.begin(), "qzm-pna");
    return options.process_options(static_cast<int>(words.size()),
                                   const_cast<char *const *>(words.data()));
}

// Builds an annotation whose arguments are already expressions.
const IR::Annotation *annotation(const char *name, std::vector<const IR::Expression *> args) {
    IR::Vector<IR::Expression> list;
    for (const auto *arg : args) list.push_back(arg);
    return new IR::Annotation(Util::SourceInfo(), IR::ID(name), list, true);
}

const IR::Expression *text(const char *value) { return new IR::StringLiteral(cstring(value)); }

TEST(QZMContext, ConfigurationDefaults) {
    // Taken before a context is pushed, so the address comparisons below show that pushing one
    // does not swap in another configuration object.
    const auto &unpushed = QZMContext::getConfig();
    EXPECT_EQ(unpushed.maximumWidthSupported(), 2048);
    EXPECT_EQ(unpushed.maximumArraySize(), 256);
    AutoCompileContext guard(new DriverContext());
    EXPECT_EQ(&QZMContext::getConfig(), &unpushed);
    // The IR layer reaches the same configuration through the context.
    EXPECT_EQ(&IR::targetConfiguration(), &unpushed);
}

// Names must match to the letter: unknown_diagnostic is recognized with its underscore, but the
// same word with a hyphen is not.
TEST(QZMContext, RecognizedDiagnostics) {
    AutoCompileContext guard(new DriverContext());
    auto &context = QZMContext::get();
    EXPECT_TRUE(context.isRecognizedDiagnostic("uninitialized-use"_cs));
    EXPECT_TRUE(context.isRecognizedDiagnostic("unknown_diagnostic"_cs));
    EXPECT_FALSE(context.isRecognizedDiagnostic("unknown-diagnostic"_cs));
    EXPECT_FALSE(context.isRecognizedDiagnostic("invalid"_cs));
}

// The later stage's context keeps the diagnostic settings of the command
// line (and of pragmas) but counts afresh; its options are a snapshot.
TEST(QZMContext, StageContextInheritsDiagnosticSettings) {
    Captured captured;
    auto *driver = new DriverContext();
    AutoCompileContext driverGuard(driver);
    auto &options = driver->options();
    ASSERT_NE(parse(options, {"--Werror=unused", "--Wdisable=shadow", "--Wwarn", "--maxErrorCount",
                              "5", "-Iinc", "--toJSON", "ir.json"}),
              nullptr);
    // Raised while the driver's context is innermost, so it is counted there. It gives the later
    // zero count something to differ from.
    error(ErrorType::ERR_UNKNOWN, "an error of the first stage");
    ASSERT_EQ(errorCount(), 1u);

    // Built from the driver's context after the options are parsed and the error is raised;
    // settings made later would not reach it. It becomes the innermost context only with the guard
    // on the next line.
    auto *stage = new StageContext(*driver);
    AutoCompileContext stageGuard(stage);
    auto &reporter = stage->errorReporter();
    // errorCount() asks the innermost context, which is now the stage's, so the driver's one error
    // does not show.
    EXPECT_EQ(errorCount(), 0u);
    EXPECT_EQ(reporter.getMaxErrorCount(), 5u);
    EXPECT_EQ(reporter.getDiagnosticAction(ErrorType::WARN_UNUSED, "unused"_cs,
                                           DiagnosticAction::Warn),
              DiagnosticAction::Error);
    EXPECT_EQ(reporter.getDiagnosticAction(ErrorType::WARN_SHADOWING, "shadow"_cs,
                                           DiagnosticAction::Warn),
              DiagnosticAction::Ignore);
    // --Wwarn without a value moves the default for info messages up to Warn, and the stage takes
    // over that default too.
    EXPECT_EQ(stage->getDefaultInfoDiagnosticAction(), DiagnosticAction::Warn);
    EXPECT_EQ(stage->options().preprocessorOptions, " -Iinc");
    EXPECT_EQ(stage->options().irJsonDumpFile, "ir.json");

    // A snapshot: later changes do not cross.
    options.preprocessorOptions += " -DX";
    EXPECT_EQ(stage->options().preprocessorOptions, " -Iinc");

    // The typed lookup wants exactly the innermost context's class.
    EXPECT_THROW(DriverContext::get(), Util::CompilerBug);
    EXPECT_EQ(&StageContext::get(), stage);
}

TEST(ParserOptions, CommandLineForms) {
    Captured captured;
    AutoCompileContext guard(new DriverContext());
    auto &options = DriverContext::get().options();
    // Covers separate and joined values. "-I" "inc" is stored joined as " -Iinc", the -MT value
    // gains quotes, and the two --top4 options add up: "Foo,bar" then "baz" gives three patterns.
    // Only x.p4 is left over.
    auto *rest = parse(options, {"-I", "inc", "-DX=1", "-MT", "out.o", "--top4", "Foo,bar",
                                 "--top4=baz", "--std=p4-14", "-O", "-O", "x.p4"});
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(options.preprocessorOptions, " -Iinc -DX=1 -MT \"out.o\"");
    EXPECT_EQ(options.dumpPassPatterns, (std::vector<cstring>{"Foo"_cs, "bar"_cs, "baz"_cs}));
    EXPECT_TRUE(options.isv1());
    EXPECT_EQ(options.optimizationLevel, 3);
    ASSERT_EQ(rest->size(), 1u);

    // Parses into the same options object again, so this also shows a later -O0 replacing the
    // level 3 reached above.
    ASSERT_NE(parse(options, {"-O0", "--metrics", "all,loc", "--maxErrorCount", "0"}), nullptr);
    EXPECT_EQ(options.optimizationLevel, 0);
    EXPECT_EQ(options.selectedMetrics.size(), 12u);
    // Zero is accepted as a count and stored as it is, unlike the words refused below.
    EXPECT_EQ(QZMContext::get().errorReporter().getMaxErrorCount(), 0u);

    // A count that is no plain number is refused and leaves the limit.
    ASSERT_NE(parse(options, {"--maxErrorCount", "7"}), nullptr);
    EXPECT_EQ(parse(options, {"--maxErrorCount", "x"}), nullptr);
    EXPECT_EQ(parse(options, {"--maxErrorCount", "-1"}), nullptr);
    EXPECT_EQ(QZMContext::get().errorReporter().getMaxErrorCount(), 7u);

    // A name after "all" is checked as any other.
    EXPECT_EQ(parse(options, {"--metrics", "all,bogus"}), nullptr);
}

// The diagnostic options change the innermost context's reporter.
TEST(ParserOptions, DiagnosticDefaults) {
    struct Case {
        const char *word;
        DiagnosticAction info, warning;
    };
    // Expected defaults after each bare option. Set against the --Winfo row, --Wdisable and
    // --Werror change only the warning column, while --Wwarn changes only the info column.
    const Case cases[] = {{"--Wdisable", DiagnosticAction::Info, DiagnosticAction::Ignore},
                          {"--Werror", DiagnosticAction::Info, DiagnosticAction::Error},
                          {"--Wwarn", DiagnosticAction::Warn, DiagnosticAction::Warn},
                          {"--Winfo", DiagnosticAction::Info, DiagnosticAction::Warn}};
    for (const auto &c : cases) {
        Captured captured;
        // A fresh context for each row keeps one option's defaults from carrying over into the
        // next row.
        AutoCompileContext guard(new DriverContext());
        auto *rest = parse(DriverContext::get().options(), {c.word, "name"});
        ASSERT_NE(rest, nullptr) << c.word;
        // The value of an optional argument is never the next word.
        EXPECT_EQ(rest->size(), 1u) << c.word;
        auto &context = QZMContext::get();
        EXPECT_EQ(context.getDefaultInfoDiagnosticAction(), c.info) << c.word;
        EXPECT_EQ(context.getDefaultWarningDiagnosticAction(), c.warning) << c.word;
    }
}

TEST(ParserOptions, DisabledAnnotations) {
    Captured captured;
    AutoCompileContext guard(new DriverContext());
    auto &options = DriverContext::get().options();
    // The value is a comma-separated list, and names are compared whole: "hidden" is disabled,
    // while "hiddenx", which merely begins with it, is not.
    ASSERT_NE(parse(options, {"--disable-annotations=hidden,name"}), nullptr);
    EXPECT_TRUE(options.isAnnotationDisabled(annotation("hidden", {})));
    EXPECT_FALSE(options.isAnnotationDisabled(annotation("hiddenx", {})));
    EXPECT_NE(captured.str().find("hidden is ignored because it was explicitly disabled"),
              std::string::npos)
        << captured.str();
}

void applyPragmas(std::vector<const IR::Annotation *> annotations) {
    QZMOptionPragmaParser parser(true);
    ApplyOptionsPragmas pass(parser);
    IR::Vector<IR::Annotation> all;
    for (const auto *a : annotations) all.push_back(a);
    all.apply(pass);
}

TEST(OptionPragmas, CommandLineAndDiagnostic) {
    Captured captured;
    AutoCompileContext guard(new DriverContext());
    applyPragmas({annotation("command_line", {text("--maxErrorCount"), text("7")}),
                  annotation("command_line", {new IR::Constant(1)}),
                  annotation("diagnostic", {text("uninitialized-use"), text("error")}),
                  annotation("command_line_extra", {text("--bogus")})});
    auto &reporter = QZMContext::get().errorReporter();
    EXPECT_EQ(reporter.getErrorCount(), 0u) << captured.str();
    EXPECT_EQ(reporter.getMaxErrorCount(), 7u);
    EXPECT_EQ(reporter.getDiagnosticAction(ErrorType::WARN_UNINITIALIZED_USE,
                                           "uninitialized-use"_cs, DiagnosticAction::Warn),
              DiagnosticAction::Error);
    EXPECT_NE(captured.str().find("ignoring non-string 1 in @command_line"), std::string::npos)
        << captured.str();
}

TEST(OptionPragmas, MalformedDiagnostics) {
    Captured captured;
    AutoCompileContext guard(new DriverContext());
    applyPragmas({annotation("diagnostic", {text("unused")}),
                  annotation("diagnostic", {text("unused"), text("loud")}),
                  annotation("diagnostic", {new IR::Constant(1), text("error")})});
    auto out = captured.str();
    EXPECT_NE(out.find("@diagnostic takes two arguments"), std::string::npos) << out;
    EXPECT_NE(out.find("must be 'disable', 'warn', or 'error'"), std::string::npos) << out;
    EXPECT_NE(out.find("@diagnostic arguments must be strings"), std::string::npos) << out;
    EXPECT_EQ(errorCount(), 0u);
}

// The program's text may not choose files to read or write ("-o" and
// "--fromJSON" belong to the back end's options: see test/lit/driver).
TEST(OptionPragmas, FileOptionsAreRefused) {
    const std::vector<std::vector<const char *>> refused = {
        {"--toJSON=ir.json"}, {"-Iinc"},            {"-MF", "deps"},        {"-MD"},
        {"--pp", "pp.p4"},    {"--dump", "/tmp"},     {"--top4", "Pass"},
        {"--p4runtime-files", "p4info.txt"},          {"--p4runtime-file", "x"},
        {"--p4runtime-entries-file", "x"},            {"--p4runtime-entries-files", "x"},
        {"-T", "parser:1>log.txt"}, {"-Tparser:1>>log.txt"}};
    for (const auto &words : refused) {
        Captured captured;
        AutoCompileContext guard(new DriverContext());
        std::vector<const IR::Expression *> args;
        for (const auto *word : words) args.push_back(text(word));
        applyPragmas({annotation("command_line", args)});
        // Exactly one error for each row, even where the option has a second word: the value is
        // not reported separately.
        EXPECT_EQ(errorCount(), 1u) << words[0];
        auto out = captured.str();
        EXPECT_TRUE(out.find("option pragma") != std::string::npos) << out;
        auto &options = DriverContext::get().options();
        // Refusal must come before any effect, so the fields these options would fill are still
        // empty.
        EXPECT_TRUE(options.irJsonDumpFile.empty());
        EXPECT_TRUE(options.dumpPassPatterns.empty());
        EXPECT_EQ(options.preprocessorOptions, "");
        // The command line itself still takes them.
        EXPECT_FALSE(options.processingPragmas());
    }
    Captured captured;
    AutoCompileContext guard(new DriverContext());
    // The same -T option is accepted when its value has no ">" part naming an output file, so the
    // refusal depends on the value and not on the option alone.
    applyPragmas({annotation("command_line", {text("-T"), text("parser:1")})});
    EXPECT_EQ(errorCount(), 0u) << captured.str();
}

}  // namespace
}  // namespace P4
