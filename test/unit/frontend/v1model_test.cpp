/*
 * Holds the C++ description of the v1model architecture, `V1Model::instance`, against fixed values
 * and against the preprocessed text of v1model.p4. The first two tests look at the description
 * alone: names, parameter indexes and types. The parameterized tests preprocess the file once
 * without a define and once with the current version, then use names from the description to query
 * the text through `P4Text`. A name changed on one side only therefore fails here. The last test
 * sets the version inside a program instead of by a preprocessor argument.
 */
#include "frontends/p4-14/fromv1.0/v1model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ir/ir.h"
#include "test/unit/frontend/p4_text.h"

namespace P4::Test {
namespace {

using P4V1::V1Model;

// Gives the bare name as a std::string, the form in which the queries on the file text take names
// and the expected lists hold them.
std::string s(const Model::Elem &e) { return e.name.string(); }

// Takes pointers to the common base, so one list can mix parameters of different model types. The
// order is kept, because callers compare the result position by position with a parameter list.
std::vector<std::string> paramNames(std::initializer_list<const Model::Param_Model *> ps) {
    std::vector<std::string> names;
    for (const auto *p : ps) names.push_back(s(*p));
    return names;
}

TEST(V1Model, BlocksAndTheirParameters) {
    const auto &v1 = V1Model::instance;
    EXPECT_EQ(v1.file, "v1model.p4");
    // The order counts: the same six names in the same order are later compared with the
    // parameters of the package in the file.
    EXPECT_EQ(std::vector<std::string>({s(v1.sw.parser), s(v1.sw.verify), s(v1.sw.ingress),
                                        s(v1.sw.egress), s(v1.sw.compute), s(v1.sw.deparser)}),
              (std::vector<std::string>{"p", "vr", "ig", "eg", "ck", "dep"}));
    // Indexes count from zero. The parser takes packet, headers, metadata and then standard
    // metadata, which gives 3; ingress and egress have no packet parameter, so theirs is 2.
    EXPECT_EQ(v1.parser.standardMetadata.index, 3U);
    EXPECT_EQ(v1.ingress.standardMetadata.index, 2U);
    EXPECT_EQ(v1.egress.standardMetadata.index, 2U);
    EXPECT_EQ(v1.deparser.headers.index, 1U);
    // The packet types come from the core library.
    EXPECT_EQ(v1.parser.packet.type.name, P4CoreLibrary::instance().packetIn.name);
    EXPECT_EQ(v1.deparser.packet.type.name, P4CoreLibrary::instance().packetOut.name);
    EXPECT_EQ(v1.ingress.headers.type.name, v1.headersType.name);
    EXPECT_EQ(v1.egress.metadata.type.name, v1.metadataType.name);
    EXPECT_EQ(v1.parser.standardMetadata.type.name, "standard_metadata_t");
}

TEST(V1Model, EnumsTablePropertiesAndVersions) {
    const auto &v1 = V1Model::instance;
    EXPECT_EQ(v1.tableAttributes.defaultTableSize, 1024U);
    EXPECT_EQ(s(v1.tableAttributes.tableImplementation), "implementation");
    EXPECT_EQ(s(v1.tableAttributes.supportTimeout), "support_timeout");
    // The casts give all five list elements one pointer type. Without them the element type of the
    // braced list could not be deduced from pointers to different models.
    for (const P4V1::CounterOrMeter_Model *m :
         {&v1.counterOrMeter, static_cast<const P4V1::CounterOrMeter_Model *>(&v1.counter),
          static_cast<const P4V1::CounterOrMeter_Model *>(&v1.meter),
          static_cast<const P4V1::CounterOrMeter_Model *>(&v1.directCounter),
          static_cast<const P4V1::CounterOrMeter_Model *>(&v1.directMeter)}) {
        EXPECT_EQ(s(m->counterType.both), "packets_and_bytes") << s(*m);
        // Counter and meter enums are separate, but their members for packets and for bytes must
        // share names in all five models.
        EXPECT_EQ(m->counterType.packets.name, m->meterType.packets.name) << s(*m);
        EXPECT_EQ(m->counterType.bytes.name, m->meterType.bytes.name) << s(*m);
    }
    // A dollar sign cannot occur in a P4 identifier, so the name of the generic model never equals
    // that of a declared extern.
    EXPECT_EQ(s(v1.counterOrMeter), "$");
    EXPECT_EQ(std::string(V1Model::versionCurrent), "20200408");
    EXPECT_EQ(std::string(V1Model::versionInitial), "20180101");
    // Widths are the shared unsigned bit<32>.
    for (auto w : {v1.truncate.lengthType, v1.counter.sizeType, v1.actionSelector.widthType,
                   v1.clone.sessionType, v1.digestReceiver.receiverType, v1.registers.sizeType})
        EXPECT_EQ(w, IR::Type_Bits::get(32, false));
}

/// v1model.p4 as the compiler sees it at one version.
struct Version {
    // Becomes part of the generated test name, so it must keep to characters that googletest
    // accepts there, such as letters and digits.
    const char *name;
    // Extra preprocessor arguments; an empty list leaves the version to the default in the file.
    std::vector<std::string> defines;
    // The version as it must be spelled in the preprocessed text.
    const char *value;
    // True where counter, meter and register take their index type as a type parameter.
    bool indexTypeParams;
};

// Found by googletest through argument-dependent lookup, so it must stay in the namespace of
// `Version`. It shows the case by name in test output.
void PrintTo(const Version &v, std::ostream *out) { *out << v.name; }

class V1ModelFile : public ::testing::TestWithParam<Version> {};

// The second case takes its define from `versionCurrent` but spells the expected value out, so a
// new current version needs an edit here as well.
INSTANTIATE_TEST_SUITE_P(Versions, V1ModelFile,
                         ::testing::Values(Version{"Default", {}, "20180101", false},
                                           Version{"Current",
                                                   {std::string("-DV1MODEL_VERSION=") +
                                                    V1Model::versionCurrent},
                                                   "20200408", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(V1ModelFile, PreprocessesToAPlainVersionConstant) {
    auto run = preprocess(includeDir() + "/v1model.p4", GetParam().defines);
    ASSERT_EQ(run.status, 0) << run.err;
    // No redefinition warning: the file's default never overrides a -D.
    EXPECT_EQ(run.err, "");
    std::smatch m;
    // The match results hold iterators into this string and are read after the search, so it needs
    // a name and must outlive them.
    const std::string text = P4Text(run.out).str();
    ASSERT_TRUE(std::regex_search(
        text, m, std::regex("\\bconst\\s+bit<32>\\s+__v1model_version\\s*=\\s*(\\w+)\\s*;")));
    // The captured word is compared as text. A macro name left unexpanded would be captured too
    // and would differ from the digits expected.
    EXPECT_EQ(m[1].str(), GetParam().value);
}

TEST_P(V1ModelFile, DeclaresTheBlocksOfTheDescription) {
    const auto &v1 = V1Model::instance;
    P4Text file = preprocessed("v1model.p4", GetParam().defines);

    // The result tests false when the file has no such block, hence an assertion before each
    // dereference.
    auto sw = file.block("package", s(v1.sw));
    ASSERT_TRUE(sw);
    EXPECT_EQ(P4Text::names(*sw),
              (std::vector<std::string>{s(v1.sw.parser), s(v1.sw.verify), s(v1.sw.ingress),
                                        s(v1.sw.egress), s(v1.sw.compute), s(v1.sw.deparser)}));

    // The generated blocks use the parameter names of the block types.
    auto parser = file.block("parser", "Parser");
    ASSERT_TRUE(parser);
    EXPECT_EQ(P4Text::names(*parser),
              paramNames({&v1.parser.packet, &v1.parser.headers, &v1.parser.metadata,
                          &v1.parser.standardMetadata}));
    EXPECT_EQ((*parser)[0].type, s(v1.parser.packet.type));
    EXPECT_EQ((*parser)[3].type, s(v1.standardMetadataType));
    for (const char *control : {"Ingress", "Egress"}) {
        auto c = file.block("control", control);
        ASSERT_TRUE(c) << control;
        // Both controls are held against the ingress parameters, so Egress must use the same three
        // names in the same order as Ingress.
        EXPECT_EQ(P4Text::names(*c), paramNames({&v1.ingress.headers, &v1.ingress.metadata,
                                                  &v1.ingress.standardMetadata}));
        EXPECT_EQ((*c)[2].type, s(v1.standardMetadataType));
    }
    for (const char *control : {"VerifyChecksum", "ComputeChecksum"}) {
        auto c = file.block("control", control);
        ASSERT_TRUE(c) << control;
        // Only the first parameter is compared, and for both checksum controls it is the headers
        // name of the verify block.
        EXPECT_EQ((*c)[0].name, s(v1.verify.headers));
    }
    auto dep = file.block("control", "Deparser");
    ASSERT_TRUE(dep);
    EXPECT_EQ(P4Text::names(*dep), paramNames({&v1.deparser.packet, &v1.deparser.headers}));
    EXPECT_EQ((*dep)[0].type, s(v1.deparser.packet.type));

    auto fields = file.structFields(s(v1.standardMetadataType));
    // The exact count means that a field added to the standard metadata struct needs a change here
    // too.
    EXPECT_EQ(fields.size(), 16U);
    EXPECT_NE(std::find(fields.begin(), fields.end(), s(v1.egressSpec)), fields.end());
    // Programs at the first version declare their own PortId_t.
    EXPECT_FALSE(file.contains("\\bPortId_t\\b"));
}

TEST_P(V1ModelFile, DeclaresTheEnumsAndMatchKindsOfTheDescription) {
    const auto &v1 = V1Model::instance;
    P4Text file = preprocessed("v1model.p4", GetParam().defines);
    const auto &ct = v1.counter.counterType;
    // Whole vectors are compared, here and for the enums below, so the members must come in this
    // order and an additional one fails.
    EXPECT_EQ(file.enumMembers(s(ct)),
              (std::vector<std::string>{s(ct.packets), s(ct.bytes), s(ct.both)}));
    const auto &mt = v1.meter.meterType;
    // Unlike the counter enum, this one has just two members, with none for packets and bytes
    // together.
    EXPECT_EQ(file.enumMembers(s(mt)), (std::vector<std::string>{s(mt.packets), s(mt.bytes)}));
    const auto &a = v1.algorithm;
    EXPECT_EQ(file.enumMembers(s(a)),
              (std::vector<std::string>{s(a.crc32), s(a.crc32_custom), s(a.crc16),
                                        s(a.crc16_custom), s(a.random), s(a.identity),
                                        s(a.csum16), s(a.xor16)}));
    const auto &cl = v1.clone.cloneType;
    EXPECT_EQ(file.enumMembers(s(cl)), (std::vector<std::string>{s(cl.i2e), s(cl.e2e)}));
    auto kinds = file.matchKinds();
    // Only presence is required, so the file may declare other match kinds without failing the
    // test.
    for (const auto *k : {&v1.rangeMatchType, &v1.optionalMatchType, &v1.selectorMatchType})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), s(*k)), kinds.end()) << s(*k);
}

TEST_P(V1ModelFile, DeclaresTheExternsOfTheDescription) {
    const auto &v1 = V1Model::instance;
    P4Text file = preprocessed("v1model.p4", GetParam().defines);
    struct Case {
        // Bound to the base part of a model inside the static instance, so nothing is copied and
        // any model can stand in the table.
        const Model::Elem &ext;
        // The complete constructor parameter list, in order.
        std::vector<std::string> ctorParams;
        // Methods that must be declared exactly once; when empty, only the constructor is checked.
        std::vector<const Model::Elem *> methods;
    } cases[] = {
        {v1.counter, {s(v1.counter.sizeParam), s(v1.counter.typeParam)}, {&v1.counter.increment}},
        {v1.meter, {s(v1.meter.sizeParam), s(v1.meter.typeParam)}, {&v1.meter.executeMeter}},
        {v1.directCounter, {s(v1.directCounter.typeParam)}, {&v1.directCounter.count}},
        {v1.directMeter, {s(v1.directMeter.typeParam)}, {&v1.directMeter.read}},
        {v1.registers, {s(v1.registers.sizeParam)}, {&v1.registers.read, &v1.registers.write}},
        {v1.actionProfile, {s(v1.actionProfile.sizeParam)}, {}},
        {v1.actionSelector,
         {s(v1.actionSelector.algorithmParam), s(v1.actionSelector.sizeParam), "outputWidth"},
         {}},
    };
    for (const auto &c : cases) {
        // A constructor is looked up as a method with the name of its extern. A second overload
        // would make the size 2 and stop the test before `ctors[0]` is compared.
        auto ctors = file.methods(s(c.ext), s(c.ext));
        ASSERT_EQ(ctors.size(), 1U) << s(c.ext);
        EXPECT_EQ(P4Text::names(ctors[0]), c.ctorParams) << s(c.ext);
        for (const auto *m : c.methods)
            EXPECT_EQ(file.methods(s(c.ext), s(*m)).size(), 1U) << s(c.ext) << "." << s(*m);
    }

    const std::vector<const Model::Elem *> functions = {
        &v1.truncate, &v1.random, &v1.clone,
          &v1.clone.cloneWithFieldList, &v1.resubmit, &v1.recirculate, &v1.digestReceiver,
          &v1.hash, &v1.markToDrop, &v1.verifyChecksum, &v1.updateChecksum,
          &v1.verifyChecksumWithPayload, &v1.updateChecksumWithPayload, &v1.logMsg};
    // One declaration is enough here, since some of these functions are overloaded; exact counts
    // follow for two of them.
    for (const auto *f : functions)
        EXPECT_FALSE(file.functions(s(*f)).empty()) << s(*f);
    // Each entry pairs something with its parameter list, which is `second`. So `[0].second[0]` is
    // the first parameter of the first declared form, and for clone `[0].second[1]` is the second
    // one, the session.
    EXPECT_EQ(file.functions(s(v1.truncate))[0].second[0].type, "bit<32>");
    EXPECT_EQ(file.functions(s(v1.digestReceiver))[0].second[0].type, "bit<32>");
    EXPECT_EQ(file.functions(s(v1.clone))[0].second[1].type, "bit<32>");
    // Both forms of mark_to_drop and of log_msg.
    EXPECT_EQ(file.functions(s(v1.markToDrop)).size(), 2U);
    EXPECT_EQ(file.functions(s(v1.logMsg)).size(), 2U);
}

// From 20200408 on, the index type of counter, meter and register is a type
// parameter; before, indexes are bit<32>.
TEST_P(V1ModelFile, IndexTypesFollowTheVersion) {
    const auto &v1 = V1Model::instance;
    P4Text file = preprocessed("v1model.p4", GetParam().defines);
    bool current = GetParam().indexTypeParams;
    // For the register the default version gives "T" and the current one "T, I": its value type is
    // a parameter in both, and only the index type is added.
    EXPECT_EQ(file.externTypeParams(s(v1.counter)), current ? "I" : "");
    EXPECT_EQ(file.externTypeParams(s(v1.meter)), current ? "I" : "");
    EXPECT_EQ(file.externTypeParams(s(v1.registers)), current ? "T, I" : "T");
    // The direct externs have the same type parameters in both versions, so no choice by version
    // is made for them.
    EXPECT_EQ(file.externTypeParams(s(v1.directMeter)), "T");
    EXPECT_EQ(file.externTypeParams(s(v1.directCounter)), "");
    const std::string index = current ? "I" : "bit<32>";
    EXPECT_EQ(file.methods(s(v1.counter), s(v1.counter.increment))[0][0].type, index);
    EXPECT_EQ(file.methods(s(v1.meter), s(v1.meter.executeMeter))[0][0].type, index);
    // `read` returns its value through an out parameter placed first, so its index is at position
    // 1, while `write` has the index at position 0.
    auto read = file.methods(s(v1.registers), s(v1.registers.read))[0];
    EXPECT_EQ(read[0].direction, "out");
    EXPECT_EQ(read[1].type, index);
    EXPECT_EQ(file.methods(s(v1.registers), s(v1.registers.write))[0][0].type, index);
}

// The printer writes the version as a #define before its include line.
TEST(V1ModelFile, DefinitionBeforeTheIncludeWins) {
    // The define has to stand before the v1model include, as the file reads the macro while it is
    // being included. No preprocessor argument sets the version here, so this is not a
    // parameterized test.
    auto run = preprocessProgram(
        "#include <core.p4>\n#define V1MODEL_VERSION 20200408\n#include <v1model.p4>\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    P4Text text(run.out);
    EXPECT_TRUE(text.contains("__v1model_version\\s*=\\s*20200408\\s*;"));
    EXPECT_EQ(text.externTypeParams("counter"), "I");
}

}  // namespace
}  // namespace P4::Test
