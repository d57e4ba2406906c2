// Header type statistics, the parser's packet types and the per-packet booking.
#include <gtest/gtest.h>

#include "frontends/p4/metrics/headerMetrics.h"
#include "frontends/p4/metrics/headerPacketMetrics.h"
#include "test/unit/metrics/metrics_helpers.h"

namespace P4::Test {
namespace {

// No type inference runs here, so recordTypes has to fill the type map before the pass is applied.
// The pass then works from the map alone to size each field.
TEST(HeaderMetrics, FieldCountsAndSizes) {
    Diagnostics diag;
    const auto *program = parseText(R"(typedef bit<16> T16;
enum E { A }
header h1 { bit<8> a; bool b; varbit<32> c; }
header h2 { T16 x; bit<8> y; E e; }
struct s { bit<8> notCounted; }
)");
    ASSERT_NE(program, nullptr);
    TypeMap typeMap;
    recordTypes(program, typeMap);
    Metrics metrics;
    HeaderMetricsPass pass(&typeMap, metrics.headerMetrics);
    program->apply(pass);
    const auto &h = metrics.headerMetrics;
    EXPECT_EQ(h.numHeaders, 2u);
    // bool and varbit count 0; the typedef its width; the enumeration 0.
    EXPECT_EQ(h.fieldsNum.at("h1"_cs), 3u);
    // For h1 only the 8 bits of a add to the sum. For h2 the sum is 16 for x through its typedef,
    // 8 for y and 0 for e, which makes 24.
    EXPECT_EQ(h.fieldSizeSum.at("h1"_cs), 8u);
    EXPECT_EQ(h.fieldsNum.at("h2"_cs), 3u);
    EXPECT_EQ(h.fieldSizeSum.at("h2"_cs), 24u);
    // Fields of size 0 still count in both averages: 3 + 3 fields over 2 headers is 3.0, and 8 +
    // 24 bits over all 6 fields is 32 / 6. The struct's field enters neither.
    EXPECT_DOUBLE_EQ(h.avgFieldsNum, 3.0);
    EXPECT_DOUBLE_EQ(h.avgFieldSize, 32.0 / 6);
    EXPECT_EQ(diag.errors(), 0u);

    // A program without headers would divide by zero in both averages, so they must stay at 0.0
    // when nothing was counted.
    Metrics none;
    HeaderMetricsPass empty(&typeMap, none.headerMetrics);
    parseText("const bit<8> c = 1;\n")->apply(empty);
    EXPECT_EQ(none.headerMetrics.numHeaders, 0u);
    EXPECT_EQ(none.headerMetrics.avgFieldsNum, 0.0);
    EXPECT_EQ(none.headerMetrics.avgFieldSize, 0.0);
}

// Used by two tests. Only parse_vlan can return to itself, and the packet names are built from the
// struct fields passed to extract, such as ethernet and ipv4, not from the header types.
const char *kParser = R"(extern packet_in { void extract<T>(out T hdr); }
header eth_t { bit<16> type; }
header ipv4_t { bit<8> ttl; bit<8> proto; }
header ipv6_t { bit<8> hl; }
header vlan_t { bit<16> tag; }
struct hs { eth_t ethernet; ipv4_t ipv4; ipv6_t ipv6; vlan_t vlan; }
parser P(packet_in pkt, out hs hdr) {
    state start {
        pkt.extract(hdr.ethernet);
        transition select(hdr.ethernet.type) {
            0x800: parse_ipv4;
            0x86dd: parse_ipv6;
            0x8100: parse_vlan;
        }
    }
    state parse_vlan {
        pkt.extract(hdr.vlan);
        transition select(hdr.vlan.tag) { 1: parse_vlan; default: accept; }
    }
    state parse_ipv4 { pkt.extract(hdr.ipv4); transition accept; }
    state parse_ipv6 { pkt.extract(hdr.ipv6); transition accept; }
}
)";

// Keeps the set's own order, so the expected lists below have to be written in that order. Plain
// strings let them be compared with literals.
std::vector<std::string> names(const std::set<cstring> &set) {
    std::vector<std::string> result;
    for (cstring name : set) result.push_back(name.string());
    return result;
}

// A name is recorded at every state reached and not just at accept. That is why "ethernet" stands
// beside the longer names: start has extracted it before the select branches to ipv4, ipv6 and
// vlan.
TEST(ParserAnalyzer, PacketTypesAlongEveryPathFromStart) {
    Diagnostics diag;
    const auto *program = parseText(kParser);
    ASSERT_NE(program, nullptr);
    ParserStateGraph graph;
    std::set<cstring> packetTypes;
    ParserAnalyzer analyzer(&graph, &packetTypes);
    program->apply(analyzer);
    // The vlan self-loop ends the path: no ethernet-vlan-vlan.
    EXPECT_EQ(names(packetTypes), (std::vector<std::string>{"ethernet", "ethernet-ipv4",
                                                             "ethernet-ipv6", "ethernet-vlan"}));

    // A start state that extracts nothing still gives one packet type, whose name is empty. The
    // graph object is used again by each analyzer, while each one gets its own result set.
    std::set<cstring> straight;
    ParserAnalyzer second(&graph, &straight);
    parseText("parser Q(in bit<8> x) { state start { transition accept; } }\n")->apply(second);
    EXPECT_EQ(names(straight), std::vector<std::string>{""});

    // The walk begins at the state named start. Without one there is no path at all, so not even
    // the empty name is recorded.
    std::set<cstring> noStart;
    ParserAnalyzer third(&graph, &noStart);
    parseText("parser R(in bit<8> x) { state s { transition accept; } }\n")->apply(third);
    EXPECT_TRUE(noStart.empty());
}

// Two options per slot, rejoining at the next slot, then a loop back to the
// first slot from the last: paths that rejoin are walked once below the
// rejoining state (the walk was exponential in the slots), while the loop
// still ends each path at its first return.
TEST(ParserAnalyzer, RejoiningPathsAndLoops) {
    // The state s1 is reached with the prefixes "a" and "b", and each has to be joined with
    // everything found below s1. From s2 the way back to s1 is already on the path and ends there,
    // so nothing longer than "a-a-c" appears. The field c has type a_t but is named c in the
    // results.
    Diagnostics diag;
    const auto *program = parseText(R"(extern packet_in { void extract<T>(out T hdr); }
header a_t { bit<8> k; }
header b_t { bit<8> k; }
struct hs { a_t a; b_t b; a_t c; }
parser P(packet_in pkt, out hs hdr) {
    state start { transition select(hdr.c.k) { 0: a0; default: b0; } }
    state a0 { pkt.extract(hdr.a); transition s1; }
    state b0 { pkt.extract(hdr.b); transition s1; }
    state s1 { transition select(hdr.c.k) { 0: a1; default: b1; } }
    state a1 { pkt.extract(hdr.a); transition s2; }
    state b1 { pkt.extract(hdr.b); transition s2; }
    state s2 { pkt.extract(hdr.c); transition select(hdr.c.k) { 0: s1; default: accept; } }
}
)");
    ASSERT_NE(program, nullptr);
    ParserStateGraph graph;
    std::set<cstring> packetTypes;
    ParserAnalyzer analyzer(&graph, &packetTypes);
    program->apply(analyzer);
    // Eleven names: the empty one at start, 2 after the first slot, 4 after the second and 4 more
    // once s2 has extracted c. Paths through s1 add no name of their own, since that state
    // extracts nothing.
    EXPECT_EQ(names(packetTypes),
              (std::vector<std::string>{"", "a", "a-a", "a-a-c", "a-b", "a-b-c", "b", "b-a",
                                        "b-a-c", "b-b", "b-b-c"}));
}

// analyzeParsers has to run before updateMetrics, because bookings are spread over the packet
// types it collects. The last argument chooses the metrics: false books a manipulation, true a
// modification.
TEST(HeaderPacketMetrics, OperationsAreBookedOnPacketTypesNamingTheHeader) {
    Diagnostics diag;
    const auto *program = parseText(kParser);
    ASSERT_NE(program, nullptr);
    TypeMap typeMap;
    Metrics metrics;
    HeaderPacketMetricsPass pass(&typeMap, metrics);
    pass.analyzeParsers(program);

    pass.updateMetrics("ipv4"_cs, 16, false);
    pass.updateMetrics("ip"_cs, 8, false);  // a substring: both ip packet types
    // No packet type contains this name, so it raises the totals only: 3 operations and 16 + 8 + 4
    // = 28 bits, with no entry per packet.
    pass.updateMetrics("nothing"_cs, 4, false);
    pass.updateMetrics("ethernet"_cs, 16, true);
    const auto &manipulation = metrics.headerManipulationMetrics;
    EXPECT_EQ(manipulation.total.numOperations, 3u);
    EXPECT_EQ(manipulation.total.totalSize, 28u);
    ASSERT_EQ(manipulation.perPacket.size(), 2u);
    auto it = manipulation.perPacket.begin();
    EXPECT_EQ(it->first, "ethernet-ipv4");
    // This type matches both "ipv4" and "ip", so it gets 2 operations and 16 + 8 = 24 bits. The
    // ipv6 type matches only "ip", with 1 operation and 8 bits.
    EXPECT_EQ(it->second.numOperations, 2u);
    EXPECT_EQ(it->second.totalSize, 24u);
    ++it;
    EXPECT_EQ(it->first, "ethernet-ipv6");
    EXPECT_EQ(it->second.numOperations, 1u);
    EXPECT_EQ(it->second.totalSize, 8u);
    const auto &modification = metrics.headerModificationMetrics;
    EXPECT_EQ(modification.total.numOperations, 1u);
    // All four packet types begin with ethernet, so the single modification is booked on each of
    // them but only once in the total.
    EXPECT_EQ(modification.perPacket.size(), 4u);
}

}  // namespace
}  // namespace P4::Test

