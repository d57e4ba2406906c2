// The files a preprocessor's dependency rule names, its escapes undone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/common/dependencyRule.h"

namespace P4 {
namespace {

struct RuleCase {
    const char *rule;
    std::vector<std::string> files;
};

TEST(DependencyRule, FilesAfterTheTargets) {
    const std::vector<RuleCase> cases = {
        {"main.o: main.p4 defs.p4\n", {"main.p4", "defs.p4"}},
        // Several targets, and a target with no name ("-MT" of a colon).
        {"t.o q.o: a.p4\n", {"a.p4"}},
        {": a.p4\n", {"a.p4"}},
        // Long lines are continued.
        {"main.o: main.p4 \\\n /inc/core.p4 \\\n /inc/pna.p4\n",
         {"main.p4", "/inc/core.p4", "/inc/pna.p4"}},
        // "-MP" adds a phony target for each file after the input.
        {"main.o: main.p4 defs.p4\ndefs.p4:\n", {"main.p4", "defs.p4", "defs.p4"}},
        // A blank, '#' and '$' in a name, and backslashes before a blank.
        {"m.o: a\\ b.p4 c\\#d.p4 e$$f.p4\n", {"a b.p4", "c#d.p4", "e$f.p4"}},
        {"m.o: x\\\\\\ y.p4 z\\w.p4\n", {"x\\ y.p4", "z\\w.p4"}},
        // A colon inside a name is part of it.
        {"m.o: dir:x/a.p4\n", {"dir:x/a.p4"}},
        {"", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(dependencyRuleFiles(c.rule), c.files) << c.rule;
}

}  // namespace
}  // namespace P4
