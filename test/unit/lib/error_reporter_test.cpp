/*
 * Checks how calls to error(), warning() and info() become text on standard error, and which of
 * them are dropped, counted or turned into exceptions. The fixture makes a compile context current
 * and redirects std::cerr into a string, so a test reports something, compares output() and reads
 * the counters through reporter(). A context remembers reported positions and counted errors, and
 * both change what later calls print, so the order of calls within a test matters.
 */
#include "lib/error_reporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <iostream>
#include <sstream>
#include <string>

#include "lib/compile_context.h"
#include "lib/error.h"
#include "lib/error_catalog.h"
#include "lib/error_message.h"
#include "lib/exceptions.h"
#include "lib/source_file.h"
#include "test/unit/lib/fake_node.h"

namespace P4 {
namespace {

using Test::FakeNode;
using Util::SourceInfo;
using Util::SourcePosition;

// Input lines 2..4 are lines 1..3 of prog.p4.
Util::InputSources *programSources() {
    static Util::InputSources *sources = [] {
        auto *s = new Util::InputSources;
        s->appendText("# 1 \"prog.p4\"");
        s->mapLine("prog.p4", 1);
        s->appendText("\nbit<8> a;\nbit<4> b;\nbit<2> c;\n");
        return s;
    }();
    return sources;
}

// Column 7, counted from 0, is the declared name in `bit<8> a;` and its siblings. The range spans
// one column, which gives a single caret. `line` is an input line, so at(2) prints as prog.p4(1).
SourceInfo at(unsigned line, unsigned column = 7) {
    return SourceInfo(programSources(), SourcePosition(line, column),
                      SourcePosition(line, column + 1));
}

// The quoted line and caret of `at(line)`.
std::string fragment(unsigned line) {
    return std::string(programSources()->getLine(line)) + "       ^\n";
}

/// A fresh context on the stack and standard error captured.
class Reporting : public ::testing::Test {
 protected:
    BaseCompileContext context;
    AutoCompileContext guard{&context};
    std::ostringstream captured;
    std::streambuf *savedCerr = nullptr;

    FakeNode a{at(2), "a"_cs};
    FakeNode b{at(3), "b"_cs};
    // Starts where `a` starts but ends one column later, to show that the end of a range plays no
    // part in spotting repeats.
    FakeNode alsoA{SourceInfo(programSources(), SourcePosition(2, 7), SourcePosition(2, 9)),
                   "alsoA"_cs};
    FakeNode unplaced{SourceInfo(), "u"_cs};

    void SetUp() override { savedCerr = std::cerr.rdbuf(captured.rdbuf()); }
    // The saved buffer has to come back before `captured` is destroyed with the fixture, or
    // std::cerr would be left with a dead stream buffer.
    void TearDown() override { std::cerr.rdbuf(savedCerr); }