namespace P4::Test {
namespace {

/// Stands in for type inference on the expressions of the walk below:
/// `hdr` is of type hs, and a member of a struct or header has its field's type.
class RecordMemberTypes : public Inspector {
    const IR::P4Program *program;
    TypeMap &typeMap;

    // A field's type may be a mere name, such as eth_t. Recording the declaration behind it lets
    // an outer member find the fields of that struct or header; other types are returned
    // unchanged.
    const IR::Type *resolve(const IR::Type *type) const {
        if (const auto *name = type->to<IR::Type_Name>())
            return topLevel<IR::Type_Declaration>(program, name->path->name.name.c_str());
        return type;
    }

 public:
    RecordMemberTypes(const IR::P4Program *program, TypeMap &typeMap)
        : program(program), typeMap(typeMap) {}
    // The match is by name alone, so it covers the hdr parameter of the parser and that of the
    // control alike.
    void postorder(const IR::PathExpression *path) override {
        if (path->path->name.name == "hdr")
            typeMap.setType(path, topLevel<IR::Type_Struct>(program, "hs"));
    }
    // Postorder visits the base first, so its type is already in the map. For hdr.ipv4.ttl the
    // steps are hdr as hs, hdr.ipv4 as ipv4_t and then ttl as bit<8>.
    void postorder(const IR::Member *member) override {
        const auto *base = typeMap.getType(member->expr);
        const auto *structLike = base ? base->to<IR::Type_StructLike>() : nullptr;
        // The base of pkt.extract has no recorded type and ends here. In hdr.ipv4.setValid the
        // base is a header, but no field has that name, so the loop leaves the member without a
        // type.
        if (structLike == nullptr) return;
        for (const auto *field : structLike->fields)
            if (field->name.name == member->member.name)
                typeMap.setType(member, resolve(field->type));
    }
};

// The sizes come from the type map, so both recording walks must be done before the pass is
// applied. Unlike the test above, nothing calls analyzeParsers here: applying the pass to the
// program collects the packet types as well.
TEST(HeaderPacketMetrics, ManipulationsAndModificationsOfAWholeProgram) {
    Diagnostics diag;
    const auto *program = parseText(R"(extern packet_in { void extract<T>(out T hdr); }
header eth_t { bit<16> type; }
header ipv4_t { bit<8> ttl; bit<8> proto; }
header ipv6_t { bit<8> hl; }
struct hs { eth_t ethernet; ipv4_t ipv4; ipv6_t ipv6; }
parser P(packet_in pkt, out hs hdr) {
    state start {
        pkt.extract(hdr.ethernet);
        pkt.extract(hdr.ipv4);
        hdr.ethernet.setInvalid();
        transition select(hdr.ethernet.type) { 0x800: parse_ipv4; 0x86dd: parse_ipv6; }
    }
    state parse_ipv4 { pkt.extract(hdr.ipv4); transition accept; }
    state parse_ipv6 { pkt.extract(hdr.ipv6); transition accept; }
}
control C(inout hs hdr) {
    apply {
        hdr.ipv4.setValid();
        hdr.ipv4.ttl = 1;
        hdr.ethernet = hdr.ethernet;
        hdr.ipv6.isValid();
    }
}
)");
    ASSERT_NE(program, nullptr) << diag.text();
    TypeMap typeMap;
    recordTypes(program, typeMap);
    RecordMemberTypes members(program, typeMap);
    program->apply(members);
    Metrics metrics;
    HeaderPacketMetricsPass pass(&typeMap, metrics);
    program->apply(pass);
    EXPECT_EQ(diag.errors(), 0u);

    struct Expect {
        const char *packet;
        unsigned operations, size;
    };
    // The size comparison catches extra entries. A missing packet ends only this lambda through
    // ASSERT_NE, so its remaining entries go unchecked while the test itself continues.
    auto check = [](const HeaderPacketMetrics &m, std::initializer_list<Expect> expected) {
        EXPECT_EQ(m.perPacket.size(), expected.size());
        for (const auto &e : expected) {
            auto it = m.perPacket.find(cstring(e.packet));
            ASSERT_NE(it, m.perPacket.end()) << e.packet;
            EXPECT_EQ(it->second.numOperations, e.operations) << e.packet;
            EXPECT_EQ(it->second.totalSize, e.size) << e.packet;
        }
    };
    // Per state only the first extract, and setInvalid always; isValid never.
    const auto &manipulation = metrics.headerManipulationMetrics;
    // Booked are ethernet's extract and setInvalid at 16 bits each, ipv4's extract in parse_ipv4
    // and its setValid at 16 each, and ipv6's extract at 8: 5 operations and 72 bits. The second
    // extract in start is left out.
    EXPECT_EQ(manipulation.total.numOperations, 5u);
    EXPECT_EQ(manipulation.total.totalSize, 72u);
    // The ethernet-ipv4 type takes the two ethernet operations and the two on ipv4, 32 + 32 = 64
    // bits. The ethernet-ipv6 type takes the ethernet pair and one extract, 32 + 8 = 40.
    check(manipulation,
          {{"ethernet", 2, 32}, {"ethernet-ipv4", 4, 64}, {"ethernet-ipv6", 3, 40}});
    // A field assignment books the field's size under its header's name.
    const auto &modification = metrics.headerModificationMetrics;
    // The assignment to ttl gives 8 bits under ipv4, and the whole-header assignment gives 16
    // under ethernet. Only ethernet-ipv4 names both headers, hence its 2 operations and 24 bits.
    EXPECT_EQ(modification.total.numOperations, 2u);
    EXPECT_EQ(modification.total.totalSize, 24u);
    check(modification,
          {{"ethernet", 1, 16}, {"ethernet-ipv4", 2, 24}, {"ethernet-ipv6", 1, 16}});
}

}  // namespace
}  // namespace P4::Test
