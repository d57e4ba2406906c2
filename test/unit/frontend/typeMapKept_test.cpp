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

/// Every expression whose type the map records carries that type.
bool typesApplied(const IR::Node* root, const TypeMap& typeMap) {
    bool all = true;
    forAllMatching<IR::Expression>(root, [&](const IR::Expression* e) {
        const IR::Type* type = typeMap.getType(e, false);
        if (type != nullptr && e->type != type) all = false;
    });
    return all;
}

/// Gives the first assignment's source in control C a stale type field (a
/// typed copy whose field says nothing), and nothing else.
class StaleSource : public Transform {
    TypeMap* typeMap;
    bool done = false;

 public:
    explicit StaleSource(TypeMap* typeMap) : typeMap(typeMap) {}
    const IR::Node* preorder(IR::AssignmentStatement* statement) override {
        if (done || findContext<IR::P4Action>() == nullptr) return statement;
        done = true;
        auto* copy = cloneOf(statement->right);
        copy->type = IR::Type_Unknown::get();
        typeMap->cloneExpressionProperties(copy, statement->right);
        statement->right = copy;
        return statement;
    }
};

TEST(TypeMapKept, ApplyingTypesCopiesOnlyThePathsToStaleTypes) {
    Diagnostics diag;
    TypeMap typeMap;
    const auto* program = typedProgram(plainProgram, &typeMap);
    ASSERT_NE(program, nullptr) << diag.text();
    struct Case {
        const char* name;
        bool stale;
    } cases[] = {{"all fields set", false}, {"one stale field", true}};
    PassManager first({new TypeChecking(nullptr, &typeMap, true)});
    const auto* applied = program->apply(first)->checkedTo<IR::P4Program>();
    ASSERT_EQ(diag.errors(), 0u) << diag.text();
    ASSERT_NE(applied, program);
    ASSERT_TRUE(typesApplied(applied, typeMap));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* input = applied;
        if (c.stale) {
            StaleSource stale(&typeMap);
            input = applied->apply(stale)->checkedTo<IR::P4Program>();
            ASSERT_NE(input, applied);
            ASSERT_FALSE(typesApplied(input, typeMap));
        }
        ApplyTypesToExpressions apply(&typeMap);
        const auto* result = input->apply(apply)->checkedTo<IR::P4Program>();
        EXPECT_TRUE(typesApplied(result, typeMap));
        if (!c.stale) {
            EXPECT_EQ(result, input);
            continue;
        }
        EXPECT_NE(result, input);
        // What held no stale field is the input's own node still.
        ASSERT_EQ(result->objects.size(), input->objects.size());
        for (size_t i = 0; i < input->objects.size(); i++) {
            const auto* before = input->objects.at(i);
            bool control = before->is<IR::P4Control>();
            EXPECT_EQ(result->objects.at(i) == before, !control) << before;
            if (!control) continue;
            const auto* after = result->objects.at(i)->checkedTo<IR::P4Control>();
            const auto* table = before->checkedTo<IR::P4Control>()->getDeclByName("t"_cs);
            EXPECT_EQ(after->getDeclByName("t"_cs), table);
            EXPECT_EQ(after->body, before->checkedTo<IR::P4Control>()->body);
        }
    }
}

}  // namespace
}  // namespace P4::Test
