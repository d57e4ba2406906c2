// Random, digests, checksums, action profiles and action selectors.

#include <gtest/gtest.h>

#include "backends/veska/common/extern.h"
#include "frontends/p4/methodInstance.h"
#include "test/unit/externs/externs_fixture.h"

namespace P4::Test {
namespace {

using VESKA::ExternConverter;

// Checks the conversion of random draws, digests, action profiles and action selectors. One
// control with five tables is loaded and its actions converted by the Portable fixture; a test
// that needs tables and profiles runs convertControl itself, and others hand single instances or
// altered calls straight to the converters. The ids matter across these tests, because digests
// refer to learn lists by id and profiles draw theirs in sequence.
const char *types = R"(
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct learn_t { bit<48> src; bit<8> x; }
struct meta_t { bit<32> r; bit<8> x; })";

// Tables t1 and t2 share sel, and t3 and t4 share ap, so five tables lead to three profiles. The
// first table uses sel although ap is declared before it, which lets the test tell declaration
// order from order of use.
const char *control = R"(
    Random<bit<32>>(5, 100) rnd;
    Digest<learn_t>() dg;
    Checksum<bit<16>>(PNA_HashAlgorithm_t.CRC16) ck;
    ActionProfile(128) ap;
    ActionSelector(PNA_HashAlgorithm_t.CRC32, 64, 10) sel;
    ActionSelector(PNA_HashAlgorithm_t.TARGET_DEFAULT, 32, 10) other;
    action a1(bit<8> v) {
        meta.x = v;
        meta.r = rnd.read();
        dg.pack({hdr.eth.src, meta.x});
    }
    table t1 { key = { hdr.eth.dst: exact; hdr.eth.type: selector; } actions = { a1; }
               pna_implementation = sel; }
    table t2 { key = { hdr.eth.dst: exact; hdr.eth.type: selector; } actions = { a1; }
               pna_implementation = sel; }
    table t3 { key = { hdr.eth.src: exact; } actions = { a1; } pna_implementation = ap; }
    table t4 { key = { hdr.eth.type: exact; } actions = { a1; } pna_implementation = ap; }
    table t5 { key = { hdr.eth.src: exact; meta.x: selector; } actions = { a1; }
               pna_implementation = other; }
    apply { t1.apply(); t2.apply(); t3.apply(); t4.apply(); t5.apply(); })";

// Converts the actions alone. The control is left to the tests, because converting it records the
// selector inputs, and one test depends on sel having none.
class Portable : public ::testing::Test {
 protected:
    ExternConversion c;
    void SetUp() override {
        ASSERT_TRUE(c.loadPna(pnaProgram(types, control))) << c.diagnostics.text();
        c.convertActions();
    }
    // Valid after convertControl, which fills the pipeline that this reads from.
    Util::JsonArray *profiles() {
        auto *pipeline = c.json->pipelines->at(0)->to<Util::JsonObject>();
        return pipeline->getAs<Util::JsonArray>("action_profiles");
    }
    /// Converts the instance `name` of the main control on its own.
    void convertInstance(const char *name) {
        const auto *decl = c.find<IR::Declaration_Instance>(cstring(name));
        // On failure this returns from the helper alone and the calling test goes on. Fatal gtest
        // assertions also require the enclosing function to return void.
        ASSERT_NE(decl, nullptr) << name;
        const auto *eb = VESKA::instanceBlock(&c.structure, decl)->to<IR::ExternBlock>();
        ExternConverter::cvtExternInstance(c.ctx, decl, eb, true);
    }
    // Reads the real number, which shape() replaces by #, so that ids can be compared with one
    // another.
    static long long id(Util::IJson *json) {
        return static_cast<long long>(
            json->to<Util::JsonObject>()->getAs<Util::JsonValue>("id")->getIntValue());
    }
};

