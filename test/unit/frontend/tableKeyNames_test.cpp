// Control-plane names of table keys, spelled without types.

#include "frontends/p4/tableKeyNames.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frontends/parsers/parserDriver.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

// One row pairs a key expression as written in the source with the name the pass should give it.
struct KeyCase {
    const char* key;
    const char* name;  // null: reported, no name
};

// Constants keep the base they were written in, though hex digits come out in lower case: 0xFF00
// becomes 0xff00, while 255 stays decimal.
const KeyCase keyCases[] = {
    {"s.h.f", "s.h.f"},
    {"s.h.f[31:24]", "s.h.f[31:24]"},
    {"s.h.f & 0xFF00", "s.h.f & 0xff00"},
    {"s.h.f & 255", "s.h.f & 255"},
    {"s.st[1].a", "s.st[1].a"},
    {"s.h.f & 0b101", "s.h.f & 0b101"},
    {"s.m + 1", nullptr},
    {"f(s.m)", nullptr},
    // Without types no member is a validity test.
    {"s.h.isValid()", nullptr},
};

class KeyNames : public ::testing::TestWithParam<KeyCase> {};

class FindKey : public Inspector {
 public:
    const IR::KeyElement* found = nullptr;
    // Each key element overwrites the one before, so the last one visited is kept. The programs
    // here have a single key.
    void postorder(const IR::KeyElement* k) override { found = k; }
};

// Has to be called on the program the pass returned, as the annotation is looked for on that
// tree's key. Gives null when there is no key element.
const IR::KeyElement* keyOf(const IR::P4Program* program) {
    FindKey find;
    program->apply(find);
    return find.found;
}

// The annotation text lands after the match kind and before the semicolon; left empty, the key has
// no annotation of its own.
const IR::P4Program* programWithKey(const std::string& key, const std::string& annotation = "") {
    std::string text = R"(header H { bit<8> a; bit<32> f; }
struct S { H h; H[2] st; bit<8> m; }
extern bit<8> f(in bit<8> v);
control c(inout S s) {
    action x() {}
    table t { key = { )" + key + " : exact " + annotation + R"(; } actions = { x; } }
    apply {}
})";
    std::istringstream in(text);
    return P4ParserDriver::parse(in, "test.p4");
}

TEST_P(KeyNames, SpelledOrReported) {
    Diagnostics diag;
    const KeyCase& c = GetParam();
    const auto* program = programWithKey(c.key);
    ASSERT_NE(program, nullptr) << diag.text();
    DoTableKeyNames pass(nullptr);
    program = program->apply(pass);
    const IR::KeyElement* key = keyOf(program);
    ASSERT_NE(key, nullptr);
    // A rejected key gets exactly one error and stays without an annotation. The return is needed
    // because the checks below read the first annotation.
    if (c.name == nullptr) {
        EXPECT_TRUE(key->annotations.empty());
        EXPECT_EQ(diag.errors(), 1u) << diag.text();
        EXPECT_TRUE(diag.says("Complex key expression requires a @name annotation"))
            << diag.text();
        return;
    }
    EXPECT_EQ(diag.errors(), 0u) << diag.text();
    ASSERT_EQ(key->annotations.size(), 1u);
    const IR::Annotation* a = key->annotations.at(0);
    EXPECT_EQ(a->name.name, IR::Annotation::nameAnnotation);
    EXPECT_EQ(a->getSingleString(), cstring(c.name));
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyNames, ::testing::ValuesIn(keyCases));

// The expression s.m + 1 is rejected in the table above when it has no annotation. With @name
// present there is no error, and no second annotation is added.
TEST(KeyNamesNamed, AnnotatedKeyIsLeftAlone) {
    Diagnostics diag;
    const auto* program = programWithKey("s.m + 1", "@name(\"sum\")");
    ASSERT_NE(program, nullptr) << diag.text();
    DoTableKeyNames pass(nullptr);
    program = program->apply(pass);
    const IR::KeyElement* key = keyOf(program);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(diag.errors(), 0u) << diag.text();
    EXPECT_EQ(key->annotations.size(), 1u);
}

}  // namespace
}  // namespace P4::Test