    ErrorReporter &reporter() { return context.errorReporter(); }
    /// The output so far, then forgets it.
    std::string output() {
        std::string text = captured.str();
        captured.str("");
        return text;
    }
};

TEST_F(Reporting, MessageLayout) {
    struct Case {
        // Run inside the loop and not while the table is built, so the report reaches the context
        // that is current by then.
        std::function<void()> report;
        std::string expected;
    };
    // The first valid position leads the line, even when an earlier argument has none: `&unplaced,
    // &b` prints prog.p4(2). A further position follows the message on its own line. A bare
    // SourceInfo gives its position but formats as empty text.
    const Case cases[] = {
        {[&] { error(ErrorType::ERR_TYPE_ERROR, "%1%: bad type", &a); },
         "prog.p4(1): [--Werror=type-error] error: a: bad type\n" + fragment(2)},
        {[&] { error(ErrorType::ERR_TYPE_ERROR, "plain %1% %2%", 5, true); },
         "[--Werror=type-error] error: plain 5 1\n"},
        {[&] { error(ErrorType::ERR_INVALID, "%1%%2%", at(3), "x"); },
         "prog.p4(2): [--Werror=invalid] error: x\n" + fragment(3)},
        {[&] { error(ErrorType::ERR_INVALID, "%1%: not here", at(3)); },
         "prog.p4(2): [--Werror=invalid] error: : not here\n" + fragment(3)},
        {[&] {
             error(ErrorType::ERR_DUPLICATE,
                   "Duplicate declaration of %1%: previous declaration at %2%", b, at(2));
         },
         "prog.p4(2): [--Werror=duplicate] error: Duplicate declaration of b: previous "
         "declaration at \n" + fragment(3) +
             "prog.p4(1)\n" + fragment(2)},
        {[&] { warning(ErrorType::WARN_SHADOWING, "%1% shadows", &a); },
         "prog.p4(1): [--Wwarn=shadow] warning: a shadows\n" + fragment(2)},
        {[&] { info(ErrorType::INFO_REMOVED, "%2% only", &b, "text"); },
         "prog.p4(2): [--Winfo=removed] info: text only\n" + fragment(3)},
        {[&] { error(ErrorType::ERR_UNKNOWN, "%1% then %2%", &unplaced, &b); },
         "prog.p4(2): [--Werror=unknown] error: u then b\n" + fragment(3)},
        {[&] { error(12345, "odd"); }, "[--Werror=--unknown--] error: odd\n"},
        {[&] { error(ErrorType::ERR_IO, "%1%", std::filesystem::path("a\"b")); },
         "[--Werror=I/O error] error: \"a\\\"b\"\n"},
    };
    for (const auto &c : cases) {
        BaseCompileContext fresh;  // so that earlier errors drop no warning
        AutoCompileContext freshGuard(&fresh);
        c.report();
        EXPECT_EQ(output(), c.expected);
    }
}

TEST(ErrorMessage, Prefixes) {
    using Type = ErrorMessage::MessageType;
    struct Case {
        Type type;
        const char *name;
        const char *expected;
    };
    // An empty name drops the bracketed part. With type None the name itself is the prefix,
    // trailing space included.
    const Case cases[] = {
        {Type::Error, "invalid", "[--Werror=invalid] error: "},
        {Type::Error, "", "error: "},
        {Type::Warning, "shadow", "[--Wwarn=shadow] warning: "},
        {Type::Warning, "", "warning: "},
        {Type::Info, "removed", "[--Winfo=removed] info: "},
        {Type::Info, "", "info: "},
        {Type::None, "raw ", "raw "},
        {Type::None, "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorMessage(c.type, c.name, "").getPrefix(), c.expected) << c.name;
}

TEST(ErrorMessage, LocationsAndSuffix) {
    ErrorMessage msg(ErrorMessage::MessageType::Warning, "", "<end>");
    msg.message = "x";
    EXPECT_EQ(msg.toString(), "warning: x\n<end>");
    // Invalid entries are skipped. As the first entry is invalid, nothing goes before `warning:`,
    // and at(2) is not moved up to the front but printed after the message like at(4).
    msg.locations = {SourceInfo(), at(2), SourceInfo(), at(4)};
    EXPECT_EQ(msg.toString(), "warning: x\nprog.p4(1)\n" + fragment(2) + "prog.p4(3)\n" +
                                  fragment(4) + "<end>");

    EXPECT_EQ(ParserErrorMessage(at(3), "syntax error, unexpected b").toString(),
              "prog.p4(2):syntax error, unexpected b\n" + fragment(3));
    EXPECT_EQ(ParserErrorMessage(SourceInfo(), "lost").toString(), ":lost\n");
}

TEST(ErrorCatalog, NamesAndErrorOnlyNames) {
    const auto &catalog = ErrorCatalog::getCatalog();
    EXPECT_EQ(ErrorCatalog::errorCatalog.size(), 50u);
    const std::pair<int, const char *> names[] = {
        {ErrorType::WARN_SHADOWING, "shadow"}, {ErrorType::INFO_INFERRED, "inferred"},
        {ErrorType::ERR_MODEL, "Target model error"}, {19, "--unknown--"},
        {999, "--unknown--"}, {-1, "--unknown--"},
    };
    for (auto [code, name] : names) EXPECT_EQ(catalog.getName(code), name) << code;

    // Naming an error code is not enough: `invalid` is the name of ERR_INVALID and still gives
    // false. A name missing from the catalog gives false too.
    const std::pair<const char *, bool> errorOnly[] = {
        {"type-error", true}, {"not-found", true}, {"I/O error", true},
        {"Target model error", true}, {"invalid", false}, {"legacy", false},
        {"shadow", false}, {"no-such-name", false},
    };
    for (auto [name, expected] : errorOnly)
        EXPECT_EQ(catalog.isErrorOnlyName(cstring(name)), expected) << name;
}

TEST_F(Reporting, DemotingAnErrorNameIsRefused) {
    // What the option handlers do before demoting by name.
    for (const char *name : {"type-error", "shadow"}) {
        if (ErrorCatalog::getCatalog().isErrorOnlyName(cstring(name)))
            error(ErrorType::ERR_INVALID, "Error %1% cannot be demoted.", cstring(name));
    }
    EXPECT_EQ(output(), "[--Werror=invalid] error: Error type-error cannot be demoted.\n");
    EXPECT_EQ(reporter().getErrorCount(), 1u);
}

TEST_F(Reporting, OncePerCodeAndStartPosition) {
    error(ErrorType::ERR_TYPE_ERROR, "%1% first", &a);
    error(ErrorType::ERR_TYPE_ERROR, "%1% again", &a);
    error(ErrorType::ERR_TYPE_ERROR, "%1% same start", &alsoA);
    EXPECT_EQ(output(), "prog.p4(1): [--Werror=type-error] error: a first\n" + fragment(2));
    EXPECT_EQ(reporter().getErrorCount(), 1u);

    error(ErrorType::ERR_INVALID, "%1% other code", &a);
    EXPECT_NE(output(), "");
    // Only a node as first argument takes part.
    error(ErrorType::ERR_INVALID, "%1% as reference", a);
    EXPECT_NE(output(), "");
    // Without a valid position there is nothing to recognise a repeat by, so both reports are
    // printed and counted.
    error(ErrorType::ERR_INVALID, "%1% unplaced", &unplaced);
    error(ErrorType::ERR_INVALID, "%1% unplaced", &unplaced);
    EXPECT_EQ(output(), "[--Werror=invalid] error: u unplaced\n"
                            "[--Werror=invalid] error: u unplaced\n");
    EXPECT_EQ(reporter().getErrorCount(), 5u);

    const FakeNode *none = nullptr;
    // A null node as first argument suppresses the whole report, and the count stays at 5.
    error(ErrorType::ERR_INVALID, "%1% null", none);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(reporter().getErrorCount(), 5u);
}

TEST_F(Reporting, NullLaterArgumentPrintsAsNull) {
    const FakeNode *none = nullptr;
    // In a later place a null node leaves the report standing.
    error(ErrorType::ERR_INVALID, "%1% with %2%", &a, none);
    EXPECT_EQ(output(), "prog.p4(1): [--Werror=invalid] error: a with <null>\n" + fragment(2));
}

TEST_F(Reporting, WarningsAndInfosAreDroppedAfterAnError) {
    warning(ErrorType::WARN_SHADOWING, "%1% shadows", &a);
    info(ErrorType::INFO_PROGRESS, "progress");
    EXPECT_EQ(reporter().getWarningCount(), 1u);
    EXPECT_EQ(reporter().getInfoCount(), 1u);
    output();
    // From this error on, the context drops both kinds silently and their counters stay at 1.
    error(ErrorType::ERR_UNEXPECTED, "boom");
    warning(ErrorType::WARN_SHADOWING, "%1% shadows", &b);
    info(ErrorType::INFO_PROGRESS, "progress");
    EXPECT_EQ(output(), "[--Werror=unexpected] error: boom\n");
    EXPECT_EQ(reporter().getWarningCount(), 1u);
    EXPECT_EQ(reporter().getInfoCount(), 1u);
}

TEST_F(Reporting, PromotionAndDemotionByName) {
    reporter().setDiagnosticAction("shadow"_cs, DiagnosticAction::Ignore);
    warning(ErrorType::WARN_SHADOWING, "%1% shadows", &a);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(reporter().getWarningCount(), 0u);
    // The ignored report still counts as seen for this code and position.
    reporter().setDiagnosticAction("shadow"_cs, DiagnosticAction::Warn);
    warning(ErrorType::WARN_SHADOWING, "%1% shadows", &a);
    EXPECT_EQ(output(), "");

    reporter().setDiagnosticAction("shadow"_cs, DiagnosticAction::Error);
    // Uses `b`, because the position of `a` is already taken for this code. Promotion changes the
    // label to --Werror, and the report counts as an error.
    warning(ErrorType::WARN_SHADOWING, "%1% shadows", &b);
    EXPECT_EQ(output(), "prog.p4(2): [--Werror=shadow] error: b shadows\n" + fragment(3));
    EXPECT_EQ(reporter().getErrorCount(), 1u);

    // Error codes stay errors, whichever function reports them.
    warning(ErrorType::ERR_INVALID, "w");
    info(ErrorType::ERR_INVALID, "i");
    // Both get through although an error has been counted, because dropping goes by the final
    // action and not by the function called.
    EXPECT_EQ(output(), "[--Werror=invalid] error: w\n[--Werror=invalid] error: i\n");
}

TEST_F(Reporting, BranchHintsNeedToBeAskedFor) {
    // Dropped by default until the name `branch` is given an action. The hint has no position, so
    // this dropped call does not block the second one.
    warning(ErrorType::WARN_BRANCH_HINT, "hint");
    EXPECT_EQ(output(), "");
    reporter().setDiagnosticAction("branch"_cs, DiagnosticAction::Warn);
    warning(ErrorType::WARN_BRANCH_HINT, "hint");
    EXPECT_EQ(output(), "[--Wwarn=branch] warning: hint\n");
}

TEST(ErrorReporter, FinalAction) {
    using A = DiagnosticAction;
    struct Case {
        int code;
        const char *name;
        std::optional<A> byName;
        A defaultWarning;
        A requested;  // what the reporting function passes in
        A expected;
    };
    // Error codes come out as Error whatever is set or requested. For warnings an action set by
    // name beats the default: `unused` set to Info stays Info under a default of Error. Without a
    // name setting, a requested Warn turns into the default, here Error or Ignore.
    const Case cases[] = {
        {ErrorType::ERR_INVALID, "invalid", A::Ignore, A::Warn, A::Warn, A::Error},
        {ErrorType::ERR_INVALID, "invalid", std::nullopt, A::Ignore, A::Info, A::Error},
        {ErrorType::WARN_UNUSED, "unused", std::nullopt, A::Error, A::Warn, A::Error},
        {ErrorType::WARN_UNUSED, "unused", std::nullopt, A::Ignore, A::Warn, A::Ignore},
        {ErrorType::WARN_UNUSED, "unused", A::Info, A::Error, A::Warn, A::Info},
        // An info follows the warning default only once the info default
        // has made it a warning.
        {ErrorType::INFO_REMOVED, "removed", std::nullopt, A::Error, A::Info, A::Info},
        {ErrorType::INFO_REMOVED, "removed", std::nullopt, A::Error, A::Warn, A::Error},
        {ErrorType::INFO_REMOVED, "removed", A::Ignore, A::Warn, A::Info, A::Ignore},
        {-5, "--unknown--", std::nullopt, A::Warn, A::Warn, A::Warn},
    };
    for (const auto &c : cases) {
        ErrorReporter reporter;
        if (c.byName) reporter.setDiagnosticAction(cstring(c.name), *c.byName);
        reporter.setDefaultWarningDiagnosticAction(c.defaultWarning);
        EXPECT_EQ(reporter.getDiagnosticAction(c.code, cstring(c.name), c.requested), c.expected)
            << c.code << " " << c.name;
    }
}

TEST_F(Reporting, ErrorLimit) {
    // The limit is compared after the report is written: with a maximum of 0 the first error makes
    // the count 1, so it is printed and then the exception is thrown.
    reporter().setMaxErrorCount(0);
    try {
        error(ErrorType::ERR_INVALID, "first");
        ADD_FAILURE() << "no stop";
    } catch (const Util::CompilationError &stop) {
        EXPECT_STREQ(stop.what(), "Number of errors exceeded set maximum of 0\n");
    }
    EXPECT_EQ(output(), "[--Werror=invalid] error: first\n");

    BaseCompileContext fresh;
    AutoCompileContext freshGuard(&fresh);
    unsigned printed = 0;
    try {
        // `printed` grows only when error() returns. The calls with 0 to 19 bring the count to 20,
        // which is still allowed; the call with 20 makes it 21 and throws before the increment.
        // Without a limit the loop would end at 30.
        for (; printed < 30; ++printed) error(ErrorType::ERR_INVALID, "error %1%", printed);
    } catch (const Util::CompilationError &stop) {
        EXPECT_STREQ(stop.what(), "Number of errors exceeded set maximum of 20\n");
    }
    EXPECT_EQ(printed, 20u);  // the 21st threw after it was written
    std::string text = output();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 21);
    EXPECT_NE(text.find("error 20\n"), std::string::npos);
}

TEST_F(Reporting, ParserErrors) {
    // Parser errors add to the error count but do not throw at the limit, so two of them pass a
    // maximum of 0. They are not checked for repeats either: both stand at the same position.
    reporter().setMaxErrorCount(0);
    reporter().reportParserError(at(3), "syntax error, unexpected b");
    reporter().reportParserError(at(3), 42);
    EXPECT_EQ(output(), "prog.p4(2):syntax error, unexpected b\n" + fragment(3) + "prog.p4(2):42\n" +
                            fragment(3));
    EXPECT_EQ(reporter().getErrorCount(), 2u);
    warning(ErrorType::WARN_UNUSED, "dropped");
    EXPECT_EQ(output(), "");

    // At the parser's position, one column back onto the offending text.
    auto *sources = new Util::InputSources;
    // The six characters end at column 6, and one step back puts the caret at column 5, under the
    // second `@`. No line is mapped to a file, so the name before `(1)` is empty.
    sources->appendText("x = @@");
    reporter().reportParserError(sources, "Error parsing line number %s (%d)", "@@"_cs, 7);
    EXPECT_EQ(output(), "(1):Error parsing line number @@ (7)\nx = @@\n     ^\n");
    // With empty input the column is already 0 and stays there instead of wrapping below it.
    auto *empty = new Util::InputSources;
    reporter().reportParserError(empty, "at start");
    EXPECT_EQ(output(), "(1):at start\n\n^\n");
    EXPECT_EQ(reporter().getErrorCount(), 4u);
}

TEST_F(Reporting, FormatMismatchReachesTheCaller) {
    EXPECT_THROW(error(ErrorType::ERR_INVALID, "%1% %2%", 1), boost::io::too_few_args);
    EXPECT_THROW(error(ErrorType::ERR_INVALID, "%1%", 1, 2), boost::io::too_many_args);
}

}  // namespace
}  // namespace P4
