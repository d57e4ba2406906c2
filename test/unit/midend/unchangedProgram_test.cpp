// Mid-end passes that find nothing to do hand back the very program they
// were given, so that the type map computed for it stays valid.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frontends/p4/typeChecking/typeChecker.h"
#include "midend/eliminateInvalidHeaders.h"
#include "midend/eliminateSerEnums.h"
#include "midend/orderArguments.h"
#include "test/unit/midend/midend_program.h"

namespace P4::Test {
namespace {

std::string program(const char* statements, const char* declarations = "") {
    return std::string(declarations) + std::string(R"(
header h_t { bit<8> f; }
extern void two(in bit<8> a, in bit<8> b);
control C(inout h_t h) {
    action set(bit<8> v) { h.f = v; }
    table t { key = { h.f : exact; } actions = { set; } }
    apply { t.apply(); )") +
           statements + R"( }
}
control CT(inout h_t h);
package Top(CT c);
Top(C()) main;
)";
}

TEST(UnchangedProgram, PassesWithNothingToDoKeepTheProgramAndItsTypes) {
    struct Case {
        const char* name;
        std::function<Visitor*(TypeMap*)> make;
        const char* idle;  // nothing for the pass to do
        const char* busy;  // something for the pass to do
        const char* busyDeclarations = "";  // what the busy statements use
    } cases[] = {
        {"OrderArguments", [](TypeMap* m) { return new OrderArguments(m); },
         "two(h.f, 8w1);", "two(b = h.f, a = 8w1);"},
        {"EliminateInvalidHeaders", [](TypeMap* m) { return new EliminateInvalidHeaders(m); },
         "two(h.f, 8w1);", "h = (h_t){#};"},
        // Without a serializable enum nothing below the program is walked.
        {"EliminateSerEnums", [](TypeMap* m) { return new EliminateSerEnums(m); },
         "two(h.f, 8w1);", "E e = E.A; h.f = (bit<8>)e;", "enum bit<8> E { A = 1 }"},
    };
    for (const auto& c : cases) {
        for (bool busy : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (busy ? " with work" : " without work"));
            MidendProgram p(busy ? program(c.busy, c.busyDeclarations) : program(c.idle));
            ASSERT_NE(p.program, nullptr) << p.diag.text();
            PassManager check({new TypeChecking(nullptr, &p.typeMap)});
            const auto* before = p.apply(check);
            ASSERT_TRUE(p.typeMap.checkMap(before));
            PassManager pass({c.make(&p.typeMap)});
            const auto* after = p.apply(pass);
            ASSERT_EQ(p.diag.errors(), 0u) << p.diag.text();
            if (busy) {
                EXPECT_NE(after, before) << p.print();
            } else {
                EXPECT_EQ(after, before) << p.print();
                EXPECT_TRUE(p.typeMap.checkMap(after));
            }
        }
    }
}

}  // namespace
}  // namespace P4::Test
