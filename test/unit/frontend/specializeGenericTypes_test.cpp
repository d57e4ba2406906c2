// Signatures and debug text of generic-type specialization.

#include "frontends/p4/specializeGenericTypes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace P4::Test {
namespace {

// Builds the type use name<arguments> by hand; the name is not resolved to any declaration here.
const IR::Type_Specialized* use(const char* name, IR::Vector<IR::Type> arguments) {
    return new IR::Type_Specialized(new IR::Type_Name(IR::ID(name)),
                                    new IR::Vector<IR::Type>(arguments));
}

TEST(SpecSignature, CandidateNamesAndOrder) {
    // The candidate joins the base name and each argument with underscores, while a nested use
    // runs together: S<P<bit<8>>> gives S_Pbit8. Signedness shows too, as a signed width of 16
    // becomes int16 and an unsigned 32 becomes bit32.
    struct {
        const IR::Type_Specialized* use;
        std::string candidate;
        std::string text;
    } cases[] = {
        {use("S", {IR::Type_Bits::get(8)}), "S_bit8", "S<bit<8>>"},
        {use("Pair", {IR::Type_Bits::get(16, true), IR::Type_Bits::get(32)}),
         "Pair_int16_bit32", "Pair<int<16>,bit<32>>"},
        {use("S", {use("P", {IR::Type_Bits::get(8)})}), "S_Pbit8", "S<P<bit<8>>>"},
    };
    for (const auto& c : cases) {
        auto signature = SpecSignature::get(c.use);
        // Stops the test on an empty optional, which the lines below dereference.
        ASSERT_TRUE(signature.has_value());
        EXPECT_EQ(signature->candidateName(), c.candidate);
        EXPECT_EQ(toString(*signature), c.text);
    }
    // A type variable among the arguments gives no signature.
    EXPECT_FALSE(SpecSignature::get(use("S", {new IR::Type_Var(IR::ID("T"))})).has_value());
    // The first signature's arguments are a prefix of the second's, and the shorter one must sort
    // first. The three checks cover both directions and that nothing is less than itself, as an
    // ordered map key requires.
    auto a = *SpecSignature::get(use("S", {IR::Type_Bits::get(8)}));
    auto b = *SpecSignature::get(use("S", {IR::Type_Bits::get(8), IR::Type_Bits::get(8)}));
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < a);
}

TEST(TypeSpecializationMap, DebugText) {
    TypeSpecializationMap empty;
    std::ostringstream none;
    empty.dbprint(none);
    EXPECT_EQ(none.str(), "");

    const auto* s = use("S", {IR::Type_Bits::get(8)});
    const auto* decl = new IR::Type_Struct(IR::ID("S"), IR::IndexedVector<IR::StructField>());
    // The empty braces leave the insertion list empty, which prints as "()" below.
    TypeSpecialization entry("S_bit8"_cs, s, decl, {}, s->arguments);
    std::ostringstream text;
    entry.dbprint(text);
    EXPECT_NE(text.str().find(" as <nullptr> inserted at ()"), std::string::npos) << text.str();
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(text.str().rfind("Specializing:", 0), 0u) << text.str();

    // With names present the list is padded inside the parentheses and separated by commas.
    entry.insertion = {"a"_cs, "b"_cs};
    std::ostringstream two;
    entry.dbprint(two);
    EXPECT_NE(two.str().find(" inserted at ( a, b )"), std::string::npos) << two.str();

    TypeSpecializationMap map;
    // The map stores the address of the local entry, which therefore has to stay alive while the
    // map is printed.
    map.map.emplace(*SpecSignature::get(s), &entry);
    std::ostringstream line;
    map.dbprint(line);
    EXPECT_EQ(line.str().rfind("S<bit<8>> => Specializing:", 0), 0u) << line.str();
    // An entry's line ends in a newline, whereas the empty map above prints nothing at all.
    EXPECT_EQ(line.str().back(), '\n');
}

}  // namespace
}  // namespace P4::Test
