// Structure discovery, the headers-struct rule and the PNA binder, over
// small programs taken through the front end and evaluated.

#include <gtest/gtest.h>

#include "backends/common/discoverStructure.h"
#include "backends/veska/pna_nic/pnaNic.h"
#include "backends/veska/pna_nic/pnaProgramStructure.h"
#include "test/unit/backend/conversion_fixture.h"

namespace P4::Test {

namespace {

// Both match_kind and error add to declarations that the architecture's includes already make. The
// repeated exact tests that a name is held once, while fancy and the two errors are new.
const char *kTypes = R"(
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<8> m; }
match_kind { exact, fancy }
error { MyFirst, MySecond }
)";

// One action is local to the control and the other, top, must come from program level, so this
// body needs the declaration that program() appends.
const char *kControl = R"(
    action inner(bit<8> a, bit<16> b) { meta.m = a; hdr.eth.type = b; }
    table t {
        key = { hdr.eth.dst: exact; }
        actions = { inner; top; }
        default_action = top();
    }
    apply { t.apply(); }
)";

// The top action is added here and not in kTypes, because the resource map test uses those types
// with a control that does not need it.
std::string program() {
    std::string types = std::string(kTypes) + "action top() { }\n";
    return pnaProgram(types, kControl);
}

}  // namespace

TEST(DiscoverStructure, ActionsParametersErrorsAndMatchKinds) {
    Conversion c;
    ASSERT_TRUE(c.load(program()));
    PortableProgramStructure structure(&c.refMap, &c.typeMap);
    DiscoverStructure discover(&structure);
    c.program->apply(discover);

    const auto *inner = c.find<IR::P4Action>("inner"_cs);
    const auto *top = c.find<IR::P4Action>("top"_cs);
    const auto *control = c.find<IR::P4Control>("C"_cs);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(top, nullptr);
    // An action maps to its enclosing control, and one at program level maps to null. Reading with
    // at() tells that null entry from a missing one, which would throw.
    EXPECT_EQ(structure.actions.at(inner), control);
    EXPECT_EQ(structure.actions.at(top), nullptr);

    // Action parameters have positions but are not non-action parameters.
    const auto &innerParams = inner->parameters->parameters;
    // Fatal because the two parameters are then read by index: a is at 0 and b at 1.
    ASSERT_EQ(innerParams.size(), 2u);
    EXPECT_EQ(structure.parameterIndex.at(innerParams.at(0)), 0u);
    EXPECT_EQ(structure.parameterIndex.at(innerParams.at(1)), 1u);
    EXPECT_EQ(structure.nonActionParameters.count(innerParams.at(0)), 0u);

    // The control's own parameters, and those of the architecture's
    // declarations, are non-action parameters with their positions.
    const auto &controlParams = control->getApplyParameters()->parameters;
    for (unsigned i = 0; i < controlParams.size(); i++) {
        EXPECT_EQ(structure.parameterIndex.at(controlParams.at(i)), i);
        EXPECT_EQ(structure.nonActionParameters.count(controlParams.at(i)), 1u);
    }
    // The package is declared by the architecture and not by the test program, so finding its
    // parameters shows that included declarations are visited too.
    const auto *package = c.find<IR::Type_Package>("PNA_NIC"_cs);
    ASSERT_NE(package, nullptr);
    const auto *mainParser = package->getConstructorParameters()->parameters.at(0);
    EXPECT_EQ(structure.parameterIndex.at(mainParser), 0u);
    EXPECT_EQ(structure.nonActionParameters.count(mainParser), 1u);

    // Error codes run from 0 without gaps, in member order over all
    // declarations of the type; the program's own come last.
    std::vector<std::string> names;
    // Counting along with the iteration checks two things at once: the map yields the errors in
    // code order, and no code is skipped. With n errors in all, MyFirst has code n-2 and MySecond
    // n-1.
    unsigned expected = 0;
    for (const auto &entry : structure.errorCodes) {
        EXPECT_EQ(entry.second, expected++);
        names.push_back(entry.first->getName().name.string());
    }
    // Guards the index from the end below, which would wrap around on a shorter list.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.at(0), "NoError");
    EXPECT_EQ(names.at(names.size() - 2), "MyFirst");
    EXPECT_EQ(names.back(), "MySecond");

    // Match kinds of every declaration, a name declared twice held once.
    EXPECT_EQ(structure.matchKinds.count("exact"_cs), 1u);
    EXPECT_EQ(structure.matchKinds.count("fancy"_cs), 1u);
    EXPECT_EQ(structure.matchKinds.count("lpm"_cs), 1u);
}

