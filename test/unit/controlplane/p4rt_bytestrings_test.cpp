// Byte strings of values at P4Runtime widths, and the widths of translated
// types.

#include <gtest/gtest.h>

#include "control-plane/bytestrings.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::ControlPlaneAPI {
namespace {

// A value, the width in bits it is encoded at, and the expected bytes.
struct ByteCase {
    int value;
    int width;
    std::string bytes;
};

// The length is the width rounded up to whole bytes, whatever the value: 1 on 9 bits takes two
// bytes, 00 01. The high byte comes first: 258 is 1 * 256 + 2, so 01 02 on 16 bits and 00 00 01 02
// on 32.
TEST(ByteStrings, PaddedBigEndianForm) {
    // Strings that contain a zero byte are built with an explicit length, because the constructor
    // from a plain literal stops at the first zero.
    const ByteCase cases[] = {
        {0, 1, std::string("\x00", 1)},
        {0, 16, std::string("\x00\x00", 2)},
        {1, 9, std::string("\x00\x01", 2)},
        {255, 8, "\xff"},
        {256, 9, std::string("\x01\x00", 2)},
        {258, 16, "\x01\x02"},
        {258, 32, std::string("\x00\x00\x01\x02", 4)},
    };
    for (const auto &c : cases) {
        P4::Test::Diagnostics diagnostics;
        auto bytes = stringReprConstant(c.value, c.width);
        ASSERT_TRUE(bytes.has_value()) << c.value << " on " << c.width;
        EXPECT_EQ(*bytes, c.bytes) << c.value << " on " << c.width;
        EXPECT_EQ(diagnostics.errors(), 0u);
    }
}

TEST(ByteStrings, Booleans) {
    P4::Test::Diagnostics diagnostics;
    // On one bit a boolean takes a full byte, 01 or 00.
    EXPECT_EQ(*stringRepr(new IR::BoolLiteral(true), 1), "\x01");
    EXPECT_EQ(*stringRepr(new IR::BoolLiteral(false), 1), std::string("\x00", 1));
}

// A value that does not fit its width, and the text its error has to contain.
struct BadCase {
    int value;
    int width;
    const char *message;
};

TEST(ByteStrings, UnrepresentableValuesAreReportedWithoutValue) {
    // Widths below 1 or narrower than the value come from translations the
    // program asked for: reported, never an internal failure.
    const BadCase cases[] = {
        {256, 8, "Cannot represent 256 on 8 bits"},
        {5, 0, "Cannot represent 5 on 0 bits"},
        {1, -3, "Cannot represent 1 on -3 bits"},
        {-1, 8, "-1: Negative values not supported yet"},
        {-1, 0, "-1: Negative values not supported yet"},
    };
    for (const auto &c : cases) {
        // A fresh capture for each case, so the count of one error below belongs to this case
        // alone.
        P4::Test::Diagnostics diagnostics;
        EXPECT_FALSE(stringReprConstant(c.value, c.width).has_value()) << c.message;
        EXPECT_EQ(diagnostics.errors(), 1u) << c.message;
        EXPECT_TRUE(diagnostics.says(c.message)) << diagnostics.text();
    }
}

// Builds a new type T over bit<9> that carries a translation annotation with the given arguments.
// The line number sets the position of the type.
IR::Type_Newtype *translatedType(std::initializer_list<const IR::Expression *> args,
                                 bool structured = false, unsigned line = 2) {
    IR::Vector<IR::Annotation> annotations;
    annotations.push_back(new IR::Annotation(P4::Test::position(), IR::ID("p4runtime_translation"),
                                             args, structured));
    return new IR::Type_Newtype(P4::Test::position(line), IR::ID("T"), annotations,
                                IR::Type_Bits::get(9));
}

// The expected widths, 32 and 0, both differ from the 9 bits of the underlying type, so falling
// back to that type would be noticed. 0 stands for a string on the controller's side, which has no
// fixed width.
TEST(ByteStrings, TranslationGivesTheControllersWidth) {
    P4::Test::Diagnostics diagnostics;
    TypeMap typeMap;
    auto *bits = translatedType({new IR::StringLiteral(cstring("u")), new IR::Constant(32)});
    EXPECT_EQ(getTypeWidth(*bits, typeMap), 32);
    auto *string =
        translatedType({new IR::StringLiteral(cstring("u")), new IR::StringLiteral(cstring("s"))});
    EXPECT_EQ(getTypeWidth(*string, typeMap), 0);
    TranslationAnnotation annotation;
    ASSERT_TRUE(hasTranslationAnnotation(string, &annotation));
    EXPECT_EQ(annotation.uri, "u");
    EXPECT_EQ(annotation.controllerType.kind, ControllerType::Type::SdnString);
    EXPECT_EQ(diagnostics.errors(), 0u);
}

TEST(ByteStrings, MalformedTranslationIsReportedAndIgnored) {
    struct Case {
        IR::Type_Newtype *type;
        const char *message;
    };
    P4::Test::Diagnostics diagnostics;
    const Case cases[] = {
        {translatedType({new IR::StringLiteral(cstring("u"))}, true, 3),
         "expected @p4runtime_translation annotation with 2 arguments, but found 1 arguments"},
        {translatedType({new IR::Constant(1), new IR::Constant(32)}, true, 4),
         "the first argument to @p4runtime_translation must be a string literal"},
        {translatedType({new IR::StringLiteral(cstring("u")), new IR::BoolLiteral(true)}, true, 5),
         "expected second argument to @p4runtime_translation to parse as an IR::StringLiteral"},
        {translatedType({new IR::StringLiteral(cstring("u")), new IR::Constant(0)}, false, 6),
         "the controller width of @p4runtime_translation must be at least 1, but it is 0"},
    };
    for (const auto &c : cases) {
        TranslationAnnotation annotation;
        // A malformed annotation counts as absent: the result is false, besides the error.
        EXPECT_FALSE(hasTranslationAnnotation(c.type, &annotation)) << c.message;
        EXPECT_TRUE(diagnostics.says(c.message)) << diagnostics.text();
    }
    EXPECT_EQ(diagnostics.errors(), 4u);
}

}  // namespace
}  // namespace P4::ControlPlaneAPI
