// The P4_16 types and structures made for the header types and instances
// of a P4_14 program.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4/toP4/toP4.h"
#include "test/unit/frontend/p4_14_converted.h"
#include "frontends/parsers/p4-14/parserDriver.h"
#include "lib/compile_context.h"
#include "lib/error.h"

namespace P4::Test {
namespace {

// Loads a P4_14 program and runs only the steps that make the types, the two structures and the
// deparser. The text stays empty if loading fails, while errors raised by these steps still leave
// it filled.
struct Converted : ConvertedP4_14 {
    std::string text;

    explicit Converted(const std::string &source) : ConvertedP4_14(source) {
        if (!parsed || errors() != 0) return;
        // What loading the model records, without its declarations.
        auto *structure = converter.structure;
        for (auto *names : {&structure->metadataTypesExcluded, &structure->metadataTypesInHeaders,
                            &structure->headerTypesExcluded, &structure->headerTypesInHeaders,
                            &structure->parameterTypes})
            names->insert("standard_metadata_t"_cs);
        // Each step uses names from the one before: the structures have fields of the created
        // types, and the deparser takes the headers structure as a parameter. P4_16 needs a type
        // declared before its use, so the order also shapes the printed program.
        converter.structure->createTypes();
        converter.structure->createStructures();
        converter.structure->createDeparser();
        for (const auto *declaration : *converter.structure->declarations)
            text += toP4(declaration->to<IR::INode>()) + "\n";
    }
};

TEST(P4_14HeaderTypes, TypesInInstanceOrderAndStructuresInNameOrder) {
    // The metadata instances are declared out of name order, m2 before m1, and t2 has two
    // instances. Order of declaration and order of names thus give different results.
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
    // The search starts one character past the first hit, so it can only find a second
    // declaration, such as one made again for m3.
    EXPECT_EQ(text.find("struct t2", t2 + 1), std::string::npos);
    EXPECT_NE(text.find("header h_t { bit<8> x; bit<8> y; }"), std::string::npos) << text;
    // Fields are sorted by instance name, while the annotation keeps the P4_14 name with a leading
    // dot for the global scope.
    EXPECT_NE(text.find("struct metadata { @name(\".m1\") t2 m1; @name(\".m2\") t1 m2; "
                        "@name(\".m3\") t2 m3; }"),
              std::string::npos)
        << text;
    // A stack becomes a single array field with its declared size, beside the plain headers.
    EXPECT_NE(text.find("struct headers { @name(\".eth\") h_t eth; @name(\".stk\") h_t[4] stk; }"),
              std::string::npos)
        << text;
}

TEST(P4_14HeaderTypes, VarbitInMetadataIsAnError) {
    // The length and maximum are well formed, so the one error comes from using the type for
    // metadata. The next test accepts a similar layout as a header.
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
    // The maximum is given in bytes for the whole header: 40 * 8 = 320 bits, less 16 for a and b,
    // leaves 304.
    EXPECT_NE(text.find("varbit<304> c;"), std::string::npos) << text;
    // The limit survives only as the varbit width and is not carried along as an annotation.
    EXPECT_EQ(text.find("max_length"), std::string::npos) << text;
}

TEST(P4_14HeaderTypes, SameNamedHeaderAndMetadataWarn) {
    // The two instances also share the type t, so one type serves as both a header and a struct.
    Converted c(R"(
header_type t { fields { a : 8; } }
metadata t x;
header t x;
parser start { return ingress; }
control ingress { }
)");
    EXPECT_EQ(c.errors(), 0u);
    EXPECT_EQ(c.warnings(), 1u);
    // The clash is not fatal: the metadata field is still made and keeps the name x.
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
    // The result is dropped; the call is for what it leaves in the structure. The deparser that
    // was made has a headers parameter but none for metadata, so meta has to come from the
    // parameters of a control.
    structure->controlType(IR::ID("ingress"));
    const auto *ethernet = new IR::ConcreteHeaderRef(structure->headers.get("ethernet"_cs));
    const auto *stack = new IR::ConcreteHeaderRef(structure->stacks.get("stk"_cs));
    const auto *meta = new IR::ConcreteHeaderRef(structure->metadata.get("meta1"_cs));
    // Stands for stk[index] in P4_14, where the index may be a number or the words next and last.
    auto element = [&](const IR::Expression *index) {
        return new IR::HeaderStackItemRef(stack, index);
    };
    // P4_14 writes next and last as plain names in the index, so they reach the converter as path
    // expressions.
    auto next = new IR::PathExpression(IR::ID("next"));
    struct Case {
        const IR::Expression *expression;
        bool nextAsLast;
        const char *text;
    };
    // The last case reads 4 bits at offset 4. The lookahead has to cover 4 + 4 = 8 bits, and since
    // the first bit on the wire is the highest, the wanted bits are the low ones, [3:0].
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
    // The lookahead is a method call on the parser's packet parameter. No parser has been created
    // here, so the test supplies the parameter, and its name shows up in the expected text.
    structure->parserPacketIn =
        new IR::Parameter(IR::ID("packet"), IR::Direction::None,
                          new IR::Type_Name(new IR::Path(IR::ID("packet_in"))));
    structure->convertingParser = true;  // current() reads the parser's packet
    for (const auto &k : cases) {
        // A fresh converter per case keeps treatNextAsLast from carrying over into the cases that
        // expect next.
        P4V1::ExpressionConverter converter(structure);
        converter.treatNextAsLast = k.nextAsLast;
        const auto *result = converter.convert(k.expression);
        ASSERT_NE(result, nullptr) << k.text;
        EXPECT_EQ(toP4(result), k.text);
    }
    // An index that is a field is no element; latest before any extract and
    // a lookahead of no bits are errors too.
    P4V1::ExpressionConverter converter(structure);
    // Each of these three calls adds one error to a count that was asserted to be zero above.
    converter.convert(element(new IR::Member(ethernet, IR::ID("t"))));
    converter.convert(new IR::PathExpression(IR::ID("latest")));
    converter.convert(new IR::Primitive("current"_cs, new IR::Constant(0), new IR::Constant(0)));
    EXPECT_EQ(c.errors(), 3u);
}

// Cuts away the types and structures printed before the deparser. If there is no deparser the
// whole text comes back, so a failing check still has something to print.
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
    // The order has to respect only the paths through the parser: ethernet precedes both IP
    // headers, which never follow one another. A state that loops to itself adds no conflict and
    // gives no warning, but a cycle through two states does, and an order is still chosen.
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
        // The same four instances are declared for each case, so what is emitted depends on what
        // the parser extracts and not on what exists. In the last case nothing is extracted and
        // the body is empty.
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

namespace P4::Test {
namespace {

// field_list marks on the fields of preserved lists: a nested list that
// lacks the field leaves the later elements of the outer list to look at.
TEST(P4_14HeaderTypes, FieldsOfPreservedListsAreMarked) {
    // Here fl1 covers h.b through inner, and m.x; fl2 covers h.a; fl3 names the whole instance m
    // and so covers both x and y. Since inner is never passed to resubmit itself, it gets no
    // index.
    Converted c(R"(
header_type h_t { fields { a : 8; b : 8; } }
header_type m_t { fields { x : 8; y : 8; } }
header h_t h;
metadata m_t m;
field_list inner { h.b; }
field_list fl1 { inner; m.x; }
field_list fl2 { h.a; }
field_list fl3 { m; }
parser start { extract(h); return ingress; }
action act() { resubmit(fl1); resubmit(fl2); resubmit(fl3); }
table t { actions { act; } }
control ingress { apply(t); }
)");
    ASSERT_EQ(c.errors(), 0u);
    std::string text = squeezed(c.text);
    // Indices start at 1 because 0 means no list. A field in several lists carries them all in one
    // annotation, as x does for fl1 and fl3.
    for (const char *expected : {
             "enum bit<8> FieldLists { none = 0, fl1 = 1, fl2 = 2, fl3 = 3 }",
             "@field_list(FieldLists.fl1, FieldLists.fl3) bit<8> x;",
             "@field_list(FieldLists.fl3) bit<8> y;",
             "@field_list(FieldLists.fl2) bit<8> a;",
             "@field_list(FieldLists.fl1) bit<8> b;",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST(P4_14HeaderTypes, AFieldListContainingItselfIsAnError) {
    // There are two cycles: fa and fb contain each other, and fc contains itself. No action uses
    // fc, yet it is reported too.
    Converted c(R"(
header_type h_t { fields { a : 8; b : 8; } }
header h_t h;
field_list fa { h.a; fb; }
field_list fb { fa; h.b; }
field_list fc { fc; }
parser start { extract(h); return ingress; }
action act() { resubmit(fa); }
table t { actions { act; } }
control ingress { apply(t); }
)");
    // One report for each cycle, and the marks are still complete.
    EXPECT_EQ(c.errors(), 2u);
    // The text is filled despite the errors, because they arise while the types are made and not
    // while the program is loaded.
    std::string text = squeezed(c.text);
    // The field b is reached only through fb, so the walk must enter the nested list and stop just
    // at the way back to fa.
    EXPECT_NE(text.find("@field_list(FieldLists.fa) bit<8> b;"), std::string::npos) << text;
    // Converting such a list ends, keeping the name that closes the cycle.
    P4V1::ExpressionConverter converter(c.converter.structure);
    // Expanding fa gives h.a and then fb; within fb the name fa is already being expanded, so it
    // stays a name and the conversion goes on with h.b. Without that stop the expansion would
    // never end.
    const auto *list = converter.convert(new IR::PathExpression(IR::ID("fa")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(toP4(list), "{ hdr.h.a, { fa, hdr.h.b } }");
}

// The index of a preserved list travels as bit<8>.
TEST(P4_14HeaderTypes, AtMost255PreservedFieldLists) {
    // With 0 taken for none, 255 lists use up the values 0 to 255. One more would need 256, which
    // does not fit in 8 bits.
    for (int count : {255, 256}) {
        std::string source = "header_type h_t { fields { a : 8; } }\nheader h_t h;\n";
        std::string body;
        for (int i = 0; i < count; ++i) {
            // Each list is also passed to resubmit in the action, since only preserved lists get
            // an index.
            source += "field_list fl" + std::to_string(i) + " { h.a; }\n";
            body += "resubmit(fl" + std::to_string(i) + "); ";
        }
        source += "parser start { extract(h); return ingress; }\naction act() { " + body +
                  "}\ntable t { actions { act; } }\ncontrol ingress { apply(t); }\n";
        Converted c(source);
        if (count == 255) {
            EXPECT_EQ(c.errors(), 0u);
            // Lists are named from 0 but numbered from 1, so the last one, fl254, has the value
            // 255.
            EXPECT_NE(squeezed(c.text).find("fl254 = 255 }"), std::string::npos);
        } else {
            EXPECT_EQ(c.errors(), 1u);
            // Past the limit the enum is left out altogether, not cut short.
            EXPECT_EQ(c.text.find("enum bit<8>"), std::string::npos);
        }
    }
}

TEST(P4_14HeaderTypes, AFieldNeitherBitNorVarbitIsTheProgramsError) {
    // The context gives this test its own error count, starting at zero. It is declared before the
    // guard that makes it current, so it outlives the guard.
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    P4V1::ProgramStructure structure;
    // The first field is valid and the other two are not, so a count of two shows that the check
    // goes on after the first bad field.
    IR::IndexedVector<IR::StructField> fields;
    fields.push_back(new IR::StructField(IR::ID("ok"), IR::Type_Bits::get(8)));
    fields.push_back(new IR::StructField(IR::ID("flag"), IR::Type_Boolean::get()));
    fields.push_back(new IR::StructField(IR::ID("n"), new IR::Type_InfInt()));
    // A wrong field type is an error in the user's program, so it is reported and must not end in
    // a compiler exception.
    EXPECT_NO_THROW(structure.checkHeaderType(new IR::Type_Header(IR::ID("h_t"), fields), false));
    EXPECT_EQ(context.errorReporter().getErrorCount(), 2u);
}

}  // namespace
}  // namespace P4::Test