// isHeaders is called directly on hand-made struct types, without running the pass over a program.
TEST(InspectPortableProgram, IsHeadersLooksAtTheFieldsOwnTypeNodes) {
    ReferenceMap refMap;
    TypeMap typeMap;
    PortableProgramStructure structure(&refMap, &typeMap);
    InspectPortableProgram inspect(&refMap, &typeMap, &structure);

    const auto *header =
        new IR::Type_Header(IR::ID("h_t"), IR::IndexedVector<IR::StructField>(
                                               {new IR::StructField(IR::ID("f"),
                                                                    IR::Type_Bits::get(8))}));
    auto field = [](const char *name, const IR::Type *type) {
        return new IR::StructField(IR::ID(name), type);
    };
    // All structs share the name s_t, so the answer has to come from the fields.
    auto structOf = [](std::initializer_list<const IR::StructField *> fields) {
        return new IR::Type_Struct(IR::ID("s_t"), IR::IndexedVector<IR::StructField>(fields));
    };
    // A nested struct of plain bits, which must not make the outer struct count as headers.
    const auto *inner = structOf({field("x", IR::Type_Bits::get(4))});
    // One header or header stack among the fields is enough for true. An empty struct gives false,
    // and so does a field whose type is still a Type_Name, since the name is not resolved to the
    // header it refers to.
    struct Case {
        const char *what;
        const IR::Type_Struct *type;
        bool expected;
    } cases[] = {
        {"a header among scalars",
         structOf({field("a", IR::Type_Bits::get(8)), field("h", header),
                   field("b", IR::Type_Boolean::get())}),
         true},
        {"a header stack only",
         structOf({field("hs", new IR::Type_Array(header, new IR::Constant(2)))}), true},
        {"bits, booleans and structs",
         structOf({field("a", IR::Type_Bits::get(8)), field("b", IR::Type_Boolean::get()),
                   field("s", inner)}),
         false},
        {"no fields", structOf({}), false},
        {"a header by name", structOf({field("h", new IR::Type_Name(IR::ID("h_t")))}), false},
    };
    for (const auto &c : cases) EXPECT_EQ(inspect.isHeaders(c.type), c.expected) << c.what;
}

// A null reference map or type map is refused in the constructor, before the pass can run.
TEST(InspectPortableProgram, MapsMustBeGiven) {
    ReferenceMap refMap;
    TypeMap typeMap;
    PortableProgramStructure structure(&refMap, &typeMap);
    EXPECT_THROW(InspectPortableProgram(nullptr, &typeMap, &structure), Util::CompilerBug);
    EXPECT_THROW(InspectPortableProgram(&refMap, nullptr, &structure), Util::CompilerBug);
}

TEST(ParsePnaArchitecture, RolesAreRecordedAfreshOnEachApplication) {
    // The same text is loaded twice, which gives two programs with distinct nodes but equal names.
    Conversion first, second;
    ASSERT_TRUE(first.load(program()));
    ASSERT_TRUE(second.load(program()));
    VESKA::PnaProgramStructure structure(&first.refMap, &first.typeMap);
    VESKA::ParsePnaArchitecture bind(&structure);

    // Compares nodes and not names, so after the second run entries of the first program would be
    // noticed. A size of 3 instead of 6 shows that they are gone. The iteration order has to be
    // parser, main control, deparser. A failed ASSERT leaves just this lambda and not the whole
    // test.
    auto check = [&](Conversion &c) {
        c.toplevel->getMain()->apply(bind);
        ASSERT_EQ(structure.blockKinds.size(), 3u);
        auto it = structure.blockKinds.begin();
        EXPECT_EQ(it->first, c.bound<IR::P4Parser>("main_parser"));
        EXPECT_EQ(it->second, VESKA::PARSER);
        ++it;
        EXPECT_EQ(it->first, c.bound<IR::P4Control>("main_control"));
        EXPECT_EQ(it->second, VESKA::PIPELINE);
        ++it;
        EXPECT_EQ(it->first, c.bound<IR::P4Control>("main_deparser"));
        EXPECT_EQ(it->second, VESKA::DEPARSER);
    };
    check(first);
    // The second program's roles replace the first's; the names stay.
    check(second);
    // Both programs call their controls C and D, so each set still holds a single name after two
    // runs. The parser's name is in neither.
    EXPECT_EQ(structure.pipelineControls, std::set<cstring>({"C"_cs}));
    EXPECT_EQ(structure.nonPipelineControls, std::set<cstring>({"D"_cs}));
    EXPECT_EQ(first.diagnostics.errors(), 0u);
}

