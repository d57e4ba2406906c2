// Action parameter removal on typed programs whose tables list their
// properties in any order.

#include "frontends/p4/removeParameters.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frontends/p4/createBuiltins.h"
#include "frontends/p4/parseAnnotations.h"
#include "frontends/p4/toP4/toP4.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/frontend/p4_text.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

/// Puts a table's default action and entries before its action list, as a
/// program built by other means than the parser may have them.
class DefaultActionFirst : public Transform {
    TypeMap* typeMap;

 public:
    explicit DefaultActionFirst(TypeMap* typeMap) : typeMap(typeMap) {}
    // The rebuilt table keeps the type of the one it replaces.
    const IR::Node* postorder(IR::P4Table* table) override {
        typeMap->setType(table, typeMap->getType(getOriginal(), true));
        return table;
    }
    const IR::Node* postorder(IR::TableProperties* properties) override {
        IR::IndexedVector<IR::Property> reordered;
        for (const auto* p : properties->properties)
            if (p->name.name != IR::TableProperties::actionsPropertyName) reordered.push_back(p);
        for (const auto* p : properties->properties)
            if (p->name.name == IR::TableProperties::actionsPropertyName) reordered.push_back(p);
        properties->properties = reordered;
        return properties;
    }
};

std::string print(const IR::Node* node) {
    std::stringstream out;
    ToP4 printer(&out, false);
    node->apply(printer);
    return out.str();
}

TEST(RemoveActionParameters, DefaultActionBeforeItsActionList) {
    const char* text = R"(#include <core.p4>
control C(inout bit<8> x, inout bit<8> y) {
    action a(inout bit<8> p, bit<8> d) { p = d; }
    table t {
        key = { x : exact; }
        actions = { a(y); }
        default_action = a(y, 3);
    }
    apply { t.apply(); }
})";
    for (bool reorder : {false, true}) {
        Diagnostics diag;
        auto run = preprocessProgram(text);
        std::istringstream in(run.out);
        const auto* program = P4ParserDriver::parse(in, "test.p4");
        ASSERT_NE(program, nullptr) << diag.text();
        ParseAnnotations bodies;
        program = program->apply(bodies);
        CreateBuiltins builtins;
        program = program->apply(builtins);
        TypeMap typeMap;
        TypeInference infer(&typeMap, false, false);
        program = program->apply(infer);
        ASSERT_EQ(diag.errors(), 0u) << diag.text();
        if (reorder) {
            DefaultActionFirst first(&typeMap);
            program = program->apply(first);
        }
        // The passes of the list after its typing, over the typed nodes.
        ActionBindings bindings;
        FindActionParameters find(&typeMap, &bindings);
        program = program->apply(find);
        DoRemoveActionParameters rewrite(&bindings, &typeMap);
        program = program->apply(rewrite);
        EXPECT_EQ(diag.errors(), 0u) << diag.text();
        std::string result = print(program);
        // The bound argument is dropped from the list and from the default.
        EXPECT_NE(result.find("bit<8> p;"), std::string::npos) << result;
        EXPECT_NE(result.find("action a(bit<8> d)"), std::string::npos) << result;
        EXPECT_NE(result.find("p = y;"), std::string::npos) << result;
        EXPECT_NE(result.find("y = p;"), std::string::npos) << result;
        EXPECT_NE(result.find("default_action = a((bit<8>)8w3);"), std::string::npos) << result;
        EXPECT_NE(result.find("a();"), std::string::npos) << result;
    }
}

}  // namespace
}  // namespace P4::Test
