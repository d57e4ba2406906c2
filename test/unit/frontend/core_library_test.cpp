/*
 * Checks the compiler's built-in model of the P4 core library first against literal names, codes
 * and widths, then against the text of core.p4. The early tests read only the singleton returned
 * by P4CoreLibrary::instance(). The later ones load P4 files, mostly through the preprocessor, and
 * search the resulting text with P4Text, so they need the include directory at hand.
 * AgreesWithCoreP4 ties the two sides together by looking up names taken from the model in the
 * declarations of core.p4. A change to a name, an error code or an overload therefore has to be
 * made on both sides and in the tables here.
 */
#include "frontends/p4/coreLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/exceptions.h"
#include "test/unit/frontend/p4_text.h"

namespace P4::Test {
namespace {

TEST(CoreLibrary, OneInstanceWithFixedNames) {
    auto &lib = P4CoreLibrary::instance();
    EXPECT_EQ(&lib, &P4CoreLibrary::instance());

    struct Case {
        // Refers to a member of the singleton, so the table copies no model and the reference
        // stays good for the whole test.
        const Model::Elem &elem;
        const char *name;
    } cases[] = {
        {lib.noAction, "NoAction"},       {lib.exactMatch, "exact"},
        {lib.ternaryMatch, "ternary"},    {lib.lpmMatch, "lpm"},
        {lib.packetIn, "packet_in"},      {lib.packetIn.extract, "extract"},
        {lib.packetIn.lookahead, "lookahead"}, {lib.packetIn.advance, "advance"},
        {lib.packetIn.length, "length"},  {lib.packetOut, "packet_out"},
        {lib.packetOut.emit, "emit"},
    };
    for (const auto &c : cases) {
        // Interned: passes compare these by identity.
        EXPECT_EQ(c.elem.name, cstring(c.name));
        // On two const char pointers EXPECT_EQ compares addresses, not characters, so this holds
        // only when both names lead to one interned buffer.
        EXPECT_EQ(c.elem.name.c_str(), cstring(c.name).c_str());
    }
    // AgreesWithCoreP4 turns this number into the text "bit<32>" and expects it as the type of
    // extract's second parameter.
    EXPECT_EQ(lib.packetIn.extractSizeWidth, 32);
}

TEST(CoreLibrary, StandardErrorsHaveTheirNamesAndCodes) {
    auto &lib = P4CoreLibrary::instance();
    struct Case {
        const P4Exception_Model &model;
        const char *name;
        // Doubles as an index: AgreesWithCoreP4 uses the same value to pick the name out of the
        // error members in core.p4.
        int code;
    } cases[] = {
        {lib.noError, "NoError", 0},
        {lib.packetTooShort, "PacketTooShort", 1},
        {lib.noMatch, "NoMatch", 2},
        {lib.stackOutOfBounds, "StackOutOfBounds", 3},
        {lib.headerTooShort, "HeaderTooShort", 4},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.model.name, cstring(c.name));
        EXPECT_EQ(static_cast<int>(c.model.exc), c.code);
    }
    // Built straight from the enumerator, which shows that the constructor itself derives the name
    // from the code.
    EXPECT_EQ(P4Exception_Model(StandardExceptions::ParserTimeout).name, cstring("ParserTimeout"));
}

TEST(CoreLibrary, UnknownStandardErrorIsAnInternalError) {
    try {
        // The constructor has to throw for 6, so the FAIL below runs only if a model was made
        // after all.
        P4Exception_Model bad(static_cast<StandardExceptions>(6));
        FAIL() << "made a model named " << bad.name;
    } catch (const Util::CompilerBug &bug) {
        EXPECT_NE(std::string(bug.what()).find("Unhandled case"), std::string::npos) << bug.what();
    }
}

// core.p4 must declare what the library names, in the same places.
TEST(CoreLibrary, AgreesWithCoreP4) {
    auto run = preprocess(includeDir() + "/core.p4");
    ASSERT_EQ(run.status, 0) << run.err;
    P4Text core(run.out);
    auto &lib = P4CoreLibrary::instance();

    // Error codes are positions in the error declaration.
    auto errors = core.errorMembers();
    // Comparing whole vectors pins the order as well as the names; inserting an error in the
    // middle would shift the codes after it.
    EXPECT_EQ(errors, (std::vector<std::string>{"NoError", "PacketTooShort", "NoMatch",
                                                "StackOutOfBounds", "HeaderTooShort",
                                                "ParserTimeout", "ParserInvalidArgument"}));
    for (const auto *e : {&lib.noError, &lib.packetTooShort, &lib.noMatch, &lib.stackOutOfBounds,
                          &lib.headerTooShort}) {
        // The bound is asserted first because indexing a vector past its end is undefined
        // behaviour, not a test failure.
        ASSERT_LT(static_cast<size_t>(e->exc), errors.size());
        EXPECT_EQ(errors[static_cast<size_t>(e->exc)], e->name.string_view());
    }

    auto kinds = core.matchKinds();
    EXPECT_EQ(kinds, (std::vector<std::string>{lib.exactMatch.name.c_str(),
                                               lib.ternaryMatch.name.c_str(),
                                               lib.lpmMatch.name.c_str()}));

    // Any spacing is accepted, but the parameter list and the body must both be empty: "action
    // NoAction() {}" matches, "action NoAction(bit<8> x) {}" does not.
    EXPECT_TRUE(core.contains("\\baction\\s+" + std::string(lib.noAction.name.c_str()) +
                              "\\s*\\(\\s*\\)\\s*\\{\\s*\\}"));

    const std::string in = lib.packetIn.name.c_str();
    auto extracts = core.methods(in, lib.packetIn.extract.name.c_str());
    // The overloads are told apart by position: the one-parameter form comes first, the form with
    // a size second. The assertion guards the indexing below.
    ASSERT_EQ(extracts.size(), 2U);
    EXPECT_EQ(extracts[0].size(), 1U);
    ASSERT_EQ(extracts[1].size(), 2U);
    EXPECT_EQ(extracts[1][1].type, "bit<" + std::to_string(lib.packetIn.extractSizeWidth) + ">");
    EXPECT_EQ(core.methods(in, lib.packetIn.lookahead.name.c_str()).size(), 1U);
    EXPECT_EQ(core.methods(in, lib.packetIn.advance.name.c_str()).size(), 1U);
    EXPECT_EQ(core.methods(in, lib.packetIn.length.name.c_str()).size(), 1U);
    // Extern objects without constructors: programs cannot make them.
    EXPECT_TRUE(core.methods(in, in).empty());
    const std::string out = lib.packetOut.name.c_str();
    EXPECT_EQ(core.methods(out, lib.packetOut.emit.name.c_str()).size(), 1U);
    // A P4 constructor bears the name of its extern, so a search for methods called packet_out
    // inside packet_out would find one.
    EXPECT_TRUE(core.methods(out, out).empty());
}

TEST(CoreLibrary, CoreP4DeclaresTheCheckFunctions) {
    P4Text core = preprocessed("core.p4");
    struct Case {
        const char *name;
        std::vector<std::string> types;
        std::vector<std::string> directions;
    } cases[] = {
        {"verify", {"bool", "error"}, {"in", "in"}},
        {"assert", {"bool"}, {"in"}},
        {"assume", {"bool"}, {"in"}},
    };
    for (const auto &c : cases) {
        auto overloads = core.functions(c.name);
        // Asserted, since the lines below read overloads[0]: its first part is the return type,
        // its second the parameter list.
        ASSERT_EQ(overloads.size(), 1U) << c.name;
        EXPECT_EQ(overloads[0].first, "void") << c.name;
        std::vector<std::string> types, directions;
        for (auto &p : overloads[0].second) {
            types.push_back(p.type);
            directions.push_back(p.direction);
        }
        // Comparing whole vectors also checks the number and order of the parameters.
        EXPECT_EQ(types, c.types) << c.name;
        EXPECT_EQ(directions, c.directions) << c.name;
    }
    auto asserts = core.functions("static_assert");
    ASSERT_EQ(asserts.size(), 2U);
    EXPECT_EQ(asserts[0].second.size(), 2U);
    EXPECT_EQ(asserts[1].second.size(), 1U);
}

// assert and assume belong to core.p4 alone: a second declaration would
// clash in every program that includes both files.
TEST(CoreLibrary, ArchitectureFilesDoNotRedeclareCoreFunctions) {
    for (const char *file : {"pna.p4", "v1model.p4"}) {
        // Read without preprocessing: expanding the include of core.p4 would bring its own
        // declarations into the text and make the check fail.
        P4Text raw(readFile(includeDir() + "/" + file));
        for (const char *name : {"assert", "assume", "verify", "static_assert"})
            EXPECT_TRUE(raw.functions(name).empty()) << file << " declares " << name;
    }
}

// Every program includes core.p4 and an architecture file that includes it
// again; the guards must leave one copy of each declaration.
TEST(CoreLibrary, IncludeGuardsKeepOneCopy) {
    auto run = preprocessProgram(
        "#include <core.p4>\n#include <pna.p4>\n#include <core.p4>\n#include <v1model.p4>\n"
        "#include <pna.p4>\n#include <v1model.p4>\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // A preprocessor can warn and still exit with status 0, so the error stream has to be empty
    // too.
    EXPECT_EQ(run.err, "");
    P4Text text(run.out);
    for (const char *decl : {"\\bextern\\s+packet_in\\b", "\\baction\\s+NoAction\\b",
                             "\\bpackage\\s+PNA_NIC\\b", "\\bpackage\\s+V1Switch\\b"}) {
        std::regex re(decl);
        // A default-constructed sregex_iterator marks the end, so the distance is the number of
        // matches: 0 means the declaration was lost, 2 that a guard let a second copy through.
        auto n = std::distance(std::sregex_iterator(text.str().begin(), text.str().end(), re),
                               std::sregex_iterator());
        EXPECT_EQ(n, 1) << decl;
    }
}

}  // namespace
}  // namespace P4::Test
