/*
 * Checks how names are classified while a P4 program is parsed, and the table that does it. The
 * first tests go through the parser and use annotations as probes: an annotation body stays a list
 * of tokens, so it shows which kind of token a name became at that point of the program. The last
 * two drive Util::ProgramStructure directly, where the order of push, declare, mark and pop calls
 * decides what a later lookup finds.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frontends/parsers/p4/p4parser.hpp"
#include "frontends/parsers/p4/symbol_table.h"
#include "test/unit/parser/parse_helpers.h"

namespace P4::Test {
namespace {

using Category = Util::ProgramStructure::NameCategory;
using token = P4Parser::token;

/// The token codes of the body of constant `name`'s annotation.
std::string codes(const IR::P4Program *program, const char *name) {
    // Adds one character per token, in order, so the result can be laid against the annotation
    // text: "inner C" gives "IT". Tokens without a letter of their own become an underscore.
    std::string result;
    for (const auto *t : bodyOf(program, name)) {
        switch (t->token_type) {
            case token::TOK_IDENTIFIER:
                result += "I";
                break;
            case token::TOK_TYPE_IDENTIFIER:
                result += "T";
                break;
            case token::TOK_L_ANGLE_ARGS:
                result += "A";
                break;
            case token::TOK_L_ANGLE:
                result += "<";
                break;
            default:
                result += "_";
        }
    }
    return result;
}

TEST(SymbolTable, TypeNamesBeforeAndAfterTheirDeclaration) {
    Diagnostics diagnostics;
    // The annotations sit between the declarations on purpose: S is looked up before and after its
    // struct, and E after a mere forward declaration.
    const auto *program = parseText(
        "@a(S) const int before = 0;\n"
        "struct S { }\n"
        "@a(S) const int after = 0;\n"
        "extern E;\n"
        "@a(E) const int forward = 0;\n"
        "control C() { apply { { bit<8> inner; } } }\n"
        "@a(inner C) const int scoped = 0;\n");
    ASSERT_NE(program, nullptr) << diagnostics.text();
    EXPECT_EQ(codes(program, "before"), "I");
    EXPECT_EQ(codes(program, "after"), "T");
    EXPECT_EQ(codes(program, "forward"), "T");
    // A block's names end with it; a control type is a type name.
    EXPECT_EQ(codes(program, "scoped"), "IT");
    // `extern E;` adds no node.
    for (const auto *node : program->objects) EXPECT_FALSE(node->is<IR::Type_Extern>());
}

TEST(SymbolTable, TypeArgumentsAgainstComparisons) {
    Diagnostics diagnostics;
    const auto *program = parseText(
        "struct T<U> { U f; }\n"
        "extern bit<8> f<X>(in X x);\n"
        "const bit<8> a = 1;\n"
        "@x(T<bit<8>> f<bit<8>> a < b) const int angles = 0;\n"
        "control C() {\n"
        "    apply {\n"
        "        T<bit<8>> y;\n"
        "        bit<8> r = f<bit<8>>(a);\n"
        "        bool lt = a < r;\n"
        "    }\n"
        "}\n");
    ASSERT_NE(program, nullptr) << diagnostics.text();
    // Generic type and function names open type arguments; `a` does not.
    EXPECT_EQ(codes(program, "angles"), "TA_A___IA_A___I<I");
    const auto *control = topLevel<IR::P4Control>(program, "C");
    const auto &body = control->body->components;
    // The same decisions seen in the tree: a specialized type, a call with type arguments, and a
    // comparison.
    ASSERT_EQ(body.size(), 3u);
    const auto *y = body[0]->to<IR::Declaration_Variable>();
    ASSERT_NE(y, nullptr);
    EXPECT_TRUE(y->type->is<IR::Type_Specialized>());
    const auto *r = body[1]->to<IR::Declaration_Variable>();
    const auto *call = r->initializer->to<IR::MethodCallExpression>();
    ASSERT_NE(call, nullptr);
    // One type argument and one argument show that f<bit<8>>(a) was read as a call, not as a chain
    // of comparisons.
    EXPECT_EQ(call->typeArguments->size(), 1u);
    EXPECT_EQ(call->arguments->size(), 1u);
    const auto *lt = body[2]->to<IR::Declaration_Variable>();
    EXPECT_TRUE(lt->initializer->is<IR::Lss>());
}

TEST(SymbolTable, ConflictingDeclarations) {
    // Pairs a program with a part of the message it must cause: a type name reused by another kind
    // of type, a local variable and a package parameter.
    struct {
        const char *program;
        const char *message;
    } cases[] = {
        {"typedef bit<8> T;\nstruct T { }\n", "Re-declaration of T"},
        {"control C() { apply { bit<8> x; bit<8> x; } }\n", "x: Duplicates declaration x"},
        {"package P(bit<8> a, bit<8> a);\n", "a: Duplicates declaration a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        // Created anew for each case, so a message from an earlier program cannot satisfy the
        // check.
        Diagnostics diagnostics;
        parseText(c.program);
        EXPECT_TRUE(diagnostics.says(c.message)) << diagnostics.text();
    }
    // Top-level types and the parameters of a control may repeat silently.
    Diagnostics quiet;
    ASSERT_NE(parseText("struct S { }\nstruct S { }\ncontrol C(bit<8> a, bit<8> a);\n"), nullptr);
    EXPECT_FALSE(quiet.says("declaration of"));
}

TEST(SymbolTable, DebugLines) {
    Util::ProgramStructure table;
    FILE *trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    table.setDebug(true);
    // The stream is set before the first push, since the expected text begins with that push.
    table.setDebugStream(trace);
    table.pushContainerType(IR::ID("S"), true);
    table.declareType(IR::ID("T"));
    table.declareObject(IR::ID("o"), cstring("T"));
    table.pop();
    std::rewind(trace);
    std::string text;
    // An int is needed to tell EOF from the byte values that fgetc returns.
    for (int ch; (ch = std::fgetc(trace)) != EOF;) text += static_cast<char>(ch);
    std::fclose(trace);
    EXPECT_EQ(text,
              "ProgramStructure: pushing ContainerType S\n"
              "ProgramStructure: adding type T\n"
              "ProgramStructure: adding object o\n"
              "ProgramStructure: popping ContainerType S\n");
}

TEST(SymbolTable, Categories) {
    Diagnostics diagnostics;
    Util::ProgramStructure table;
    table.pushContainerType(IR::ID("Ext"), true);
    // A null list is accepted and the container stays usable.
    table.declareTypes(nullptr);
    table.pop();
    // A name is marked while the scope that holds it is the current one: Ext after its own pop,
    // member before the pop of Box.
    table.markAsTemplate(IR::ID("Ext"));
    table.declareType(IR::ID("Plain"));
    // The second argument names the object's type, which is what later lets a member be looked up
    // through the object.
    table.declareObject(IR::ID("obj"), cstring("Ext"));
    table.pushContainerType(IR::ID("Box"), true);
    table.declareObject(IR::ID("member"), cstring("bit<8>"));
    table.markAsTemplate(IR::ID("member"));
    table.pop();
    table.declareObject(IR::ID("box"), cstring("Box"));

    EXPECT_EQ(table.lookupIdentifier(cstring("Ext")), Category::GenericTypeName);
    EXPECT_EQ(table.lookupIdentifier(cstring("Plain")), Category::TypeName);
    EXPECT_EQ(table.lookupIdentifier(cstring("obj")), Category::NonType);
    // A name that was not declared counts as a non-type and raises nothing.
    EXPECT_EQ(table.lookupIdentifier(cstring("unknown")), Category::NonType);
    // A member is found through an object of the container type only.
    table.lookupIdentifier(cstring("box"));
    // The lookup just before is made for its side effect: it leaves box as the last symbol, and
    // this call sends the next lookup into the type of that object.
    table.relativePathFromLastSymbol();
    EXPECT_EQ(table.lookupIdentifier(cstring("member")), Category::GenericNonType);
    table.lookupIdentifier(cstring("Box"));
    // Here the last symbol is the type Box itself, not an object of it, so member is not found.
    table.relativePathFromLastSymbol();
    EXPECT_EQ(table.lookupIdentifier(cstring("member")), Category::NonType);
    // An absolute name searches the root only.
    table.pushNamespace(Util::SourceInfo(), false);
    table.declareType(IR::ID("Inner"));
    table.startAbsolutePath();
    // The absolute path holds for one lookup. Inner lives in the nested namespace, so the root
    // search misses it, and the same call repeated searches from the current scope again.
    EXPECT_EQ(table.lookupIdentifier(cstring("Inner")), Category::NonType);
    EXPECT_EQ(table.lookupIdentifier(cstring("Inner")), Category::TypeName);
    // Parsing may end only when each pushed scope has been popped; the nested namespace is still
    // open here.
    EXPECT_THROW(table.endParse(), Util::CompilerBug);
    table.pop();
    EXPECT_NO_THROW(table.endParse());
    // The root itself cannot be popped.
    EXPECT_THROW(table.pop(), Util::CompilerBug);

    std::string dump(table.toString().c_str());
    EXPECT_EQ(dump.rfind("Namespace {\n", 0), 0u) << dump;
    // Nesting shows as one more leading space per level, so member is printed inside Box.
    EXPECT_NE(dump.find(" ContainerType Box{\n  Object member\n }\n"), std::string::npos) << dump;
    // Clearing drops the declarations but leaves an empty root.
    table.clear();
    EXPECT_EQ(std::string(table.toString().c_str()), "Namespace {\n}\n");
}

}  // namespace
}  // namespace P4::Test
