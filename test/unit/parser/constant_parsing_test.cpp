#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frontends/common/constantParsing.h"
#include "ir/json_generator.h"
#include "ir/json_loader.h"
#include "test/unit/parser/parse_helpers.h"

namespace P4::Test {
namespace {

struct LiteralCase {
    const char *text;
    long value;        // expected value (ignored when an error is expected)
    unsigned base;
    int width;         // 0: arbitrary precision
    bool isSigned;
    const char *error;  // a text the diagnostics must contain, or null
};

// Every form the lexer reads, with the widths and signs a literal may have.
const LiteralCase literalCases[] = {
    {"0", 0, 10, 0, false, nullptr},
    {"1_000", 1000, 10, 0, false, nullptr},
    {"0x1F", 31, 16, 0, false, nullptr},
    {"0X_ff", 255, 16, 0, false, nullptr},
    {"0x_", 0, 16, 0, false, nullptr},
    {"0d99", 99, 10, 0, false, nullptr},
    {"0o17", 15, 8, 0, false, nullptr},
    {"0B101", 5, 2, 0, false, nullptr},
    {"8w5", 5, 10, 8, false, nullptr},
    {"8w_", 0, 10, 8, false, nullptr},
    {"8s0x7F", 127, 16, 8, true, nullptr},
    {"16w0b1010", 10, 2, 16, false, nullptr},
    {"4w0o7", 7, 8, 4, false, nullptr},
    {"32w0D1_0", 10, 10, 32, false, nullptr},
    {"8s0b1", 1, 2, 8, true, nullptr},
    {"0w0", 0, 10, 0, false, nullptr},
    {"2048w1", 1, 10, 2048, false, nullptr},
    {"2049w1", 0, 10, 0, false, "2049w1: 2049 size too large"},
    {"99999999999999999999999w1", 0, 10, 0, false,
     "99999999999999999999999w1: 9223372036854775807 size too large"},
    {"0s0", 0, 10, 0, true, "0"},
};

TEST(ConstantParsing, LiteralForms) {
    for (const auto &c : literalCases) {
        SCOPED_TRACE(c.text);
        Diagnostics diagnostics;
        const auto *program = parseText(std::string("const int c = ") + c.text + ";");
        ASSERT_NE(program, nullptr);
        const auto *decl = topLevel<IR::Declaration_Constant>(program, "c");
        const auto *constant = decl->initializer->to<IR::Constant>();
        ASSERT_NE(constant, nullptr);
        if (c.error != nullptr) {
            EXPECT_GT(diagnostics.errors(), 0u);
            EXPECT_TRUE(diagnostics.says(c.error)) << diagnostics.text();
            continue;
        }
        EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
        EXPECT_EQ(constant->value, big_int(c.value));
        EXPECT_EQ(constant->base, c.base);
        // A literal with a width is typed by it; 0w0 is width 0.
        if (c.width == 0 && std::string(c.text).find('w') == std::string::npos) {
            EXPECT_TRUE(constant->type->is<IR::Type_InfInt>());
        } else {
            const auto *bits = constant->type->to<IR::Type_Bits>();
            ASSERT_NE(bits, nullptr);
            EXPECT_EQ(bits->width_bits(), c.width);
            EXPECT_EQ(bits->isSigned, c.isSigned);
        }
    }
}

TEST(ConstantParsing, ValueTooWideIsFittedWithAWarning) {
    Diagnostics diagnostics;
    const auto *program = parseText("const bit<8> c = 8w256;");
    ASSERT_NE(program, nullptr);
    const auto *constant =
        topLevel<IR::Declaration_Constant>(program, "c")->initializer->to<IR::Constant>();
    EXPECT_EQ(constant->value, 0);
    EXPECT_GT(diagnostics.warnings() + diagnostics.errors(), 0u);
}

TEST(ConstantParsing, CheckedLimits) {
    struct {
        const char *text;
        unsigned skip, base;
        bool hasWidth;
        int expected;
        bool reported;
    } cases[] = {
        {"2147483647", 0, 10, false, 2147483647, false},
        {"2147483648", 0, 10, false, 8, true},
        {"32w0xFFFFFFFF", 2, 16, true, 8, true},
        {"16", 0, 10, false, 16, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Diagnostics diagnostics;
        UnparsedConstant literal(cstring(c.text), c.skip, c.base, c.hasWidth);
        EXPECT_EQ(parseConstantChecked(position(), literal), c.expected);
        EXPECT_EQ(diagnostics.errors(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_TRUE(diagnostics.says("this implementation does not support bitstrings"));
        }
    }
}

TEST(ConstantParsing, MissingSeparatorIsAnInternalFailure) {
    Diagnostics diagnostics;
    UnparsedConstant literal(cstring("8"), 0, 10, true);
    EXPECT_THROW(parseConstant(position(), literal, 0), Util::CompilerBug);
}

TEST(ConstantParsing, LexerSplitsMalformedLiterals) {
    // Body tokens keep what the lexer delivered, text and kind.
    Diagnostics diagnostics;
    const auto *program = parseText("@a(0x 0b2 8w 0x1g 1.5) const int c = 1;");
    ASSERT_NE(program, nullptr);
    std::string texts;
    for (const auto *token : bodyOf(program, "c")) texts += std::string(token->text.c_str()) + "|";
    EXPECT_EQ(texts, "0|x|0|b2|8|w|0x1|g|1|.|5|");
}

TEST(UnparsedConstant, LexerLiteralsAreRecognised) {
    // Every form the lexer reads gives a record that describes its text.
    for (const auto &c : literalCases) {
        SCOPED_TRACE(c.text);
        Diagnostics diagnostics;
        const auto *program = parseText(std::string("@a(") + c.text + ") const int c = 1;");
        ASSERT_NE(program, nullptr);
        const auto &body = bodyOf(program, "c");
        ASSERT_EQ(body.size(), 1u);
        ASSERT_NE(body.front()->constInfo, nullptr);
        EXPECT_TRUE(body.front()->constInfo->isLexerLiteral());
    }
    // Records that do not: the value would be read from past the text, in
    // a base no literal has, or from characters that are no digits.
    const UnparsedConstant others[] = {
        UnparsedConstant(),
        UnparsedConstant(cstring(""), 0, 10, false),
        UnparsedConstant(cstring("0x10"), 4000, 16, false),
        UnparsedConstant(cstring("0x10"), 2, 7, false),
        UnparsedConstant(cstring("0x10"), 2, 10, false),
        UnparsedConstant(cstring("0x10"), 0, 16, false),
        UnparsedConstant(cstring("0x10"), 2, 16, true),
        UnparsedConstant(cstring("0x"), 2, 16, false),
        UnparsedConstant(cstring("8w"), 0, 10, true),
        UnparsedConstant(cstring("8"), 0, 10, true),
        UnparsedConstant(cstring("w5"), 0, 10, true),
        UnparsedConstant(cstring("0xZZ"), 2, 16, false),
        UnparsedConstant(cstring("0b12"), 2, 2, false),
        UnparsedConstant(cstring("_1"), 0, 10, false),
        UnparsedConstant(cstring("1a"), 0, 10, false),
    };
    for (const auto &literal : others) {
        SCOPED_TRACE(::testing::PrintToString(literal));
        EXPECT_FALSE(literal.isLexerLiteral());
    }
}

TEST(UnparsedConstant, PrintsAndOrders) {
    std::ostringstream out;
    out << UnparsedConstant(cstring("0x1F"), 2, 16, false);
    EXPECT_EQ(out.str(), "UnparsedConstant(0x1F,2,16,0)");
    std::ostringstream null;
    null << UnparsedConstant();
    EXPECT_EQ(null.str(), "UnparsedConstant(<null>,0,0,0)");

    UnparsedConstant none, zero(cstring("0"), 0, 10, false);
    EXPECT_TRUE(none < zero);
    EXPECT_FALSE(zero < none);
    EXPECT_FALSE(none < UnparsedConstant());
    EXPECT_TRUE(UnparsedConstant(cstring("1"), 0, 10, false) <
                UnparsedConstant(cstring("1"), 2, 10, false));
    EXPECT_TRUE(UnparsedConstant(cstring("1"), 2, 8, false) <
                UnparsedConstant(cstring("1"), 2, 10, false));
    EXPECT_TRUE(UnparsedConstant(cstring("1"), 2, 10, false) <
                UnparsedConstant(cstring("1"), 2, 10, true));
    EXPECT_TRUE(UnparsedConstant(cstring("10"), 0, 10, false) <
                UnparsedConstant(cstring("9"), 0, 10, false));
}

TEST(UnparsedConstant, JsonForm) {
    UnparsedConstant literal(cstring("8w0x\"1F"), 2, 16, true);
    std::ostringstream out;
    JSONGenerator json(out);
    json.emit(literal);
    std::string text = out.str();
    EXPECT_NE(text.find("\"text\" : \"8w0x\\\"1F\""), std::string::npos) << text;
    EXPECT_LT(text.find("\"text\""), text.find("\"skip\""));
    EXPECT_LT(text.find("\"skip\""), text.find("\"base\""));
    EXPECT_LT(text.find("\"base\""), text.find("\"hasWidth\""));

    std::istringstream in(text);
    JSONLoader loader(in);
    UnparsedConstant back = UnparsedConstant::fromJSON(loader);
    EXPECT_EQ(back.text, literal.text);
    EXPECT_EQ(back.skip, 2u);
    EXPECT_EQ(back.base, 16u);
    EXPECT_TRUE(back.hasWidth);

    std::istringstream partial("{\"text\" : 5}");
    JSONLoader partialLoader(partial);
    UnparsedConstant defaults = UnparsedConstant::fromJSON(partialLoader);
    EXPECT_FALSE(defaults.text);
    EXPECT_EQ(defaults.skip, 0u);
    EXPECT_EQ(defaults.base, 0u);
    EXPECT_FALSE(defaults.hasWidth);
}

TEST(UnparsedConstant, AnnotationTokenJsonKeepsTheLiteral) {
    Diagnostics diagnostics;
    const auto *program = parseText("@a(8w5) const int c = 1;");
    ASSERT_NE(program, nullptr);
    const auto *token = bodyOf(program, "c").front();
    ASSERT_NE(token->constInfo, nullptr);

    std::ostringstream out;
    JSONGenerator json(out);
    json.emit(token);
    std::istringstream in(out.str());
    JSONLoader loader(in);
    const IR::Node *node = loader.get_node();
    const auto *back = node->to<IR::AnnotationToken>();
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->constInfo, nullptr);
    EXPECT_EQ(back->constInfo->text, token->constInfo->text);
    EXPECT_EQ(back->constInfo->base, 10u);
    EXPECT_TRUE(back->constInfo->hasWidth);
}

}  // namespace
}  // namespace P4::Test