// The usual package has different types for its two controls, so the text declares its own, Twice,
// whose parameter names are the roles quoted in the message. The two calls Both() create separate
// instances that lead back to the same control declaration.
TEST(ParsePnaArchitecture, OneControlInTwoRolesIsRefused) {
    // One control declaration bound to both controls of a package that
    // asks for the same control type twice.
    const std::string text = std::string(R"(
#include <core.p4>
#include <pna.p4>
header eth_t { bit<8> f; }
struct headers_t { eth_t eth; }
struct meta_t { }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.eth); transition accept; }
}
control Both(inout headers_t hdr) { apply { } }
control Same(inout headers_t hdr);
package Twice(MainParserT<headers_t, meta_t> main_parser, Same main_control,
              Same main_deparser);
Twice(P(), Both(), Both()) main;
)");
    Conversion c;
    ASSERT_TRUE(c.load(text));
    VESKA::PnaProgramStructure structure(&c.refMap, &c.typeMap);
    VESKA::ParsePnaArchitecture bind(&structure);
    c.toplevel->getMain()->apply(bind);
    // Converted once, it could not be both blocks: nothing is recorded.
    EXPECT_TRUE(c.diagnostics.says("control Both cannot be both 'main_control' and 'main_deparser'"))
        << c.diagnostics.text();
    // Even the parser, which has no conflict of its own, is left out: binding records all roles or
    // none.
    EXPECT_TRUE(structure.blockKinds.empty());
    EXPECT_TRUE(structure.pipelineControls.empty());
    EXPECT_TRUE(structure.nonPipelineControls.empty());
}

}  // namespace P4::Test

namespace P4::Test {

TEST(BuildResourceMap, MainBlocksInPackageOrderWithTheirValues) {
    const std::string control = R"(
    Counter<bit<32>, bit<8>>(16, PNA_CounterType_t.PACKETS) hits;
    action a() { hits.count(0); }
    table t { key = { hdr.eth.dst: exact; } actions = { a; } default_action = a(); }
    apply { t.apply(); }
)";
    Conversion c;
    ASSERT_TRUE(c.load(pnaProgram(std::string(kTypes), control))) << c.diagnostics.text();
    // Iterates in insertion order, on which the order check below relies. The pass writes into it
    // through the pointer.
    ordered_map<const IR::Node *, const IR::CompileTimeValue *> map;
    BuildResourceMap build(&map);
    // Applied to the whole evaluated program, not to the main package alone as with the binder
    // above.
    c.toplevel->apply(build);

    const auto *parser = c.bound<IR::P4Parser>("main_parser");
    const auto *main = c.bound<IR::P4Control>("main_control");
    const auto *deparser = c.bound<IR::P4Control>("main_deparser");
    std::vector<const IR::Node *> containers;
    // The map also holds entries such as the counter instance, so it is reduced to the three
    // blocks while keeping their relative order. Each must appear once.
    for (const auto &entry : map)
        if (entry.first == parser || entry.first == main || entry.first == deparser)
            containers.push_back(entry.first);
    EXPECT_EQ(containers, (std::vector<const IR::Node *>{parser, main, deparser}));

    // The control's extern instance maps to its extern block; the package
    // and its own arguments are no entries.
    const auto *hits = c.find<IR::Declaration_Instance>("hits"_cs);
    ASSERT_NE(hits, nullptr);
    // Fatal because at() throws when the entry is missing.
    ASSERT_EQ(map.count(hits), 1u);
    EXPECT_TRUE(map.at(hits)->is<IR::ExternBlock>());
    for (const auto &entry : map) EXPECT_FALSE(entry.second->is<IR::PackageBlock>());
}

}  // namespace P4::Test
