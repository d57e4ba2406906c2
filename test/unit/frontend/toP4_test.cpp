/*
 * Checks the exact text that ToP4 writes for IR trees built by hand, from single expressions up to
 * whole programs, and also the IR dump and the lookup of the v1model version. Small builders make
 * the nodes, toP4 turns a node into a string, and tables of tree and text pairs compare the two
 * character by character, spaces and line ends included. Whole programs go through a fixture that
 * gives nodes source positions, because the file a node comes from decides whether it is written
 * out or replaced by an include line.
 */
#include "frontends/p4/toP4/toP4.h"
#include "frontends/common/parser_options.h"
#include "frontends/parsers/p4/p4parser.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ir/ir.h"
#include "lib/compile_context.h"
#include "lib/exceptions.h"
#include "lib/source_file.h"

namespace P4 {

namespace {

using namespace IR;  // NOLINT(build/namespaces)

const PathExpression* name(const char* text) { return new PathExpression(ID(text)); }
const Type* bits(int size, bool isSigned = false) { return Type_Bits::get(size, isSigned); }
// Built without a width, so it prints as a bare number: 10, where a bit<8> constant would carry
// the prefix 8w.
const Constant* num(int v) { return new Constant(v); }

std::string print(const INode* node) { return toP4(node); }

// ---------------------------------------------------------------------------
// Expressions: parentheses, spacing and literals.

TEST(ToP4Expressions, Precedence) {
    // These nodes are shared between the trees, and some trees hold one node twice, as the nested
    // Mux does with a and c. Printing must therefore write a node again each time it is reached.
    auto a = name("a"), b = name("b"), c = name("c"), x = name("x");
    // Parentheses depend on the side as well as on the operator: subtracting (b - c) from a keeps
    // them, while a - b - c needs none on the left. A call with type arguments is wrapped when it
    // is an operand, as in (f<bit<8>>(x)) == y, but not when it stands alone. A default argument
    // prints as an underscore in a call and as the word default in a constructor call.
    struct Case {
        const Node* tree;
        const char* text;
    } cases[] = {
        {new Add(a, new Mul(b, c)), "a + b * c"},
        {new Mul(new Add(a, b), c), "(a + b) * c"},
        {new Sub(a, new Sub(b, c)), "a - (b - c)"},
        {new Sub(new Sub(a, b), c), "a - b - c"},
        {new Equ(new Equ(a, b), c), "a == b == c"},
        {new Equ(a, new Equ(b, c)), "a == (b == c)"},
        {new Neg(new Add(a, b)), "-(a + b)"},
        {new Cast(bits(8), new Add(a, b)), "(bit<8>)(a + b)"},
        {new Cast(bits(8), new Neg(x)), "(bit<8>)-x"},
        {new Neg(new Cast(bits(8), x)), "-(bit<8>)x"},
        {new Mux(c, a, b), "(c ? a : b)"},
        {new Mux(c, new Mux(a, b, c), a), "(c ? (a ? b : c) : a)"},
        {new Equ(new MethodCallExpression(name("f"), new Vector<Type>({bits(8)}),
                                          new Vector<Argument>({new Argument(x)})),
                 name("y")),
         "(f<bit<8>>(x)) == y"},
        {new MethodCallExpression(name("f"), new Vector<Type>({bits(8)}),
                                  new Vector<Argument>({new Argument(x)})),
         "f<bit<8>>(x)"},
        {new Member(new ArrayIndex(new Member(name("h"), "hdr"), num(3)), "f"), "h.hdr[3].f"},
        {new Slice(x, num(15), num(8)), "x[15:8]"},
        {new PlusSlice(x, name("i"), num(8)), "x[i+:8]"},
        {new LAnd(new LOr(a, b), new LNot(c)), "(a || b) && !c"},
        {new Shl(new BAnd(a, b), c), "(a & b) << c"},
        {new Mask(a, b), "a &&& b"},
        {new Range(a, b), "a .. b"},
        {new Constant(bits(8), 10, 16), "8w0xa"},
        {new Constant(bits(8, true), -3), "-8s3"},
        {num(10), "10"},
        {new BoolLiteral(true), "true"},
        {new StringLiteral(cstring("a\"b")), "\"a\\\"b\""},
        {new PathExpression(new Path(ID("g"), true)), ".g"},
        {new ListExpression({a, b}), "{ a, b }"},
        {new ListExpression(Vector<Expression>()), "{  }"},
        {new ListExpression({a, new ListExpression({b, c})}), "{ a, { b, c } }"},
        {new StructExpression(Type_Unknown::get(), new Type_Name("S"),
                              IndexedVector<NamedExpression>(
                                  {new NamedExpression("a", num(1)), new NamedExpression("b", num(2))})),
         "(S){a = 1,b = 2}"},
        {new StructExpression(Type_Unknown::get(), IndexedVector<NamedExpression>()), "{}"},
        {new StructExpression(Type_Unknown::get(),
                              IndexedVector<NamedExpression>({new NamedExpression("a", num(1)),
                                                              new NamedDots(Util::SourceInfo())})),
         "{a = 1,...}"},
        {new MethodCallExpression(name("f"),
                                  new Vector<Argument>({new Argument(new MethodCallExpression(
                                                            name("g"), new Vector<Argument>(
                                                                           {new Argument(x)}))),
                                                        new Argument(new DefaultExpression())})),
         "f(g(x), _)"},
        {new MethodCallExpression(name("f"),
                                  new Vector<Argument>({new Argument("p", num(1))})),
         "f(p = 1)"},
        {new ConstructorCallExpression(new Type_Name("E"),
                                       new Vector<Argument>({new Argument(new DefaultExpression())})),
         "E(default)"},
        {new Add(new MethodCallExpression(name("f"), new Vector<Type>({bits(8)}),
                                          new Vector<Argument>()),
                 a),
         "(f<bit<8>>()) + a"},
        {new InvalidHeader(new Type_Name("H")), "(H){#}"},
        {new Member(new InvalidHeader(new Type_Name("H")), "f"), "((H){#}).f"},
    };
    // A mismatch is recorded without leaving the loop, so one run shows every row that differs.
    for (const auto& c : cases) EXPECT_EQ(print(c.tree), c.text);
}

// The conditional is wrapped even as the whole right-hand side, where precedence alone would not
// call for it.
TEST(ToP4Expressions, AssignedConditionalKeepsParentheses) {
    auto s = new AssignmentStatement(name("x"), new Mux(name("c"), num(1), num(2)));
    EXPECT_EQ(print(s), "x = (c ? 1 : 2);");
    EXPECT_EQ(print(new AddAssign(name("a"), name("b"))), "a += b;");
}

// ---------------------------------------------------------------------------
// Types and declarations.

TEST(ToP4Declarations, TypesAndParameters) {
    // A width given as an expression is put in parentheses even when it is a single name:
    // bit<(W)>. Line ends differ by kind: a constant, variable or typedef stops at its semicolon,
    // while enum, struct and match_kind add a newline after the closing brace.
    struct Case {
        const Node* tree;
        const char* text;
    } cases[] = {
        {new Type_Bits(new Add(name("W"), num(1)), true), "int<(W + 1)>"},
        {new Type_Bits(name("W"), false), "bit<(W)>"},
        {new Type_Varbits(16), "varbit<16>"},
        {new Type_Tuple({bits(8), Type_Boolean::get()}), "tuple<bit<8>, bool>"},
        {new Type_Array(new Type_Name("h_t"), num(4)), "h_t[4]"},
        {new Type_Specialized(new Type_Name("R"), new Vector<Type>({bits(8), bits(16)})),
         "R<bit<8>, bit<16>>"},
        {new Parameter("x", Direction::None, bits(8), num(5)), "bit<8> x=5"},
        {new Parameter("x", Direction::In, new Type_Name("T")), "in T x"},
        {new Declaration_Constant("N", bits(8), num(3)), "const bit<8> N = 3;"},
        {new Declaration_Constant("L", new Type_Name("P"), new ListExpression({num(1), num(2)})),
         "const P L = { 1, 2 };"},
        {new Declaration_Variable("v", bits(16)), "bit<16> v;"},
        {new Type_Typedef("T", bits(8)), "typedef bit<8> T;"},
        {new Type_Newtype("N", bits(8)), "type bit<8> N;"},
        {new Declaration_Instance("r", new Type_Specialized(new Type_Name("R"), new Vector<Type>({bits(8)})),
                                  new Vector<Argument>({new Argument(num(4))})),
         "R<bit<8>>(4) r;"},
        {new P4ValueSet("vs", bits(16), num(4)), "value_set<bit<16>>(4) vs;"},
        {new Type_Enum("E", IndexedVector<Declaration_ID>(
                                {new Declaration_ID("A"), new Declaration_ID("B")})),
         "enum E {\n    A,\n    B\n}\n"},
        {new Type_SerEnum("E", bits(8),
                          IndexedVector<SerEnumMember>({new SerEnumMember("A", num(1)),
                                                        new SerEnumMember("B", num(2))})),
         "enum bit<8> E {\n    A = 1,\n    B = 2\n}\n"},
        {new Declaration_MatchKind(IndexedVector<Declaration_ID>(
             {new Declaration_ID("exact"), new Declaration_ID("lpm")})),
         "match_kind {\n    exact,\n    lpm\n}\n"},
        {new Type_Struct("S", IndexedVector<StructField>()), "struct S {\n}\n"},
        {new Type_Control("c", new ParameterList({new Parameter("x", Direction::InOut, bits(8))})),
         "control c(inout bit<8> x);"},
        {new Type_Package("top", new TypeParameters({new Type_Var("T")}),
                          new ParameterList({new Parameter("p", Direction::None, new Type_Name("T"))})),
         "package top<T>(T p);"},
    };
    for (const auto& c : cases) EXPECT_EQ(print(c.tree), c.text);
}

TEST(ToP4Declarations, HeaderFieldsLineUp) {
    // Types are padded to the longest one in the declaration: bit<8> has seven characters and
    // bit<16> has eight, so the first gets one extra space before its name.
    auto h = new Type_Header("h", IndexedVector<StructField>({new StructField("a", bits(8)),
                                                              new StructField("bb", bits(16))}));
    EXPECT_EQ(print(h), "header h {\n    bit<8>  a;\n    bit<16> bb;\n}\n");

    // Annotations of a field share one line of their own above the field, at the same indentation.
    auto annotated = new Type_Struct(
        "S", IndexedVector<StructField>({new StructField(
                 "f", Vector<Annotation>({new Annotation("hidden", {}, false),
                                          new Annotation("name", new StringLiteral(cstring("n")),
                                                         false)}),
                 Type_Boolean::get())}));
    EXPECT_EQ(print(annotated), "struct S {\n    @hidden @name(\"n\")\n    bool f;\n}\n");

    // Only referred to, as a parameter type: the name alone.
    auto param = new Parameter("p", Direction::In, h);
    EXPECT_EQ(print(param), "in h p");
}

TEST(ToP4Declarations, Annotations) {
    // The token text holds no quotes. They are added in printing because of the token kind, so the
    // kind must be the parser's own string literal token.
    auto tokens = Vector<AnnotationToken>(
        {new AnnotationToken(::P4::P4Parser::token::TOK_STRING_LITERAL, cstring("ingress.t"))});
    struct Case {
        const Annotation* a;
        const char* text;
    } cases[] = {
        {new Annotation(Util::SourceInfo(), "name", tokens), "@name(\"ingress.t\")"},
        {new Annotation(Util::SourceInfo(), "priority",
                        Vector<AnnotationToken>({new AnnotationToken(1, cstring("1"))})),
         "@priority(1)"},
        {new Annotation(Util::SourceInfo(), "hidden", Vector<AnnotationToken>()), "@hidden"},
        {new Annotation("s", {}, true), "@s[]"},
        {new Annotation(Util::SourceInfo(), "p",
                        Vector<AnnotationToken>(
                            {new AnnotationToken(::P4::P4Parser::token::TOK_PRAGMA, cstring("@pragma")),
                             new AnnotationToken(::P4::P4Parser::token::TOK_IDENTIFIER, cstring("x"))})),
         "@p(@ pragma x)"},
        {new Annotation("e", {num(1), num(2)}, false), "@e(1, 2)"},
    };
    for (const auto& c : cases) EXPECT_EQ(print(c.a), c.text);
}

TEST(ToP4Declarations, ExternMethods) {
    // The constructor's method type is built without a return type, so its line starts with the
    // name: E(); rather than bit<8> get();.
    auto ctor = new Method("E", new Type_Method(new ParameterList(), "E"), false);
    auto get = new Method("get", new Type_Method(bits(8), new ParameterList(), "get"), false);
    auto ext = new Type_Extern("E", new TypeParameters(), Vector<Method>({ctor, get}),
                               Vector<Annotation>());
    EXPECT_EQ(print(ext), "extern E {\n    E();\n    bit<8> get();\n}\n");
    // Outside an extern type the same kind of node is a free function: it gets the word extern in
    // front and no newline after the semicolon.
    auto fn = new Method(
        "f", new Type_Method(Type_Void::get(),
                             new ParameterList({new Parameter("x", Direction::In, bits(8))}), "f"),
        false);
    EXPECT_EQ(print(fn), "extern void f(in bit<8> x);");
}

TEST(ToP4Declarations, ExternAttributesWarnAndAreLeftOut) {
    // A context of its own starts with no warnings, so the count of one checked below comes from
    // this print. The guard makes it current until the end of the test.
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    std::stringstream captured;
    // The warning goes to cerr, whose buffer is shared by the whole process. It is redirected for
    // the print call and put back before captured goes out of scope, as cerr would otherwise point
    // at a destroyed buffer.
    auto* saved = std::cerr.rdbuf(captured.rdbuf());
    NameMap<Attribute, ordered_map> attributes;
    attributes.symbols.emplace(cstring("width"),
                               new Attribute(Util::SourceInfo(), "width", bits(8), false));
    auto ext = new Type_Extern("E", new TypeParameters(), Vector<Method>(), attributes);
    std::string text = print(ext);
    std::cerr.rdbuf(saved);
    // The attribute leaves no trace in the text; the warning is the one sign that something was
    // dropped.
    EXPECT_EQ(text, "extern E {\n}\n");
    EXPECT_EQ(context.errorReporter().getWarningCount(), 1u);
    EXPECT_NE(captured.str().find("extern has attributes, which are not supported in P4-16"),
              std::string::npos)
        << captured.str();
}

TEST(ToP4Declarations, FailuresAreInternalErrors) {
    // An unknown type has no spelling in P4, so printing it is an internal error and not a
    // diagnostic. The second check shows that this also holds one level down, inside a tuple.
    EXPECT_THROW(print(Type_Unknown::get()), Util::CompilerBug);
    EXPECT_THROW(print(new Type_Tuple({new Type_Unknown()})), Util::CompilerBug);
}

// ---------------------------------------------------------------------------
// Statements, parsers, controls and tables.

TEST(ToP4Statements, Layout) {
    auto assign = [](const char* v, int n) { return new AssignmentStatement(name(v), num(n)); };
    // A single statement under if, else or for is given braces, and an if in an else branch
    // continues the chain as else if without deeper nesting. The empty statement in the loop's
    // update list prints as nothing, giving (; c; ). A switch label without a body keeps the space
    // after its colon.
    struct Case {
        const Node* tree;
        const char* text;
    } cases[] = {
        {new BlockStatement({}), "{\n}"},
        {new IfStatement(name("c"), assign("x", 1)), "if (c) {\n    x = 1;\n}"},
        {new IfStatement(name("a"), assign("x", 1),
                         new IfStatement(name("b"), assign("x", 2), assign("x", 3))),
         "if (a) {\n    x = 1;\n} else if (b) {\n    x = 2;\n} else {\n    x = 3;\n}"},
        {new ForStatement(Vector<Annotation>(),
                          IndexedVector<StatOrDecl>({new Declaration_Variable("i", bits(8), num(0))}),
                          new Lss(name("i"), num(4)),
                          IndexedVector<StatOrDecl>({new AssignmentStatement(
                              name("i"), new Add(name("i"), num(1)))}),
                          new BlockStatement({})),
         "for (bit<8> i = 0; i < 4; i = i + 1) {\n}"},
        {new ForStatement(Vector<Annotation>(), IndexedVector<StatOrDecl>(), name("c"),
                          IndexedVector<StatOrDecl>({new EmptyStatement()}), new ExitStatement()),
         "for (; c; ) {\n    exit;\n}"},
        {new SwitchStatement(name("s"),
                             Vector<SwitchCase>({new SwitchCase(name("a")),
                                                 new SwitchCase(name("b"), new BlockStatement({})),
                                                 new SwitchCase(new DefaultExpression(),
                                                                new BlockStatement({}))})),
         "switch (s) {\n    a: \n    b: {\n    }\n    default: {\n    }\n}"},
        {new ReturnStatement(num(1)), "return 1;"},
        {new ReturnStatement(nullptr), "return;"},
    };
    for (const auto& c : cases) EXPECT_EQ(print(c.tree), c.text);
}

TEST(ToP4Statements, ForInDeclaresExistingVariable) {
    // The loop refers to x by name and has no type for it. The printer takes bit<8> from the
    // declaration in the enclosing block, so var has to be in that block, ahead of the loop. The
    // declaration itself is still printed as a statement.
    auto var = new Declaration_Variable("x", bits(8));
    auto loop = new ForInStatement(Util::SourceInfo(), new Vector<Annotation>(), name("x"),
                                   name("r"), new BlockStatement({}));
    auto block = new BlockStatement({static_cast<const StatOrDecl*>(var), loop});
    EXPECT_EQ(print(block), "{\n    bit<8> x;\n    for (bit<8> x in r) {\n    }\n}");
}

// The state list includes accept and reject, as built-in states without a body; the expected text
// below leaves both out. The start state ends in a select, and ipv4 in a plain name, so both forms
// of transition are covered.
const IR::P4Parser* sampleParser() {
    auto extract = new MethodCallStatement(new MethodCallExpression(
        new Member(name("p"), "extract"),
        new Vector<Argument>({new Argument(new Member(name("h"), "eth"))})));
    // The constant is written here as 0x800 but carries no base, so it prints in decimal as 2048.
    auto select = new SelectExpression(
        new ListExpression({new Member(new Member(name("h"), "eth"), "type")}),
        Vector<SelectCase>({new SelectCase(num(0x800), name("ipv4")),
                            new SelectCase(new DefaultExpression(), name("accept"))}));
    auto start = new ParserState("start", IndexedVector<StatOrDecl>({extract}), select);
    auto ipv4 = new ParserState("ipv4", IndexedVector<StatOrDecl>(), name("accept"));
    auto type = new Type_Parser(
        "P", new ParameterList({new Parameter("p", Direction::None, new Type_Name("packet_in")),
                                new Parameter("h", Direction::Out, new Type_Name("H"))}));
    return new IR::P4Parser("P", type, new ParameterList(), IndexedVector<Declaration>(),
                        IndexedVector<ParserState>({start, ipv4, new ParserState("accept", nullptr),
                                                    new ParserState("reject", nullptr)}));
}

TEST(ToP4Parsers, StatesAndSelect) {
    EXPECT_EQ(print(sampleParser()),
              "parser P(packet_in p, out H h) {\n"
              "    state start {\n"
              "        p.extract(h.eth);\n"
              "        transition select(h.eth.type) {\n"
              "            2048: ipv4;\n"
              "            default: accept;\n"
              "        }\n"
              "    }\n"
              "    state ipv4 {\n"
              "        transition accept;\n"
              "    }\n"
              "}\n");

    // With two keys the label values are grouped in parentheses, (1, 2), while the single-key
    // select above writes its label bare. Printed on its own, the select ends with a newline.
    auto twoKeys = new SelectExpression(
        new ListExpression({name("a"), name("b")}),
        Vector<SelectCase>({new SelectCase(new ListExpression({num(1), num(2)}), name("s"))}));
    EXPECT_EQ(print(twoKeys), "select(a, b) {\n    (1, 2): s;\n}\n");
}

// The apply block is written even though it has no statements.
TEST(ToP4Controls, EmptyControl) {
    auto type = new Type_Control("C", new ParameterList({new Parameter("x", Direction::InOut, bits(8))}));
    auto control = new P4Control("C", type, new BlockStatement({}));
    EXPECT_EQ(print(control), "control C(inout bit<8> x) {\n    apply {\n    }\n}\n");
}

TEST(ToP4Controls, Table) {
    // Key expressions are padded so that the colons line up: hdr.eth.dst has 11 characters and
    // meta.x has 6, so the second gets five spaces. An annotation follows the match kind.
    auto key = new Key(Vector<KeyElement>(
        {new KeyElement(new Member(new Member(name("hdr"), "eth"), "dst"), name("exact")),
         new KeyElement(new Member(name("meta"), "x"), name("ternary"),
                        Vector<Annotation>({new Annotation("name", new StringLiteral(cstring("k")),
                                                           false)}))}));
    auto actions = new ActionList(IndexedVector<ActionListElement>(
        {new ActionListElement(name("a1")), new ActionListElement(name("NoAction"))}));
    // The first argument of an entry puts const in front of it, independently of the const on the
    // entries property. A null priority prints nothing, a literal prints bare as priority=10, and
    // another expression is wrapped, as in priority=(1 + 1). One key value stands bare, two are
    // put in parentheses.
    auto entries = new EntriesList(Vector<Entry>(
        {new Entry(true, nullptr, new ListExpression({num(1), num(2)}),
                   new MethodCallExpression(name("a1"), new Vector<Argument>({new Argument(num(3))})),
                   false),
         new Entry(true, num(10), new ListExpression({num(1)}), name("a1"), false),
         new Entry(false, new Add(num(1), num(1)), new ListExpression({num(4)}), name("a1"),
                   false)}));
    auto props = new TableProperties(IndexedVector<Property>(
        {new Property("key", key, false), new Property("actions", actions, false),
         new Property("entries", entries, true),
         new Property("size", new ExpressionValue(num(64)), false)}));
    auto table = new P4Table("t", props);
    // The property order is kept as given, and the text ends at the closing brace without a
    // newline.
    EXPECT_EQ(print(table),
              "table t {\n"
              "    key = {\n"
              "        hdr.eth.dst: exact;\n"
              "        meta.x     : ternary @name(\"k\");\n"
              "    }\n"
              "    actions = {\n"
              "        a1;\n"
              "        NoAction;\n"
              "    }\n"
              "    const entries = {\n"
              "        const (1, 2) : a1(3);\n"
              "        const priority=10: 1 : a1;\n"
              "        priority=(1 + 1): 4 : a1;\n"
              "    }\n"
              "    size = 64;\n"
              "}");
}

// ---------------------------------------------------------------------------
// The program: include lines in place of the standard include files.

class ToP4Program : public ::testing::Test {
 protected:
    Util::InputSources* sources = new Util::InputSources();
    BaseCompileContext context;
    // Declared after context because members are built in that order and destroyed in reverse: the
    // guard takes the address of context and must be gone before it.
    AutoCompileContext guard{&context};

