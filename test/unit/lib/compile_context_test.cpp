/*
 * Checks the stack of compile contexts: what happens when it is empty, given a null pointer, or
 * topped by the wrong type, and how scoped guards push and pop. Tests share one static stack, so
 * the fixture demands that it is empty beforehand and clears it afterwards. Failures surface as
 * CompilerBug exceptions, whose text failureOf captures and mentions searches. The last test
 * checks that a context built from another gets a reporter with default state.
 */
#include "lib/compile_context.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <typeinfo>

#include "lib/exceptions.h"

namespace P4 {
namespace {

// Derives from the interface but not from BaseCompileContext, so it triggers the type mismatch
// when on top.
class PlainContext : public ICompileContext {};

// Takes a plain function pointer, so only lambdas without captures can be passed. If nothing is
// thrown, the returned placeholder contains none of the expected phrases and the caller's check
// fails.
std::string failureOf(void (*action)()) {
    try {
        action();
    } catch (const Util::CompilerBug &bug) {
        return bug.what();
    }
    return "no exception";
}

bool mentions(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

class CompileContextTest : public ::testing::Test {
 protected:
    void SetUp() override { ASSERT_TRUE(CompileContextStack::getStack().empty()); }
    // Clearing here keeps a context left behind by one test from failing the next one in SetUp.
    void TearDown() override { CompileContextStack::getStack().clear(); }
};

TEST_F(CompileContextTest, EmptyStackIsReported) {
    EXPECT_TRUE(mentions(failureOf([] { BaseCompileContext::get(); }),
                         "CompileContextStack has an empty CompileContext stack"));
    EXPECT_TRUE(mentions(failureOf([] { CompileContextStack::pop(); }),
                         "Popping an empty CompileContextStack"));
    EXPECT_TRUE(mentions(failureOf([] { CompileContextStack::reportContextMismatch("X"); }),
                         "Reporting a CompileContext type mismatch, but the CompileContext "
                         "stack is empty"));
}

TEST_F(CompileContextTest, NullPushIsRefused) {
    EXPECT_TRUE(mentions(failureOf([] { CompileContextStack::push(nullptr); }),
                         "Pushing a null CompileContext"));
    EXPECT_TRUE(CompileContextStack::getStack().empty());
}

TEST_F(CompileContextTest, OnlyTheTopIsConsulted) {
    BaseCompileContext base;
    PlainContext plain;
    // The guards are destroyed in reverse order, so inner is popped before outer. A matching
    // context lies just below the top, but get() must not search down to it.
    AutoCompileContext outer(&base);
    AutoCompileContext inner(&plain);
    std::string text = failureOf([] { BaseCompileContext::get(); });
    // typeid names depend on the compiler, so the expected text is built at run time.
    EXPECT_TRUE(mentions(text, std::string("The top of the CompileContextStack has type ") +
                                   typeid(PlainContext).name() +
                                   " but we attempted to find a context of type " +
                                   typeid(BaseCompileContext).name()))
        << text;
}

TEST_F(CompileContextTest, NestedScopes) {
    BaseCompileContext outer, inner;
    {
        AutoCompileContext outerGuard(&outer);
        EXPECT_EQ(&BaseCompileContext::get(), &outer);
        {
            AutoCompileContext innerGuard(&inner);
            EXPECT_EQ(&BaseCompileContext::get(), &inner);
            // The interface type accepts whatever context is on top.
            EXPECT_EQ(&CompileContextStack::top<ICompileContext>(), &inner);
        }
        EXPECT_EQ(&BaseCompileContext::get(), &outer);
    }
    EXPECT_TRUE(CompileContextStack::getStack().empty());
}

TEST_F(CompileContextTest, DefaultsAndFreshReporters) {
    BaseCompileContext context;
    EXPECT_EQ(context.getDefaultInfoDiagnosticAction(), DiagnosticAction::Info);
    EXPECT_EQ(context.getDefaultWarningDiagnosticAction(), DiagnosticAction::Warn);
    EXPECT_EQ(context.getDefaultErrorDiagnosticAction(), DiagnosticAction::Error);

    ErrorReporter &reporter = context.errorReporter();
    // Gives the first reporter a changed action, a changed limit and one counted error, so that
    // whatever leaked into the copy would be visible.
    reporter.setDiagnosticAction("branch"_cs, DiagnosticAction::Warn);
    reporter.setMaxErrorCount(3);
    std::ostringstream sink;
    // The old buffer must be put back before sink goes out of scope, or std::cerr would write to a
    // destroyed buffer.
    auto *saved = std::cerr.rdbuf(sink.rdbuf());
    reporter.reportParserError(Util::SourceInfo(), "x");
    std::cerr.rdbuf(saved);
    EXPECT_EQ(sink.str(), ":x\n");
    // A context built from another starts a new stage: nothing carries over.
    BaseCompileContext copy(context);
    ErrorReporter &fresh = copy.errorReporter();
    EXPECT_NE(&fresh, &reporter);
    EXPECT_EQ(fresh.getErrorCount(), 0u);
    EXPECT_EQ(fresh.getMaxErrorCount(), 20u);
    // Warn is passed as the fallback, yet Ignore is expected: a fresh reporter has its own setting
    // for this name, and it outranks the fallback. A carried-over setting would give Warn.
    EXPECT_EQ(fresh.getDiagnosticAction(ErrorType::WARN_BRANCH_HINT, "branch"_cs,
                                        DiagnosticAction::Warn),
              DiagnosticAction::Ignore);
}

}  // namespace
}  // namespace P4
