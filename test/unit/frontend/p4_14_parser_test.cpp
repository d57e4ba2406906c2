// The P4_16 parser made from the parser functions of a P4_14 program.

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "lib/log.h"
#include "test/unit/frontend/p4_14_conversion.h"

namespace P4::Test {
namespace {

// Each test here converts a small P4_14 program to P4_16 and compares the printed text with an
// expected fragment. The program is these shared declarations followed by the parser functions of
// the case. ParserConverted then cuts the parser out of the squeezed output, while the deparser
// tests search the whole output of ConvertedBlocks. Tests that look for messages swap the buffer
// of std::cerr or std::clog around the conversion and put it back before they check anything.
const char *declarations = R"(
header_type eth_t { fields { dst : 48; etherType : 16; } }
header_type ip_t { fields { ver : 4; proto : 8; len : 4; } }
header_type m_t { fields { x : 8; y : 16; } }
header eth_t ethernet;
header ip_t ipv4;
header eth_t stk[3];
metadata m_t m;
control ingress { }
control other { }
)";

// Cuts the text from the start of the parser up to the deparser. Without a parser the whole text
// comes back, so a failed search still prints everything that was converted.
std::string parserOf(const std::string &text) {
    auto at = text.find("parser ParserImpl");
    if (at == std::string::npos) return text;
    // The search begins at the parser, so end cannot lie before at and the subtraction cannot wrap
    // around. With no deparser after it, the parser runs to the end of the text.
    auto end = text.find("control DeparserImpl", at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Relies on the base class being constructed before the member: the conversion has filled text by
// the time parser is computed from it. Expected strings are therefore written on one line with
// single spaces.
struct ParserConverted : ConvertedBlocks {
    std::string parser;
    explicit ParserConverted(const std::string &functions)
        : ConvertedBlocks(std::string(declarations) + functions, true),
          parser(parserOf(squeezed(text))) {}
};

// The source gives the order start, parse_ipv4, parse_eth, and the output must have parse_eth,
// parse_ipv4, start. A return to the ingress control becomes a transition to accept.
TEST(P4_14Parser, StatesInNameOrderWithTheV1modelParameters) {
    ParserConverted c(R"(
parser start { extract(ethernet); return parse_ipv4; }
parser parse_ipv4 { extract(ipv4); return parse_eth; }
parser parse_eth { return ingress; }
)");
    ASSERT_EQ(c.errors(), 0u) << c.text;
    // Position 0 is right because parserOf starts its cut at these very words. Had no parser been
    // printed, the cut would be the whole text and the search would not give 0.
    EXPECT_EQ(c.parser.find("parser ParserImpl(packet_in packet, out headers hdr, inout metadata "
                            "meta, inout standard_metadata_t standard_metadata) {"),
              0u)
        << c.parser;
    auto eth = c.parser.find("@name(\".parse_eth\") state parse_eth { transition accept; }");
    auto ipv4 = c.parser.find(
        "@name(\".parse_ipv4\") state parse_ipv4 { packet.extract(hdr.ipv4); "
        "transition parse_eth; }");
    auto start = c.parser.find(
        "@name(\".start\") state start { packet.extract(hdr.ethernet); transition parse_ipv4; }");
    // These must stop the test. npos is the largest value of its type, so a missing start state
    // would otherwise satisfy the last order check below.
    ASSERT_NE(eth, std::string::npos) << c.parser;
    ASSERT_NE(ipv4, std::string::npos) << c.parser;
    ASSERT_NE(start, std::string::npos) << c.parser;
    EXPECT_LT(eth, ipv4);
    EXPECT_LT(ipv4, start);
    // Since accept no longer says which control follows, the structure has to remember the one the
    // parser left for.
    EXPECT_EQ(c.converter.structure->ingressReference.name, "ingress");
    // One entry for ethernet and one for ipv4; parse_eth extracts nothing and adds none.
    EXPECT_EQ(c.converter.structure->extractsSynthesized.size(), 2u);
    // The conversion leaves no reference to the metadata parameter behind in the context once the
    // parser is done.
    EXPECT_EQ(c.converter.structure->conversionContext->metadataRef, nullptr);
}

// A P4_14 entry is one number over all keys joined together, and P4_16 wants one value per key.
// With keys of 4 and 8 bits, 0x123 splits into 0x1 and 0x23, and the mask 0xF0F into 0xf and 0x0f.
TEST(P4_14Parser, KeysetsOfOneOrMoreKeys) {
    struct Case {
        const char *select;
        const char *expected;
    };
    const Case cases[] = {
        // One key: a single value, not a list.
        {"select(ethernet.etherType) { 0x0800 : ingress; }",
         "transition select(hdr.ethernet.etherType) { 16w0x800: accept; }"},
        // Two keys: a list, the first key in the high bits; a mask other than
        // all ones gives masks per key; mask 0 is the default.
        {"select(ipv4.ver, ipv4.proto) { 0x123 : ingress; 0x123 mask 0xF0F : ingress; "
         "default : ingress; }",
         "transition select(hdr.ipv4.ver, hdr.ipv4.proto) { (4w0x1, 8w0x23): accept; "
         "(4w0x1 &&& 4w0xf, 8w0x23 &&& 8w0xf): accept; default: accept; }"},
        // Several values in one entry, each its own case.
        {"select(ipv4.len) { 1, 2 : ingress; }",
         "transition select(hdr.ipv4.len) { 4w1: accept; 4w2: accept; }"},
        // The select wins over a return before it.
        {"other; return select(ipv4.len) { 3 : ingress; }",
         "transition select(hdr.ipv4.len) { 4w3: accept; }"},
    };
    for (const auto &k : cases) {
        // The text before the case ends in "return ", so a case starts with what is returned. The
        // last case uses this to get two returns in one function: "return other;" and then the
        // select.
        ParserConverted c(std::string("parser start { extract(ethernet); extract(ipv4); return ") +
                          k.select + " }");
        ASSERT_EQ(c.errors(), 0u) << c.text;
        EXPECT_NE(c.parser.find(k.expected), std::string::npos) << c.parser;
    }
}

// What latest turns into depends on the extract before it. A plain header is named directly, as
// hdr.ethernet. For a stack filled through next the element just filled is hdr.stk.last, which
// stays right each time the state loops back to itself.
TEST(P4_14Parser, LatestIsTheHeaderExtractedLast) {
    ParserConverted c(R"(
parser start { extract(ethernet); return select(latest.etherType) { 1 : stack; default : ingress; } }
parser stack { extract(stk[next]); return select(latest.etherType) { 1 : stack; default : ingress; } }
)");
    ASSERT_EQ(c.errors(), 0u) << c.text;
    EXPECT_NE(
        c.parser.find("packet.extract(hdr.stk.next); transition select(hdr.stk.last.etherType)"),
        std::string::npos)
        << c.parser;
    EXPECT_NE(c.parser.find("packet.extract(hdr.ethernet); transition "
                            "select(hdr.ethernet.etherType)"),
              std::string::npos)
        << c.parser;
}

TEST(P4_14Parser, ValueSetsAreDeclaredOnceWhereFirstUsed) {
    ParserConverted c(R"(
@pragma parser_value_set_size 16
parser_value_set sized;
parser_value_set plain;
parser start { extract(ethernet); return select(ethernet.etherType) {
    sized : ingress; plain : parse_ipv4; default : ingress; } }
parser parse_ipv4 { extract(ipv4); return select(ipv4.ver, ipv4.proto) { plain : ingress; } }
)");
    // The select in start has a single 16-bit key, while plain has by then been declared with a
    // tuple of two keys. The conversion reports no error for that.
    EXPECT_EQ(c.errors(), 0u) << c.text;
    // parse_ipv4 comes first: plain takes its type from the two keys there.
    EXPECT_NE(
        c.parser.find("@name(\".plain\") value_set<tuple<bit<4>, bit<8>>>(4) plain; "
                      "@parser_value_set_size(16) @name(\".sized\") value_set<bit<16>>(16) sized;"),
        std::string::npos)
        << c.parser;
    EXPECT_NE(c.parser.find("{ sized: accept; plain: parse_ipv4; default: accept; }"),
              std::string::npos)
        << c.parser;
    EXPECT_EQ(c.warnings(), 1u);
}

// Each case gives the exact number of errors, whether a parser is still printed in spite of them,
// and a part of the message. Only one message is looked for even where two errors are counted, as
// for the program without any parser function.
TEST(P4_14Parser, ProblemsOfTheProgramAreErrors) {
    struct Case {
        const char *functions;
        unsigned errors;
        bool declared;
        const char *message;
    };
    const Case cases[] = {
        // No parser at all: an empty parser, and no way to ingress.
        {"", 2, true, "No transition from a parser to ingress pipeline found"},
        {"parser start { return nowhere; }", 1, false, "nowhere: unknown state"},
        // A function that does not say where to go on.
        {"parser start { extract(ethernet); } parser b { return ingress; }", 1, false,
         "start: parser function without a return statement"},
        {"parser start { extract(m); return ingress; }", 1, true,
         "extract: invalid argument. Expected a header not struct m_t"},
        {"parser a { return ingress; } parser start { return select(ethernet.etherType) { "
         "1 : other; default : a; } }",
         1, true, "Parser exits to two different control blocks: other and ingress"},
        {"parser start { return select(ethernet.etherType) { missing : ingress; } }", 1, false,
         "Unable to find declaration for parser_value_set missing"},
        {"parser_value_set vs; parser start { return select(ethernet.etherType) { "
         "vs mask 0xff : ingress; default : ingress; } }",
         1, true, "0xff: masks not supported for value sets"},
        {"@pragma parser_value_set_size 1 2\nparser_value_set vs;\n"
         "parser start { return select(ethernet.etherType) { vs : ingress; } }",
         1, false, "@size should be an integer for declaration"},
        {"@pragma parser_value_set_size 2147483648\nparser_value_set vs;\n"
         "parser start { return select(ethernet.etherType) { vs : ingress; } }",
         1, false, "@size should be an integer for declaration"},
    };
    for (const auto &k : cases) {
        std::ostringstream captured;
        // The conversion writes its messages to std::cerr. The old buffer has to go back before
        // captured is destroyed at the end of the round, or std::cerr would point to a dead
        // buffer.
        auto *saved = std::cerr.rdbuf(captured.rdbuf());
        ParserConverted c(k.functions);
        std::cerr.rdbuf(saved);
        EXPECT_EQ(c.errors(), k.errors) << k.functions << "\n" << c.text;
        EXPECT_EQ(c.text.find("parser ParserImpl") != std::string::npos, k.declared) << k.functions;
        EXPECT_NE(captured.str().find(k.message), std::string::npos) << captured.str();
    }
}

// Logging is state of the whole process, so the test sets three things and undoes them: the global
// flag, the level for programStructure and the buffer of std::clog.
TEST(P4_14Parser, ExtractsLogUnderTheProgramStructure) {
    bool saved = Log::Detail::enableLoggingGlobally;
    Log::Detail::enableLoggingGlobally = true;
    Log::addDebugSpec("programStructure:3");
    std::ostringstream captured;
    auto *old = std::clog.rdbuf(captured.rdbuf());
    ParserConverted c("parser start { extract(ethernet); return ingress; }");
    std::clog.rdbuf(old);
    // Level 0 replaces the level 3 set above, so that later tests in the same run do not log from
    // programStructure.
    Log::addDebugSpec("programStructure:0");
    Log::Detail::enableLoggingGlobally = saved;
    EXPECT_EQ(c.errors(), 0u);
    EXPECT_NE(captured.str().find("Inserted extract <MethodCallExpression>"), std::string::npos)
        << captured.str();
}

// The constant takes the width of the field it goes to, so 5 becomes 8w5 for the 8-bit m.x. A
// field as source is cast to the type of the target, and the cast is written even where both are
// 16 bits wide, as for m.y.
TEST(P4_14Parser, SetMetadataAssignsInTheFieldsType) {
    ParserConverted c(R"(
parser start { extract(ethernet); set_metadata(m.x, 5); set_metadata(m.y, ethernet.etherType);
               return ingress; }
)");
    ASSERT_EQ(c.errors(), 0u) << c.text;
    EXPECT_NE(c.parser.find("meta.m.x = 8w5; meta.m.y = (bit<16>)hdr.ethernet.etherType; "),
              std::string::npos)
        << c.parser;
}

// Headers are emitted in the order in which the walk from start meets their extracts. In the case
// with the stack, start gives stk[1], a repeats it and adds stk[0], and b adds the whole stack,
// which makes three emits from four extracts.
TEST(P4_14Deparser, WhatTheStartStateReachesIsEmittedOnce) {
    struct Case {
        const char *parser;
        const char *body;
        unsigned errors;
    };
    const Case cases[] = {
        // A function the start state cannot reach extracts for nobody; a
        // start state without extracts is not emitted itself.
        {"parser start { return a; } parser a { extract(ethernet); return ingress; } "
         "parser b { extract(ipv4); return ingress; }",
         "apply { packet.emit(hdr.ethernet); }", 0},
        // A, b, then c of the state that follows.
        {"parser start { extract(ethernet); extract(ipv4); return c; } "
         "parser c { extract(ipv6); return ingress; }",
         "apply { packet.emit(hdr.ethernet); packet.emit(hdr.ipv4); packet.emit(hdr.ipv6); }", 0},
        // One element in two states is one header; elements by index and the
        // whole stack filled by next are all emitted.
        {"parser start { extract(stk[1]); return select(stk[1].etherType) { 1 : a; default : b; } "
         "} "
         "parser a { extract(stk[1]); extract(stk[0]); return b; } "
         "parser b { extract(stk[next]); return ingress; }",
         "apply { packet.emit(hdr.stk[1]); packet.emit(hdr.stk[0]); packet.emit(hdr.stk); }", 0},
        // Only next fills a stack.
        {"parser start { extract(stk[last]); return ingress; }", "", 1},
    };
    for (const auto &k : cases) {
        ConvertedBlocks c(std::string(declarations) + "header ip_t ipv6;\n" + k.parser, false);
        EXPECT_EQ(c.errors(), k.errors) << k.parser << c.text;
        std::string text = squeezed(c.text);
        // The bodies end with the closing brace, so an emit too many fails the search. The case
        // with an error has an empty body: there only the head of the control has to be present.
        EXPECT_NE(
            text.find(std::string("control DeparserImpl(packet_out packet, in headers hdr) { ") +
                      k.body),
            std::string::npos)
            << text;
    }
}

// Builds a second deparser from a structure that has already been converted, and so shows what a
// target can vary: the name, the parameters, the locals and the statements after the emits.
TEST(P4_14Deparser, ATargetMayAddParametersLocalsAndEditTheBody) {
    ConvertedBlocks c(
        std::string(declarations) + "parser start { extract(ethernet); return ingress; }", false);
    ASSERT_EQ(c.errors(), 0u);
    auto *structure = c.converter.structure;
    auto typeNamed = [](const char *name) { return new IR::Type_Name(new IR::Path(IR::ID(name))); };
    auto *packet = new IR::Parameter(IR::ID("pkt"), IR::Direction::None, typeNamed("packet_out"));
    auto *headers = new IR::Parameter(IR::ID("h"), IR::Direction::In, typeNamed("headers"));
    auto *extra = new IR::Parameter(IR::ID("m"), IR::Direction::In, typeNamed("metadata"));
    IR::IndexedVector<IR::Declaration> locals;
    locals.push_back(new IR::Declaration_Variable(IR::ID("x"), IR::Type_Bits::get(8, false)));
    // The emits must use the names of the parameters passed in, giving pkt.emit(h.ethernet) and
    // not the packet and hdr of the standard deparser. The result replaces structure->deparser.
    structure->createDeparserInternal(IR::ID("MyDeparser"), packet, headers, {extra}, locals,
                                      [](IR::BlockStatement *body) {
                                          // The function gets the body with the emits already in
                                          // it, so what it appends runs after them. The block it
                                          // returns is the one that is used.
                                          body->components.push_back(new IR::ExitStatement());
                                          return body;
                                      });
    EXPECT_EQ(squeezed(toP4(structure->deparser)),
              "control MyDeparser(packet_out pkt, in headers h, in metadata m) { bit<8> x; apply "
              "{ pkt.emit(h.ethernet); exit; } }");
    // The function is not optional: null in its place ends in an internal error, not in a body
    // left unedited.
    EXPECT_THROW(structure->createDeparserInternal(IR::ID("D"), packet, headers, {}, {}, nullptr),
                 Util::CompilerBug);
}

}  // namespace
}  // namespace P4::Test