TEST_F(Portable, RandomAndDigestPrimitives) {
    auto *primitives = c.primitives("C.a1");
    ASSERT_NE(primitives, nullptr);
    ASSERT_EQ(primitives->size(), 3u);
    // The instance draws into the destination; the position is the call's,
    // not the method's in the architecture file.
    EXPECT_EQ(shape(primitives->at(1)),
              R"({"op":"_Random_read","parameters":[{"type":"extern","value":"C.rnd"},)"
              R"({"type":"field","value":["scalars","meta_t.r"]}],"source_info":{}})");
    // Uses text() because shape() blanks the source_info, which is where the file name would be.
    EXPECT_EQ(text(primitives->at(1)).find("pna.p4"), std::string::npos)
        << text(primitives->at(1));
    auto *learn = c.json->learn_lists->at(0)->to<Util::JsonObject>();
    // The list is called "digest" because pack was written without a type argument; its elements
    // follow the order of the packed fields.
    EXPECT_EQ(shape(learn),
              R"({"id":#,"name":"digest","source_info":{},"elements":[)"
              R"({"type":"field","value":["eth","src"]},)"
              R"({"type":"field","value":["scalars","meta_t.x"]}]})");
    std::string digest = shape(primitives->at(2));
    // The digest refers to its learn list by id, written as a hex string. That parameter is not an
    // "id" key, so shape() leaves it alone and the expected text has to be built from the list's
    // actual id.
    EXPECT_EQ(digest, R"({"op":"generate_digest","parameters":[{"type":"hexstr","value":")" +
                          std::string(VESKA::stringRepr(id(learn), 4)) +
                          R"("}],"source_info":{}})");
}

TEST_F(Portable, ProfilesAndSelectorsWrittenOnce) {
    c.convertControl();
    EXPECT_EQ(c.diagnostics.errors(), 0u) << c.diagnostics.text();
    // The profiles come in declaration order. The selector input is the key marked selector,
    // eth.type, listed once although both t1 and t2 supply it. TARGET_DEFAULT is written as crc16.
    EXPECT_EQ(shape(profiles()),
              R"([{"name":"C.ap","id":#,"source_info":{},"max_size":128},)"
              R"({"name":"C.sel","id":#,"source_info":{},"max_size":64,)"
              R"("selector":{"algo":"crc32","input":[{"type":"field","value":["eth","type"]}]}},)"
              R"({"name":"C.other","id":#,"source_info":{},"max_size":32,)"
              R"("selector":{"algo":"crc16","input":[)"
              R"({"type":"field","value":["scalars","meta_t.x"]}]}}])");
    // An id per object written, none for the second sight of one.
    EXPECT_EQ(id(profiles()->at(1)), id(profiles()->at(0)) + 1);
    EXPECT_EQ(id(profiles()->at(2)), id(profiles()->at(1)) + 1);
    // Of Random, Digest and Checksum instances, only the Random has an
    // object of its own, its range in hex strings of its type's width.
    EXPECT_EQ(shape(c.json->extern_instances),
              R"([{"name":"C.rnd","id":#,"type":"Random","source_info":{},"attribute_values":[)"
              R"({"name":"min","type":"hexstr","value":"0x00000005"},)"
              R"({"name":"max","type":"hexstr","value":"0x00000064"}]}])");
}

TEST_F(Portable, AnUnreferencedSelectorIsWarnedAboutAndTakesAnId) {
    // Instances are converted one by one here without convertControl, so the array they are
    // appended to is set up by hand.
    c.ctx->actionProfiles = new Util::JsonArray();
    convertInstance("ap");
    convertInstance("sel");  // no table has recorded its inputs
    auto *other = c.find<IR::Declaration_Instance>("other"_cs);
    // An entry with no expressions is enough for other to count as referenced: what matters is
    // that the declaration is recorded, not that it has inputs.
    c.ctx->selectorInputs.emplace(other, std::vector<const IR::Expression *>{});
    convertInstance("other");
    EXPECT_TRUE(c.diagnostics.says("Action selector 'C.sel' is never referenced by a table and "
                                   "cannot be included in veska JSON") ||
                c.diagnostics.says("is never referenced by a table and cannot be included in "
                                   "veska JSON"))
        << c.diagnostics.text();
    ASSERT_EQ(c.ctx->actionProfiles->size(), 2u);
    // If ap has id n, sel uses up n + 1 without being written and other gets n + 2. The order of
    // the three conversions above is what makes the gap visible.
    EXPECT_EQ(id(c.ctx->actionProfiles->at(1)), id(c.ctx->actionProfiles->at(0)) + 2);
}

