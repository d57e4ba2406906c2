// Static assertions decided on folded conditions.

#include "frontends/p4/staticAssert.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frontends/p4/toP4/toP4.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

/// The types that inference would give the called functions, by hand.
class TypeCalls : public Inspector, public ResolutionContext {
    TypeMap* typeMap;

 public:
    explicit TypeCalls(TypeMap* typeMap) : typeMap(typeMap) {}
    // Types are recorded under the call's method expression, and just for calls through a plain
    // name; a member call is skipped. The two static_assert overloads differ in parameter count,
    // so static_assert(true) gets the one-parameter type and static_assert(false, "boom") the
    // two-parameter one.
    void postorder(const IR::MethodCallExpression* call) override {
        const auto* path = call->method->to<IR::PathExpression>();
        if (path == nullptr) return;
        // The overload whose parameter count matches the arguments.
        const auto* program = findContext<IR::P4Program>();
        if (program == nullptr) return;
        for (const IR::Node* d : program->objects)
            if (const auto* m = d->to<IR::Method>())
                if (m->name.name == path->path->name.name &&
                    m->type->parameters->parameters.size() == call->arguments->size())
                    typeMap->setType(call->method, m->type);
    }
};

// Places body inside the apply block and returns the program printed after the pass, or a text
// starting with <no program> plus the diagnostics when parsing fails.
std::string run(const std::string& body, Diagnostics& diag) {
    std::string text = R"(extern bool static_assert(bool check, string message);
extern bool static_assert(bool check);
const bool C = static_assert(true);
control c(inout bit<8> x) {
    apply {
)" + body + R"(
    }
})";
    std::istringstream in(text);
    const auto* program = P4ParserDriver::parse(in, "test.p4");
    if (program == nullptr) return "<no program> " + diag.text();
    TypeMap typeMap;
    // The typer must walk the tree before the pass does, since the pass reads the method types
    // from this map and the map is filled from the nodes of this very tree.
    TypeCalls typer(&typeMap);
    program->apply(typer);
    DoStaticAssert pass(&typeMap);
    program = program->apply(pass);
    std::ostringstream out;
    ToP4 printer(&out, false);
    program->apply(printer);
    return out.str();
}

TEST(StaticAssert, SatisfiedGoesAway) {
    Diagnostics diag;
    std::string text = run("static_assert(true); x = 1;", diag);
    EXPECT_EQ(diag.errors(), 0u) << diag.text();
    // The search covers the statement together with the line after it, because the name
    // static_assert still occurs in the printed extern declarations.
    EXPECT_EQ(text.find("static_assert(true);\n        x"), std::string::npos) << text;
    // Where a value is needed the call can't be dropped, so it becomes the constant true.
    EXPECT_NE(text.find("const bool C = true;"), std::string::npos) << text;
}

// A branch or body that must be a statement keeps one: an empty block.
TEST(StaticAssert, RequiredStatementStays) {
    Diagnostics diag;
    std::string text = run("if (x == 1) static_assert(true); else static_assert(true);", diag);
    EXPECT_EQ(diag.errors(), 0u) << diag.text();
    EXPECT_NE(text.find("if (x == 1) {\n        }"), std::string::npos) << text;
    // An else branch is optional, so it disappears whole, whereas the then branch above turns into
    // an empty block.
    EXPECT_EQ(text.find("else"), std::string::npos) << text;
}

TEST(StaticAssert, FailedReportsTheMessage) {
    Diagnostics diag;
    // Two failures in one body must give two errors: the first doesn't stop the pass. The overload
    // without a message falls back to a general text.
    run("static_assert(false, \"boom\"); static_assert(false);", diag);
    EXPECT_EQ(diag.errors(), 2u) << diag.text();
    EXPECT_TRUE(diag.says("static_assert(false, \"boom\"): boom")) << diag.text();
    EXPECT_TRUE(diag.says("static_assert failed")) << diag.text();
}

TEST(StaticAssert, UnfoldedConditionIsReported) {
    Diagnostics diag;
    // x is a control parameter, so the comparison has no constant value and is neither satisfied
    // nor failed.
    run("static_assert(x == 1);", diag);
    EXPECT_EQ(diag.errors(), 1u) << diag.text();
    EXPECT_TRUE(diag.says("Could not evaluate static_assert to a constant")) << diag.text();
}

}  // namespace
}  // namespace P4::Test