    void SetUp() override {
        p4includePath = "/usr/share/qzm/p4include";
        std::string core = std::string(p4includePath) + "/core.p4";
        std::string v1 = std::string(p4includePath) + "/v1model.p4";
        sources->mapLine(core, 1);
        sources->appendText("a\nb\n");
        sources->mapLine(v1, 1);
        sources->appendText("c\nd\n");
        sources->mapLine("prog.p4", 1);
        sources->appendText("e\nf\n");
        sources->seal();
    }
    // The line counts through the joined text and not within one file: at(5) is the first line of
    // prog.p4.
    Util::SourceInfo at(unsigned line) {
        return Util::SourceInfo(sources, Util::SourcePosition(line, 0), Util::SourcePosition(line, 1));
    }
    // Sets the position on the node itself and returns the same node, so it must be called while
    // the node can still be changed, before it goes into a program.
    const Node* located(Node* node, unsigned line) {
        node->srcInfo = at(line);
        return node;
    }
    std::string printProgram(const P4Program* program, bool noIncludes = false) {
        std::stringstream out;
        // The path names the main file, the one whose declarations are to be written out. The flag
        // below has to be set before the walk begins.
        ToP4 printer(&out, false, std::filesystem::path("prog.p4"));
        printer.noIncludeLines = noIncludes;
        program->apply(printer);
        return out.str();
    }
};

TEST_F(ToP4Program, CoreOnly) {
    auto program = new P4Program(Vector<Node>(
        {located(new Declaration_MatchKind(IndexedVector<Declaration_ID>({new Declaration_ID("exact")})), 1),
         located(new Type_Typedef("T", bits(8)), 2)}));
    // Both declarations come from core.p4, and together they give a single include line. With the
    // flag set they are written in full instead.
    EXPECT_EQ(printProgram(program), "#include <core.p4>\n\n");
    EXPECT_EQ(printProgram(program, true), "match_kind {\n    exact\n}\n\ntypedef bit<8> T;\n");
}

TEST_F(ToP4Program, V1ModelVersionAndOwnDeclarations) {
    // A constant of this name from v1model.p4 becomes a define, which has to come before the
    // include line so that it is in effect when the file is read.
    auto version = new Declaration_Constant("__v1model_version", bits(32), num(20180101));
    // T sits in core.p4, the version and U in v1model.p4, and N in prog.p4. M and S have no
    // position at all and are treated like the program's own declarations, so they are written
    // out.
    auto program = new P4Program(Vector<Node>(
        {located(new Type_Typedef("T", bits(8)), 1), located(version, 3),
         located(new Type_Typedef("U", bits(8)), 4),
         located(new Declaration_Constant("N", bits(8), num(1)), 5),
         new Declaration_Constant("M", bits(8), num(2)),
         new Type_Struct("S", IndexedVector<StructField>())}));
    EXPECT_EQ(printProgram(program),
              "#include <core.p4>\n#define V1MODEL_VERSION 20180101\n#include <v1model.p4>\n"
              "\nconst bit<8> N = 1;\nconst bit<8> M = 2;\nstruct S {\n}\n\n");
}

TEST_F(ToP4Program, ErrorMembersFromSystemFilesAreLeftOut) {
    auto mine = new Declaration_ID("Mine");
    mine->srcInfo = at(5);
    auto sys = new Declaration_ID("NoError");
    sys->srcInfo = at(1);
    auto onlySystem = new Type_Error("error", IndexedVector<Declaration_ID>({sys}));
    // When no member remains, the whole error block is dropped and just the final newline is left.
    EXPECT_EQ(printProgram(new P4Program(Vector<Node>({onlySystem}))), "\n");
    EXPECT_EQ(printProgram(new P4Program(Vector<Node>({onlySystem})), true),
              "error {\n    NoError\n}\n\n");
    auto both = new Type_Error("error", IndexedVector<Declaration_ID>({sys, mine}));
    EXPECT_EQ(printProgram(new P4Program(Vector<Node>({both}))), "error {\n    Mine\n}\n\n");
}

// A handler that leaves its separator pushed: the text is written, then the
// walk's end reports the inconsistency.
class LeakyPrinter : public ToP4 {
 public:
    using ToP4::ToP4;
    // Adds one entry that nothing takes off again, then lets the base class print as usual.
    bool preorder(const IR::ExitStatement* s) override {
        vectorSeparator.emplace_back(", ");
        return ToP4::preorder(s);
    }
};

TEST(ToP4Framework, UnbalancedStackIsReportedAfterWriting) {
    std::stringstream out;
    LeakyPrinter printer(&out, false);
    try {
        (new ExitStatement())->apply(printer);
        // Reached when the walk ends without throwing, which would mean the leftover entry went
        // unnoticed.
        FAIL();
    } catch (const Util::CompilerBug& e) {
        EXPECT_NE(std::string(e.what()).find("inconsistent vectorSeparator"), std::string::npos);
    }
    // The stream is read after the exception was caught: the complete statement must already be
    // there, so the check comes after the output and doesn't replace it.
    EXPECT_EQ(out.str(), "exit;");
}

// ---------------------------------------------------------------------------
// IR comments and the IR dump.

TEST(ToP4Comments, IndentedConstructIsReindented) {
    // The printer writes into a builder owned by the test, and the second argument turns the IR
    // comments on.
    Util::SourceCodeBuilder builder;
    ToP4 printer(builder, true);
    auto block = new BlockStatement({new ExitStatement()});
    block->apply(printer);
    std::string text = builder.toString();
    // The statement's comment opens its line; the statement follows at the
    // block's indentation.
    EXPECT_NE(text.find("    /* \n"), std::string::npos) << text;
    // After the comment closes, the statement begins on a new line with the block's four spaces
    // again; it must not continue behind the comment.
    EXPECT_NE(text.find(" */\n    exit;"), std::string::npos) << text;
}

TEST(DumpIR, DepthBudget) {
    auto assign = new AssignmentStatement(name("x"), new Add(name("y"), name("z")));
    // The second argument is how many levels may be written: 0 gives nothing, and 1 gives the
    // node's own line with its type and id.
    EXPECT_EQ(DumpIR::dump(assign, 0, 0), "");
    std::string one = DumpIR::dump(assign, 1, 0);
    EXPECT_EQ(one, "\n<AssignmentStatement>(" + std::to_string(assign->id) + ")");
    // At two levels both sides of the assignment appear, two spaces in. Their contents follow even
    // beyond the budget, since expressions are written to the end: z is the operand of a name
    // inside Add and so stands six spaces in.
    std::string two = DumpIR::dump(assign, 2, 0);
    EXPECT_NE(two.find("\n  <PathExpression>("), std::string::npos) << two;
    EXPECT_NE(two.find("\n    x"), std::string::npos) << two;
    EXPECT_NE(two.find("\n  <Add>("), std::string::npos) << two;
    EXPECT_NE(two.find("\n      z"), std::string::npos) << two;

    auto vec = new Vector<Expression>({num(1), num(2), num(3)});
    // The third argument is the starting depth, at two spaces a step: with 1 the vector's line is
    // indented by two and its elements by four.
    std::string v = DumpIR::dump(vec, 2, 1);
    // Cuts the dump after the first closing parenthesis, which ends the id, so that the size and
    // the elements can be checked on their own.
    EXPECT_EQ(v.substr(0, v.find(')') + 1), "\n  <Vector<Expression>>(" + std::to_string(vec->id) + ")");
    EXPECT_NE(v.find(", size=3"), std::string::npos) << v;
    EXPECT_NE(v.find("\n    <Constant>(" + std::to_string((*vec)[0]->id) + ") 1"), std::string::npos)
        << v;

    // A block's statements spend the rest of the budget: nothing below them.
    auto block = new BlockStatement({assign});
    std::string b = DumpIR::dump(block, 2, 0);
    EXPECT_NE(b.find("\n  <AssignmentStatement>("), std::string::npos) << b;
    EXPECT_EQ(b.find("PathExpression"), std::string::npos) << b;

    // An expression alone is written whole.
    std::string e = DumpIR::dump(new Add(name("y"), name("z")), 1, 0);
    // The budget of 1 would stop at Add, yet the name below it is still written, four spaces in.
    EXPECT_NE(e.find("\n    z"), std::string::npos) << e;
}

TEST(GetV1ModelVersion, FindsExactName) {
    // Makes a program with one constant, so that the rows differ in just its name and value.
    auto program = [](const char* n, int value) {
        return new P4Program(Vector<Node>({new Declaration_Constant(n, bits(32), num(value))}));
    };
    // The name has to match as a whole: the variant with _x at the end gives 0, the same result as
    // a program without declarations.
    struct Case {
        const P4Program* program;
        uint32_t version;
    } cases[] = {
        {new P4Program(), 0},
        {program("__v1model_version", 20180101), 20180101},
        {program("__v1model_version_x", 7), 0},
    };
    for (const auto& c : cases) {
        // The result is kept in the visitor, so each row gets a fresh one; a reused probe could
        // still hold the version of the row before.
        P4V1::GetV1ModelVersion probe;
        c.program->apply(probe);
        EXPECT_EQ(probe.version, c.version);
    }
}

}  // namespace
}  // namespace P4
