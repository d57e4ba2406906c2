// Passes that find nothing to do hand back the very program they were given,
// so that the type map computed for it stays valid and the next type check
// does not type the whole program again.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "frontends/p4/createBuiltins.h"
#include "frontends/p4/dontcareArgs.h"
#include "frontends/p4/moveDeclarations.h"
#include "frontends/p4/parseAnnotations.h"
#include "frontends/p4/removeParameters.h"
#include "frontends/p4/specializeGenericTypes.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/frontend/p4_text.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

// Nothing to rewrite for any of the passes below: no `_` argument, no
// generic struct, actions without directional parameters, no declaration
// in a block (the top-level action of core.p4 included).
const char* plainProgram = R"(#include <core.p4>
header h_t { bit<8> f; }
struct s_t { h_t h; }
extern void sink(in bit<8> v);
control C(inout s_t s) {
    action set(bit<8> v) { s.h.f = v; }
    action drop() { sink(s.h.f); }
    table t {
        key = { s.h.f : exact; }
        actions = { set; drop; }
        default_action = drop();
    }
    apply { t.apply(); }
}
)";

// Something to rewrite for each pass: a `_` argument, a generic struct, an
// action parameter bound by a direct call and a declaration in the body.
const char* busyProgram = R"(#include <core.p4>
header h_t { bit<8> f; }
struct g_t<T> { T v; }
struct s_t { h_t h; g_t<bit<8>> g; }
extern void sink(in bit<8> v);
extern void pair(out bit<8> a, in bit<8> b);
control C(inout s_t s) {
    action set(inout bit<8> p, bit<8> v) { p = v; }
    apply {
        bit<8> tmp = s.h.f;
        pair(_, tmp);
        set(s.g.v, 2);
    }
}
)";

const IR::P4Program* typedProgram(const char* text, TypeMap* typeMap) {
    auto run = preprocessProgram(text);
    std::istringstream in(run.out);
    const auto* program = P4ParserDriver::parse(in, "test.p4");
    if (program == nullptr) return nullptr;
    ParseAnnotations bodies;
    program = program->apply(bodies);
    CreateBuiltins builtins;
    program = program->apply(builtins);
    TypeInference infer(typeMap, false, false);
    return program->apply(infer);
}

TEST(TypeMapKept, PassesWithNothingToDoKeepTheProgramAndItsTypes) {
    struct Case {
        const char* name;
        std::function<Visitor*(TypeMap*)> make;
    } cases[] = {
        {"MoveDeclarations", [](TypeMap*) { return new MoveDeclarations(); }},
        {"RemoveDontcareArgs", [](TypeMap* m) { return new RemoveDontcareArgs(m); }},
        {"RemoveActionParameters", [](TypeMap* m) { return new RemoveActionParameters(m); }},
        {"SpecializeGenericTypes", [](TypeMap* m) { return new SpecializeGenericTypes(m); }},
    };
    for (const auto& c : cases) {
        for (bool busy : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (busy ? " with work" : " without work"));
            Diagnostics diag;
            TypeMap typeMap;
            const auto* program = typedProgram(busy ? busyProgram : plainProgram, &typeMap);
            ASSERT_NE(program, nullptr) << diag.text();
            ASSERT_EQ(diag.errors(), 0u) << diag.text();
            // The passes' own type checks start from a map of this program.
            PassManager check({new TypeChecking(nullptr, &typeMap)});
            program = program->apply(check)->checkedTo<IR::P4Program>();
            ASSERT_TRUE(typeMap.checkMap(program));
            size_t typed = typeMap.size();

            PassManager pass({c.make(&typeMap)});
            const auto* result = program->apply(pass);
            ASSERT_EQ(diag.errors(), 0u) << diag.text();
            if (busy) {
                // The passes still do their work.
                EXPECT_NE(result, program);
            } else {
                EXPECT_EQ(result, program);
                EXPECT_TRUE(typeMap.checkMap(program));
                EXPECT_GE(typeMap.size(), typed);
            }
        }
    }
}

}  // namespace
}  // namespace P4::Test
