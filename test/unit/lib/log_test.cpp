#include "lib/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/indent.h"

namespace P4 {
namespace {

namespace D = Log::Detail;

/// Runs each test from the start-up state, with the log and error streams
/// captured, and puts the global state back afterwards.
class LogTest : public ::testing::Test {
 protected:
    std::ostringstream log, err;
    std::streambuf *savedLog = nullptr, *savedErr = nullptr;
    std::vector<void (*)()> savedCallbacks;

    void reset() {
        D::debugSpecs.clear();
        D::verbosity = 0;
        D::maximumLogLevel = 0;
        D::enableLoggingGlobally = true;
        D::enableLoggingInContext = false;
        D::invalidateCaches(0);
    }
    void SetUp() override {
        savedCallbacks = D::invalidateCallbacks;
        D::invalidateCallbacks.clear();
        reset();
        savedLog = std::clog.rdbuf(log.rdbuf());
        savedErr = std::cerr.rdbuf(err.rdbuf());
    }
    void TearDown() override {
        std::clog.rdbuf(savedLog);
        std::cerr.rdbuf(savedErr);
        reset();
        D::logfiles.clear();
        D::invalidateCallbacks = savedCallbacks;
    }
    static std::string tempFile(const std::string &name) {
        return ::testing::TempDir() + "qzm_log_test_" + name;
    }
    static std::string slurp(const std::string &path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(LogTest, SpecValidation) {
    struct Case {
        const char *spec;
        bool valid;
    } cases[] = {
        {"parser:1", true},       {"a,b:3", true},         {"a:1,b:2", true},
        {"a:1>x.log", true},      {"a:1>>x.log,b:2", true}, {"a:", true},
        {"parser", false},        {"parser:3x", false},    {"a:1,b:2;c", false},
        {"a:1,b:z", false},       {"", false},
    };
    for (auto &c : cases) {
        reset();
        err.str("");
        Log::addDebugSpec(c.spec);
        if (c.valid) {
            EXPECT_EQ(err.str(), "") << c.spec;
            EXPECT_EQ(D::debugSpecs, std::vector<std::string>{c.spec});
        } else {
            EXPECT_EQ(err.str(), std::string("Invalid debug trace spec '") + c.spec + "'\n");
            EXPECT_TRUE(D::debugSpecs.empty()) << c.spec;
            EXPECT_EQ(D::maximumLogLevel, 0) << c.spec;
        }
    }
}

TEST_F(LogTest, FileLevels) {
    struct Case {
        std::vector<const char *> specs;
        int verbosity;
        const char *file;
        int level;
    } cases[] = {
        {{}, 0, "src/parser.cpp", 0},
        {{}, 1, "src/parser.cpp", 0},  // a single -v enables nothing
        {{}, 2, "src/parser.cpp", 1},
        {{}, 4, "src/parser.cpp", 3},
        {{"parser:3"}, 5, "/abs/src/parser.cpp", 3},
        {{"parser:0"}, 5, "src/parser.cpp", 0},  // a spec wins over -v
        {{"parser:0"}, 5, "src/lexer.cpp", 4},
        // First matching item of the first spec that has one.
        {{"a:1,a:2", "a:3"}, 0, "a.cpp", 1},
        {{"b:1", "a:2"}, 0, "a.cpp", 2},
        // Items without a level share the next one's; a trailing one has none.
        {{"a,b:3"}, 0, "a.cpp", 3},
        {{"a,b:3"}, 0, "b.h", 3},
        {{"a:1,c"}, 0, "c.cpp", 0},
        {{"a:2>x.log,b:4"}, 0, "b.cpp", 4},
        // Exact names match with ".cpp", ".h" or no extension only.
        {{"parser:1"}, 0, "parser.h", 1},
        {{"parser:1"}, 0, "frontends/p4/parser", 1},
        {{"parser:1"}, 0, "parser.y", 0},
        {{"parser:1"}, 0, "parsers.cpp", 0},
        // Stars and classes.
        {{"type*:2"}, 0, "typeChecking.cpp", 2},
        {{"type*:2"}, 0, "typeMap.y", 2},  // a trailing star takes the extension
        {{"type*:2"}, 0, "subtype.cpp", 0},
        {{"[a-c]*.cpp:2"}, 0, "beta.cpp", 2},
        {{"[a-c]*.cpp:2"}, 0, "delta.cpp", 0},
        {{"[a-c]*.cpp:2"}, 0, "beta.h", 0},
        {{"[^a-c]x:1"}, 0, "dx.cpp", 1},
        {{"[^a-c]x:1"}, 0, "bx.cpp", 0},
        {{"x[ab-]:1"}, 0, "x-.cpp", 1},
        {{"x[^a]:1"}, 0, "dir/x", 0},  // the end of a name matches no class
        {{"p*er:1"}, 0, "parser.cpp", 1},
        {{"*r:1"}, 0, "parser.cpp", 1},    // the star backs up past an early "r"
        {{"*aab:1"}, 0, "aaab.cpp", 1},
        {{"*:1"}, 0, "anything.txt", 1},
        {{"*.h:1"}, 0, "parser.cpp", 0},
    };
    for (auto &c : cases) {
        reset();
        for (auto *s : c.specs) Log::addDebugSpec(s);
        for (int i = 0; i < c.verbosity; ++i) Log::increaseVerbosity();
        std::string file = c.file;  // a fresh key, so nothing comes from the cache
        std::string what = c.specs.empty() ? "" : c.specs.front();
        EXPECT_EQ(D::fileLogLevel(file.c_str()), c.level) << what << " -v" << c.verbosity
                                                          << " " << c.file;
        EXPECT_EQ(D::fileLogLevel(file.c_str()), c.level);  // and from the cache
    }
    EXPECT_EQ(err.str(), "");
}

TEST_F(LogTest, MaximumLevelOnlyRisesAndCallbacksRun) {
    static std::vector<int> calls;
    calls.clear();
    D::addInvalidateCallback([] { calls.push_back(1); });
    D::addInvalidateCallback([] { calls.push_back(2); });
    Log::addDebugSpec("a:3,b:1");
    EXPECT_EQ(D::maximumLogLevel, 3);
    Log::addDebugSpec("bad");
    Log::increaseVerbosity();
    Log::increaseVerbosity();
    EXPECT_EQ(D::maximumLogLevel, 3);
    EXPECT_EQ(D::verbosity, 2);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1, 2, 1, 2}));
    EXPECT_NE(D::initTime, 0);
}

TEST_F(LogTest, StatementsAndPrefixes) {
    int evaluated = 0;
    auto count = [&] { return ++evaluated; };

    LOG1("off " << count());
    Log::increaseVerbosity();
    LOG1("still off " << count());
    EXPECT_EQ(log.str(), "");
    EXPECT_EQ(evaluated, 0);  // the message is not even evaluated

    Log::addDebugSpec("log_test:2");
    LOG1("plain");
    LOG3("too deep");
    EXPECT_EQ(log.str(), "plain\n");  // no prefix while the log module has no level

    reset();
    log.str("");
    Log::addDebugSpec("log_test:1,log:1");
    LOG1("hello " << 42);
    EXPECT_EQ(log.str(), "log_test:1:hello 42\n");

    reset();
    log.str("");
    Log::addDebugSpec("log:2,log_test:1");
    LOG1("stamped");
    // Seconds, "." and three digits of milliseconds, then the usual prefix.
    std::string line = log.str();
    size_t dot = line.find('.');
    ASSERT_NE(dot, std::string::npos) << line;
    EXPECT_GT(dot, 0u);
    EXPECT_EQ(line.find_first_not_of("0123456789"), dot) << line;
    EXPECT_EQ(line.find_first_not_of("0123456789", dot + 1), dot + 4) << line;
    EXPECT_EQ(line.substr(dot + 4), ":log_test:1:stamped\n");

    reset();
    log.str("");
    Log::addDebugSpec("log_test:1");
    D::enableLoggingGlobally = false;
    LOG1("hidden");
    D::enableLoggingInContext = true;
    LOG1("in context");
    EXPECT_EQ(log.str(), "in context\n");
}

TEST_F(LogTest, ContinuationLines) {
    Log::addDebugSpec("log_test:1,log:1");
    LOG1("first" << std::endl << D::OutputLogPrefix::indent << "second");
    auto &ind = indent_t::getindent(std::clog);
    ++ind;
    LOG1("a" << std::endl << D::OutputLogPrefix::indent << "b");
    --ind;
    EXPECT_EQ(log.str(),
              "log_test:1:first\n"
              "          :second\n"
              "log_test:1:  a\n"
              "          :  b\n");

    // After the line has ended, or without a prefix, there is no ":".
    log.str("");
    D::OutputLogPrefix::indent(std::clog) << "x\n";
    reset();
    Log::addDebugSpec("log_test:1");
    LOG1("p" << std::endl << D::OutputLogPrefix::indent << "q");
    EXPECT_EQ(log.str(), "x\np\nq\n");
}

TEST_F(LogTest, RedirectedFiles) {
    std::string appended = tempFile("append.log"), truncated = tempFile("trunc.log");
    std::ofstream(appended) << "old\n";
    std::ofstream(truncated) << "old\n";

    Log::addDebugSpec(("log_test:1>>" + appended + ",other:1").c_str());
    LOG1("to append");
    EXPECT_EQ(slurp(appended), "old\nto append\n");

    reset();
    Log::addDebugSpec(("log_test:1>" + truncated).c_str());
    LOG1("to trunc");
    EXPECT_EQ(slurp(truncated), "to trunc\n");
    EXPECT_EQ(log.str(), "");

    // One stream per name, opened in the mode of the first spec naming it.
    reset();
    std::string shared = tempFile("shared.log");
    std::ofstream(shared) << "old\n";
    Log::addDebugSpec(("x:1>" + shared).c_str());
    Log::addDebugSpec(("y:1>>" + shared).c_str());
    std::string x = "dir/x.cpp", y = "dir/y.cpp";
    std::ostream &fromX = D::fileLogOutput(x.c_str());  // opened here, truncating
    std::ostream &fromY = D::fileLogOutput(y.c_str());
    EXPECT_EQ(&fromX, &fromY);
    fromX << "from x" << std::endl;
    fromY << "from y" << std::endl;
    EXPECT_EQ(slurp(shared), "from x\nfrom y\n");
    EXPECT_EQ(&D::fileLogOutput("dir/z.cpp"), &std::clog);

    // A file that cannot be opened loses its lines quietly.
    reset();
    Log::addDebugSpec("log_test:1>/nonexistent-dir/qzm/x.log");
    LOG1("lost");
    EXPECT_EQ(log.str(), "");
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace P4
