/*
 * Checks how Util::Options registers options, parses argument vectors, records the command line
 * and prints usage. TestOptions registers one option of each kind with handlers that log their
 * calls, and sends the usage text to a string. Args supplies the argv array. A test typically
 * passes Args to process and then compares the logged calls, the returned leftover words, the
 * printed text and the number of errors in the current compile context. That context has to be in
 * place before parsing, since the errors are counted there.
 */
#include "lib/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/compile_context.h"

namespace P4 {
namespace {

// Expected as the whole of the usage output whenever process returns null, be it for a bad option,
// a rejecting handler or failed validation.
const char shortUsageLine[] = "Use '--help' to see all available options.\n";

// The constructor's order of registration matters, because usage lists the options in that order.
// The flags pick the parsing rule: a plain argument may be the next word, an ArgumentOptional one
// must be joined to the name, and AttachedValue lets a short flag take the characters that follow
// it.
class TestOptions : public Util::Options {
 public:
    std::vector<std::string> calls;  // "name=value", or the bare name for null
    bool valid = true;
    std::ostringstream text;

    TestOptions() : Util::Options("Test banner") {
        // Set in the constructor body, when text has already been built; it keeps usage output off
        // the real streams.
        out = &text;
        addRecorder("--flag", nullptr, "Sets the flag");
        addRecorder("--out", "file", "Output file");
        addRecorder("--opt", "level", "Optional level", ArgumentOptional);
        addRecorder("-o", "file", "Short output");
        addRecorder("-O", "level", "Optimisation", ArgumentOptional);
        addRecorder("-v", nullptr, "Verbose");
        addRecorder("-a", nullptr, "Attached level", AttachedValue);
        addRecorder("--hidden", nullptr, "Hidden", HiddenFromUsage);
        registerOption(
            "--reject", "x",
            [this](const char *arg) {
                calls.push_back(std::string("--reject=") + arg);
                return false;
            },
            "Rejects everything");
    }
    cstring getIncludePath() const override { return cstring::empty; }
    // Lets a test make validation fail without passing a bad option.
    bool validateOptions() const override { return valid; }

    void addRecorder(const char *name, const char *argName, const char *help,
                     OptionFlags flags = NoFlags) {
        // Copied into a string that the handler captures by value, because the handler runs long
        // after this call has returned.
        std::string n = name;
        registerOption(
            name, argName,
            [this, n](const char *arg) {
                // Keeps a missing value apart from an empty one: "--flag" passes null and logs
                // "--flag", while "--out=" passes "" and logs "--out=".
                calls.push_back(arg ? n + "=" + arg : n);
                return true;
            },
            help, flags);
    }

    using Util::Options::registerOption;
    using Util::Options::extraUsageLines;
};

// argv as process() expects it, kept alive by the owner.
struct Args {
    std::vector<std::string> words;
    std::vector<char *> argv;
    // The pointers lead into the buffers of words, so words must not change once argv is filled.
    // The closing null mirrors what main receives and is not counted by argc.
    explicit Args(std::vector<std::string> w) : words(std::move(w)) {
        for (auto &word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words.size()); }
};

class OptionsTest : public ::testing::Test {
 protected:
    BaseCompileContext context;
    AutoCompileContext guard{&context};
    TestOptions options;

