// The P4_16 types and structures made for the header types and instances
// of a P4_14 program.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4/toP4/toP4.h"
#include "frontends/parsers/p4-14/parserDriver.h"
#include "lib/compile_context.h"
#include "lib/error.h"
#include "test/unit/frontend/squeezed.h"

namespace P4::Test {
namespace {

struct Converted {
    BaseCompileContext context;
    AutoCompileContext guard{&context};
    P4V1::Converter converter;
    std::string text;
    unsigned errors() { return context.errorReporter().getErrorCount(); }
    unsigned warnings() { return context.errorReporter().getWarningCount(); }

    explicit Converted(const std::string &source) {
        std::istringstream in(source);
        const auto *program = V1::V1ParserDriver::parse(in, "t.p4", 1);
        EXPECT_NE(program, nullptr);
        if (program == nullptr) return;
        program->apply(converter);
        if (errors() != 0) return;
        // What loading the model records, without its declarations.
        auto *structure = converter.structure;
        for (auto *names : {&structure->metadataTypesExcluded, &structure->metadataTypesInHeaders,
                            &structure->headerTypesExcluded, &structure->headerTypesInHeaders,
                            &structure->parameterTypes})
            names->insert("standard_metadata_t"_cs);
        converter.structure->createTypes();
        converter.structure->createStructures();
        converter.structure->createDeparser();
        for (const auto *declaration : *converter.structure->declarations)
            text += toP4(declaration->to<IR::INode>()) + "\n";
    }
};

TEST(P4_14HeaderTypes, TypesInInstanceOrderAndStructuresInNameOrder) {
    Converted c(R"(
header_type t1 { fields { a : 8; } }
header_type t2 { fields { b : 16; } }
header_type h_t { fields { x : 8; y : 8; } }
metadata t1 m2;
metadata t2 m1;
metadata t2 m3;
header h_t eth;
header h_t stk[4];
parser start { return ingress; }
control ingress { }
)");
    ASSERT_EQ(c.errors(), 0u);
    std::string text = squeezed(c.text);
    // m1's type first; t2 only once.
    auto t2 = text.find("struct t2");
    auto t1 = text.find("struct t1");
    ASSERT_NE(t2, std::string::npos);
    ASSERT_NE(t1, std::string::npos);
    EXPECT_LT(t2, t1);
    EXPECT_EQ(text.find("struct t2", t2 + 1), std::string::npos);
    EXPECT_NE(text.find("header h_t { bit<8> x; bit<8> y; }"), std::string::npos) << text;
    EXPECT_NE(text.find("struct metadata { @name(\".m1\") t2 m1; @name(\".m2\") t1 m2; "
                        "@name(\".m3\") t2 m3; }"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("struct headers { @name(\".eth\") h_t eth; @name(\".stk\") h_t[4] stk; }"),
              std::string::npos)
        << text;
}

TEST(P4_14HeaderTypes, VarbitInMetadataIsAnError) {
    Converted c(R"(
header_type v_t { fields { a : 8; b : *; } length : a; max_length : 8; }
metadata v_t m;
parser start { return ingress; }
control ingress { }
)");
    EXPECT_EQ(c.errors(), 1u);
}

TEST(P4_14HeaderTypes, VarbitHeaderFieldTakesItsMaximum) {
    Converted c(R"(
header_type v_t { fields { a : 8; b : 8; c : *; } length : b * 4; max_length : 40; }
header v_t v;
parser start { return ingress; }
control ingress { }
)");
    ASSERT_EQ(c.errors(), 0u);
    std::string text = squeezed(c.text);
    EXPECT_NE(text.find("varbit<304> c;"), std::string::npos) << text;
    EXPECT_EQ(text.find("max_length"), std::string::npos) << text;
}

TEST(P4_14HeaderTypes, SameNamedHeaderAndMetadataWarn) {
    Converted c(R"(
header_type t { fields { a : 8; } }
metadata t x;
header t x;
parser start { return ingress; }
control ingress { }
)");
    EXPECT_EQ(c.errors(), 0u);
    EXPECT_EQ(c.warnings(), 1u);
    EXPECT_NE(squeezed(c.text).find("struct metadata { @name(\".x\") t x; }"), std::string::npos);
}

TEST(P4_14ExpressionConverter, InstancesAreReachedThroughTheControlParameters) {
    Converted c(R"(
header_type h_t { fields { t : 8; } }
header_type m_t { fields { f : 8; } }
header h_t ethernet;
header h_t stk[3];
metadata m_t meta1;
parser start { return ingress; }
control ingress { }
)");
    ASSERT_EQ(c.errors(), 0u);
    auto *structure = c.converter.structure;
    structure->controlType(IR::ID("ingress"));
    const auto *ethernet = new IR::ConcreteHeaderRef(structure->headers.get("ethernet"_cs));
    const auto *stack = new IR::ConcreteHeaderRef(structure->stacks.get("stk"_cs));
    const auto *meta = new IR::ConcreteHeaderRef(structure->metadata.get("meta1"_cs));
    auto element = [&](const IR::Expression *index) {
        return new IR::HeaderStackItemRef(stack, index);
    };
    auto next = new IR::PathExpression(IR::ID("next"));
    struct Case {
        const IR::Expression *expression;
        bool nextAsLast;
        const char *text;
    };
    const Case cases[] = {
        {ethernet, false, "hdr.ethernet"},
        {meta, false, "meta.meta1"},
        {element(next), false, "hdr.stk.next"},
        {element(next), true, "hdr.stk.last"},
        {element(new IR::PathExpression(IR::ID("last"))), false, "hdr.stk.last"},
        {element(new IR::Constant(2)), false, "hdr.stk[2]"},
        {new IR::Primitive("valid"_cs, ethernet), false, "hdr.ethernet.isValid()"},
        {new IR::Primitive("current"_cs, new IR::Constant(4), new IR::Constant(4)), false,
         "(packet.lookahead<bit<8>>())[3:0]"},
    };
    structure->parserPacketIn =
        new IR::Parameter(IR::ID("packet"), IR::Direction::None,
                          new IR::Type_Name(new IR::Path(IR::ID("packet_in"))));
    for (const auto &k : cases) {
        P4V1::ExpressionConverter converter(structure);
        converter.treatNextAsLast = k.nextAsLast;
        const auto *result = converter.convert(k.expression);
        ASSERT_NE(result, nullptr) << k.text;
        EXPECT_EQ(toP4(result), k.text);
    }
    // An index that is a field is no element; latest before any extract and
    // a lookahead of no bits are errors too.
    P4V1::ExpressionConverter converter(structure);
    converter.convert(element(new IR::Member(ethernet, IR::ID("t"))));
    converter.convert(new IR::PathExpression(IR::ID("latest")));
    converter.convert(new IR::Primitive("current"_cs, new IR::Constant(0), new IR::Constant(0)));
    EXPECT_EQ(c.errors(), 3u);
}

std::string deparserOf(const std::string &text) {
    auto at = text.find("control DeparserImpl");
    return at == std::string::npos ? text : text.substr(at);
}

TEST(P4_14Deparser, EmitsInTheOrderOfTheParser) {
    struct Case {
        const char *parser;
        const char *emits;
        unsigned warnings;
    };
    const Case cases[] = {
        // Of two alternatives the one added later comes first.
        {R"(parser start { extract(ethernet); return select(ethernet.t) {
               1 : parse_ipv4; 2 : parse_ipv6; default : ingress; } }
            parser parse_ipv4 { extract(ipv4); return ingress; }
            parser parse_ipv6 { extract(ipv6); return ingress; })",
         "packet.emit(hdr.ethernet); packet.emit(hdr.ipv6); packet.emit(hdr.ipv4);", 0},
        // A stack filled in a loop is emitted whole, once.
        {R"(parser start { extract(stk[next]); return select(stk[last].t) {
               1 : start; default : ingress; } })",
         "packet.emit(hdr.stk);", 0},
        // States that go to each other give no unique order.
        {R"(parser start { extract(ethernet); return parse_ipv4; }
            parser parse_ipv4 { extract(ipv4); return select(ipv4.t) {
               1 : start; default : ingress; } })",
         "packet.emit(hdr.ethernet); packet.emit(hdr.ipv4);", 1},
        // Nothing extracted: nothing emitted.
        {"parser start { return ingress; }", "apply { }", 0},
    };
    for (const auto &c : cases) {
        Converted converted(std::string(R"(
header_type h_t { fields { t : 8; } }
header h_t ethernet;
header h_t ipv4;
header h_t ipv6;
header h_t stk[3];
control ingress { }
)") + c.parser);
        EXPECT_EQ(converted.errors(), 0u);
        std::string deparser = deparserOf(squeezed(converted.text));
        EXPECT_NE(deparser.find("control DeparserImpl(packet_out packet, in headers hdr)"),
                  std::string::npos)
            << deparser;
        EXPECT_NE(deparser.find(c.emits), std::string::npos) << deparser;
        EXPECT_EQ(converted.warnings(), c.warnings) << c.parser;
    }
}

}  // namespace
}  // namespace P4::Test
