// The name listings that log level 3 of a metric's source file prints on
// standard output.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "frontends/p4/metrics/externalObjectsMetric.h"
#include "frontends/p4/metrics/unusedCodeMetric.h"
#include "lib/log.h"
#include "test/unit/metrics/metrics_helpers.h"

namespace P4::Test {
namespace {

/// Standard output, with the given file at log level 3, while `run` runs.
template <class F>
std::string listing(const char *file, F run) {
    // Both the logging switch and the stream buffer of std::cout are shared by the whole process,
    // so each is put back for the tests that follow.
    bool saved = Log::Detail::enableLoggingGlobally;
    Log::Detail::enableLoggingGlobally = true;
    Log::addDebugSpec((std::string(file) + ":3").c_str());
    std::ostringstream captured;
    auto *old = std::cout.rdbuf(captured.rdbuf());
    run();
    // The old buffer has to return before captured goes out of scope, or std::cout would keep
    // writing to a destroyed buffer.
    std::cout.rdbuf(old);
    Log::addDebugSpec((std::string(file) + ":0").c_str());
    Log::Detail::enableLoggingGlobally = saved;
    return captured.str();
}

// The names are listed in sorted order: f2 and Zeta are declared first but printed after f1 and
// Alpha. Constructors count as methods, which gives Zeta 3.
TEST(MetricListings, ExternObjects) {
    Diagnostics diag;
    const auto *program = parseText(R"(extern void f2();
extern void f1();
extern Zeta { Zeta(); void b(); void a(); }
extern Alpha { Alpha(); }
)");
    ASSERT_NE(program, nullptr);
    Metrics metrics;
    std::string out = listing("externalObjectsMetric", [&] {
        ExternalObjectsMetricPass pass(metrics.externMetrics);
        program->apply(pass);
    });
    EXPECT_EQ(out,
              "Extern Functions (2):\n - f1\n - f2\n\nExtern Types and Methods per Type:\n"
              "  Alpha (1):\n   - Alpha\n  Zeta (3):\n   - Zeta\n   - a\n   - b\n");
}

TEST(MetricListings, UnusedCodeNames) {
    Diagnostics diag;
    Metrics metrics;
    const auto *before = parseText("control C() { action a() { bit<8> x = 1; } apply { } }\n");
    const auto *after = parseText("control C() { apply { } }\n");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    // The first run stays outside the capture and only stores the original names in metrics. The
    // second run prints both lists, so it has to use the same metrics object.
    UnusedCodeMetricPass first(metrics, true);
    before->apply(first);
    std::string out = listing("unusedCodeMetric", [&] {
        UnusedCodeMetricPass second(metrics, false);
        after->apply(second);
    });
    EXPECT_EQ(out,
              "Original actions: \n - C.a\nTransformed actions: \n"
              "Original variables: \n - C.x\nTransformed variables: \n");
    EXPECT_EQ(metrics.unusedCodeInstances.actions, 1u);
    EXPECT_EQ(metrics.unusedCodeInstances.variables, 1u);
}

}  // namespace
}  // namespace P4::Test