TEST_F(Portable, DigestNamedAfterItsStructTypeArgument) {
    // The learn list takes the name of a struct given as the call's type
    // argument; anything else named there is a model error.
    // Named variables, not a structured binding: clang 14 lets no lambda
    // capture one.
    const auto call = c.externCall("pack");
    const auto *pack = call.first;
    const auto *em = call.second;
    ASSERT_NE(em, nullptr);
    const auto *dg = c.find<IR::Declaration_Instance>("dg"_cs);
    const auto *learnType = dg->type->to<IR::Type_Specialized>()->arguments->at(0);
    const IR::Type *headerType = nullptr;
    forAllMatching<IR::StructField>(c.program, [&](const IR::StructField *f) {
        if (f->name.name == "eth" && headerType == nullptr) headerType = f->type;
    });
    // Both types must be plain type names, so that the different outcomes below come from struct
    // against header and not from the form of the argument.
    ASSERT_TRUE(learnType->is<IR::Type_Name>() && headerType->is<IR::Type_Name>());
    // Works on a clone, since the call in the program is const and is used for both types. The
    // method and statement are passed on unchanged.
    auto withType = [&](const IR::Type *type) {
        auto *call = pack->methodCall->clone();
        call->typeArguments = new IR::Vector<IR::Type>({type});
        return ExternConverter::cvtExternObject(c.ctx, em, call, pack, true);
    };
    EXPECT_NE(withType(learnType), nullptr);
    // The fixture's convertActions has already added a list for the original call, so the new one
    // is the last.
    EXPECT_EQ(text(c.json->learn_lists->back()->to<Util::JsonObject>()->at("name")),
              R"("learn_t")");
    EXPECT_EQ(withType(headerType), nullptr);
    EXPECT_TRUE(c.diagnostics.says("expected a struct type. Are you using an up-to-date "
                                   "v1model.p4?"))
        << c.diagnostics.text();
}

TEST(SelectorAlgorithm, OnlyTheTargetsHashesSelect) {
    ExternConversion c;
    ASSERT_TRUE(c.loadPna(pnaProgram(types, R"(
    ActionSelector(PNA_HashAlgorithm_t.ONES_COMPLEMENT16, 64, 10) sel;
    action a1() { meta.x = 1; }
    table t1 { key = { hdr.eth.dst: exact; hdr.eth.type: selector; } actions = { a1; }
               pna_implementation = sel; }
    apply { t1.apply(); })")))
        << c.diagnostics.text();
    // The selector has a table and a selector key, which leaves its hash algorithm as the reason
    // for refusal. The profile must then be missing from the output, not written without an
    // algorithm.
    c.convertActions();
    c.convertControl();
    EXPECT_TRUE(c.diagnostics.says("unsupported hash algorithm for action selector"))
        << c.diagnostics.text();
    auto *pipeline = c.json->pipelines->at(0)->to<Util::JsonObject>();
    EXPECT_EQ(text(pipeline->at("action_profiles")), "[]");
}

TEST(RandomAndDigestCalls, WrongArgumentCounts) {
    // Seen through the converters directly: type checking keeps such calls
    // out of a program.
    ExternConversion c;
    ASSERT_TRUE(c.loadPna(pnaProgram(types, control))) << c.diagnostics.text();
    forAllMatching<IR::MethodCallStatement>(c.program, [&](const IR::MethodCallStatement *s) {
        auto *mi = MethodInstance::resolve(s->methodCall, &c.refMap, &c.typeMap);
        auto *em = mi ? mi->to<ExternMethod>() : nullptr;
        // Skips the table applies, which do not resolve to an extern method. The Random draw is
        // never visited, being an assignment and not a call statement.
        if (em == nullptr || em->originalExternType->name.name != "Digest") return;
        auto *call = s->methodCall->clone();
        call->arguments = new IR::Vector<IR::Argument>();
        EXPECT_EQ(ExternConverter::cvtExternObject(c.ctx, em, call, s, true), nullptr);
    });
    // Also guards the loop above: had no Digest call been visited, nothing would have been
    // reported and this would fail.
    EXPECT_TRUE(c.diagnostics.says("Expected 1 arguments for")) << c.diagnostics.text();
}

}  // namespace
}  // namespace P4::Test