    unsigned errors() { return context.errorReporter().getErrorCount(); }
};

// Some rows to trace: "-of" is split into "-o" and the value "f"; "--out=a=b" is cut at the first
// "=" only, giving "a=b"; "--out -v" takes "-v" as the value although it is an option itself. The
// error for "-xyz" names just "-x", whereas "-vv" is quoted whole because -v exists but takes
// nothing attached. A lone "-" and an empty word are ordinary leftovers.
TEST_F(OptionsTest, Parsing) {
    struct Case {
        std::vector<std::string> args;  // after the program name
        std::vector<std::string> calls;
        bool ok;
        std::vector<std::string> remaining;
        const char *error;  // text of the one error reported, if any
    } cases[] = {
        {{}, {}, true, {}, nullptr},
        {{"--flag"}, {"--flag"}, true, {}, nullptr},
        {{"--out", "a.json"}, {"--out=a.json"}, true, {}, nullptr},
        {{"--out", "-v"}, {"--out=-v"}, true, {}, nullptr},
        {{"--out=x.json"}, {"--out=x.json"}, true, {}, nullptr},
        {{"--out="}, {"--out="}, true, {}, nullptr},
        {{"--out=a=b"}, {"--out=a=b"}, true, {}, nullptr},
        // A flag takes no value, joined or attached; nor does it read more
        // characters after a short name.
        {{"--flag=yes"}, {}, false, {}, "Option --flag takes no value: --flag=yes"},
        {{"--flag="}, {}, false, {}, "Option --flag takes no value: --flag="},
        {{"-v=1"}, {}, false, {}, "Option -v takes no value: -v=1"},
        {{"-vv"}, {}, false, {}, "Unknown option -vv"},
        {{"-v3"}, {}, false, {}, "Unknown option -v3"},
        {{"-a"}, {"-a"}, true, {}, nullptr},
        {{"-a7"}, {"-a=7"}, true, {}, nullptr},
        {{"--opt", "in.p4"}, {"--opt"}, true, {"in.p4"}, nullptr},
        {{"--opt=3"}, {"--opt=3"}, true, {}, nullptr},
        {{"-o", "f"}, {"-o=f"}, true, {}, nullptr},
        {{"-of"}, {"-o=f"}, true, {}, nullptr},
        {{"-O2"}, {"-O=2"}, true, {}, nullptr},
        {{"-O", "x"}, {"-O"}, true, {"x"}, nullptr},
        {{"--hidden"}, {"--hidden"}, true, {}, nullptr},
        {{"-", "a.p4", "", "b.p4"}, {}, true, {"-", "a.p4", "", "b.p4"}, nullptr},
        {{"a.p4", "-v", "b.p4"}, {"-v"}, true, {"a.p4", "b.p4"}, nullptr},
        {{"--out"}, {}, false, {}, "Option --out is missing required argument file"},
        {{"-o"}, {}, false, {}, "Option -o is missing required argument file"},
        {{"--bogus"}, {}, false, {}, "Unknown option --bogus"},
        {{"--bogus=1"}, {}, false, {}, "Unknown option --bogus=1"},
        {{"-x"}, {}, false, {}, "Unknown option -x"},
        {{"-xyz"}, {}, false, {}, "Unknown option -x"},
        {{"-1"}, {}, false, {}, "Unknown option -1"},
        // Parsing stops at the first error; earlier handlers keep their effect.
        {{"--flag", "--bogus", "--hidden"}, {"--flag"}, false, {}, "Unknown option --bogus"},
        // A rejecting handler reports its own message; none is added.
        {{"--reject", "v", "--flag"}, {"--reject=v"}, false, {}, nullptr},
    };
    for (const auto &c : cases) {
        // Labels rather than SCOPED_TRACE: gtest keeps traces in thread-local
        // storage, which the collector does not scan.
        std::string label;
        for (const auto &a : c.args) label += "'" + a + "' ";

        // A new context for each row makes the error count start at zero. It takes over from the
        // fixture's context while localGuard lives.
        BaseCompileContext local;
        AutoCompileContext localGuard(&local);
        TestOptions opts;
        // The first word is taken as the program name and not parsed, so each row is put behind
        // one.
        std::vector<std::string> words = {"prog"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        Args args(words);

        testing::internal::CaptureStderr();
        auto *result = opts.process(args.argc(), args.argv.data());
        std::string diagnostics = testing::internal::GetCapturedStderr();

        EXPECT_EQ(opts.calls, c.calls) << label;
        // A null result does not imply a counted error: the "--reject" row fails with a count of
        // 0, as its handler reported nothing.
        EXPECT_EQ(local.errorReporter().getErrorCount(), c.error ? 1u : 0u) << label;
        if (c.error)
            EXPECT_NE(diagnostics.find(c.error), std::string::npos) << label << diagnostics;
        else
            EXPECT_EQ(diagnostics, "") << label;
        if (c.ok) {
            ASSERT_NE(result, nullptr) << label;
            std::vector<std::string> remaining(result->begin(), result->end());
            EXPECT_EQ(remaining, c.remaining) << label;
            // Success must print nothing at all, not even the hint about --help.
            EXPECT_EQ(opts.text.str(), "") << label;
        } else {
            EXPECT_EQ(result, nullptr) << label;
            EXPECT_EQ(opts.text.str(), shortUsageLine) << label;
        }
    }
}

TEST_F(OptionsTest, ProcessRecordsCommandLine) {
    // With the program name alone there is nothing to record, so the command line stays empty
    // although the name and compile time are set.
    Args only({"prog"});
    auto *result = options.process(only.argc(), only.argv.data());
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->empty());
    EXPECT_TRUE(options.calls.empty());
    EXPECT_STREQ(options.getProgramName(), "prog");
    EXPECT_EQ(options.getCommandLine(), cstring::empty);
    EXPECT_FALSE(options.getCompileTime().isNullOrEmpty());

    // The words are joined by blanks and the line trimmed; a second call
    // adds to what the first recorded.
    Args first({"prog", "--flag", " in.p4\t"});
    ASSERT_NE(options.process(first.argc(), first.argv.data()), nullptr);
    // The two blanks are the joining one and the one that starts " in.p4\t". Trimming touches only
    // the ends of the line, which is why the final tab is gone and the inner blank stays.
    EXPECT_EQ(options.getCommandLine(), "prog --flag  in.p4");
    Args second({"qzm", "-v"});
    ASSERT_NE(options.process(second.argc(), second.argv.data()), nullptr);
    // Only the start and the end are compared, which leaves the separator between the two recorded
    // calls open.
    cstring both = options.getCommandLine();
    EXPECT_TRUE(both.startsWith("prog --flag  in.p4")) << both;
    EXPECT_TRUE(both.endsWith("qzm -v")) << both;
    EXPECT_STREQ(options.getProgramName(), "qzm");

    // Options from elsewhere leave the recorded command line alone.
    Args pragmas({"(from pragmas)", "--out", "o.json"});
    // The first word is skipped here as well, but unlike process this call does not store it: the
    // program name remains "qzm".
    ASSERT_NE(options.process_options(pragmas.argc(), pragmas.argv.data()), nullptr);
    EXPECT_STREQ(options.getProgramName(), "qzm");
    EXPECT_EQ(options.getCommandLine(), both);
    EXPECT_EQ(options.calls.back(), "--out=o.json");
    EXPECT_EQ(errors(), 0u);
}

// Either fault alone is enough to throw: a zero count with a usable array, or a count of 1 with a
// null array.
TEST_F(OptionsTest, ProcessNeedsArguments) {
    Args only({"prog"});
    EXPECT_THROW(options.process(0, only.argv.data()), std::logic_error);
    try {
        options.process(1, nullptr);
        // Reached only if process returned normally; without it a missing exception would let the
        // test pass.
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "No arguments to process");
    }
}

// The handlers run before validation, so "--flag" is logged even though the whole call is then
// rejected.
TEST_F(OptionsTest, FailedValidationRejects) {
    options.valid = false;
    Args args({"prog", "--flag", "in.p4"});
    EXPECT_EQ(options.process(args.argc(), args.argv.data()), nullptr);
    EXPECT_EQ(options.calls, std::vector<std::string>{"--flag"});
    EXPECT_EQ(options.text.str(), shortUsageLine);
}

// Needs the options registered by the fixture's TestOptions, as the last row collides with its
// "--flag". A name must have at least two characters and begin with a dash: "-" fails on length,
// while "ab" is long enough and fails on the dash. The null argument name passed in every row is
// allowed; it marks an option without an argument.
TEST_F(OptionsTest, RegistrationErrors) {
    auto handler = [](const char *) { return true; };
    struct Case {
        const char *name;
        bool withHandler;
        const char *description;
        const char *message;
    } cases[] = {
        {nullptr, true, "d", "Null argument to registerOption"},
        {"--x", false, "d", "Null argument to registerOption"},
        {"--x", true, nullptr, "Null argument to registerOption"},
        {"", true, "d", "Option too short: "},
        {"-", true, "d", "Option too short: -"},
        {"ab", true, "d", "Expected option to start with -: ab"},
        {"--flag", true, "d", "Option already registered: --flag"},
    };
    for (const auto &c : cases) {
        try {
            // An empty std::function plays the part of the null handler.
            options.registerOption(c.name, nullptr,
                                   c.withHandler ? std::function<bool(const char *)>(handler)
                                                 : std::function<bool(const char *)>(),
                                   c.description);
            ADD_FAILURE() << c.message;
        } catch (const std::logic_error &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(OptionsTest, UsageAlignsDescriptions) {
    TestOptions opts;
    // The hidden option is the widest and sets the column: 13 + 1 + 8 + 3.
    opts.addRecorder("--long-hidden", "argument", "x",
                     Util::Options::HiddenFromUsage | Util::Options::ArgumentOptional);
    // An inner empty line is kept as a line of padding, while the newline at the very end adds no
    // further line.
    opts.addRecorder("--multi", "arg", "First line\nsecond line\n\nlast\n");
    Args args({"prog"});
    // Has to come before usage, whose first line shows the program name stored by process.
    ASSERT_NE(opts.process(args.argc(), args.argv.data()), nullptr);
    opts.usage();

    const size_t column = 25;
    // Pads head to the column: "--flag" has 6 characters and gets 19 blanks, an empty head gets
    // 25. The subtraction is unsigned, so head must not be longer than column.
    auto line = [&](const std::string &head, const std::string &text) {
        return head + std::string(column - head.size(), ' ') + text + "\n";
    };
    std::string expected = "prog: Test banner\n" + line("--flag", "Sets the flag") +
                           line("--out file", "Output file") +
                           line("--opt[=level]", "Optional level") + line("-o file", "Short output") +
                           line("-O[=level]", "Optimisation") + line("-v", "Verbose") +
                           line("-a", "Attached level") +
                           line("--reject x", "Rejects everything") +
                           line("--multi arg", "First line") + line("", "second line") +
                           line("", "") + line("", "last");
    EXPECT_EQ(opts.text.str(), expected);

    // Emptied so that the second call is compared on its own: usage must repeat the same text and
    // then add the extra lines after their heading.
    opts.text.str("");
    opts.extraUsageLines.push_back("extra one");
    opts.extraUsageLines.push_back("extra two");
    opts.usage();
    EXPECT_EQ(opts.text.str(),
              expected + "Additional usage instructions:\nextra one\nextra two\n");
}

}  // namespace
}  // namespace P4
