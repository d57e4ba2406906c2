// Debug prints of statements, types and declarations, and of expression and
// annotation lists.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ir/dbprint.h"
#include "ir/ir.h"

namespace P4 {
namespace {

// Compares the exact text that streaming IR nodes produces, including spaces, line breaks and
// indentation. Tables pair nodes with expected strings, and print() sets the stream flags, streams
// the node and checks that the flags come back unchanged. The low bits of the flags hold the
// precedence: at 0 an expression or assignment prints as a statement with its semicolon, while
// above 0 it prints as part of a larger expression. Helpers build small paths and assignments, so
// that the expected strings stay short.
std::string print(const IR::Node* n, int flags = 0) {
    std::ostringstream out;
    // The mask -1 has all bits set, so flags replaces the stream's whole flag value.
    // ExpressionLists passes 0xf instead and touches only the low four bits.
    DBPrint::dbsetflags(out, flags, -1);
    out << n;
    EXPECT_EQ(DBPrint::dbgetflags(out), flags) << "flags not restored";
    return out.str();
}

// The false given to Path makes it a relative path, so it prints as the bare name.
const IR::Expression* path(const char* name) {
    return new IR::PathExpression(IR::Type_Bits::get(8, false), new IR::Path(IR::ID(name), false));
}

const IR::Statement* assign(const char* l, const char* r) {
    return new IR::AssignmentStatement(path(l), path(r));
}

TEST(NodePrint, Statements) {
    // The second if is the else branch of the first. It must print as "} else if (d) {" on one
    // line, not as a nested block inside the else.
    auto* elseIf = new IR::IfStatement(path("c"), assign("a", "b"),
                                       new IR::IfStatement(path("d"), assign("a", "c"), nullptr));
    auto* block = new IR::BlockStatement(
        Util::SourceInfo(),
        IR::IndexedVector<IR::StatOrDecl>({assign("a", "b"), assign("c", "d")}));
    IR::Vector<IR::SwitchCase> cases;
    // A null statement means the label falls through to the next one. It prints just "x: ", and
    // the following label goes on along the same line, giving "x: y: { a = b; }".
    cases.push_back(new IR::SwitchCase(path("x"), nullptr));
    cases.push_back(new IR::SwitchCase(path("y"), new IR::BlockStatement({assign("a", "b")})));
    auto* sw = new IR::SwitchStatement(path("s"), cases);
    struct Case {
        const IR::Node* node;
        const char* text;
    };
    const Case cases_[] = {
        {assign("a", "b"), "a = b;"},
        {new IR::ReturnStatement(path("r")), "return r;"},
        {new IR::ReturnStatement(), "return;"},
        {block, "{ a = b;\n  c = d; }"},
        {elseIf, "if (c) {\n  a = b;\n} else if (d) {\n  a = c; }"},
        {sw, "switch (s) {\n  x: y: { a = b; } }"},
    };
    for (const Case& c : cases_) EXPECT_EQ(print(c.node), c.text);
    // Inside an expression context statements carry no terminator.
    EXPECT_EQ(print(assign("a", "b"), 1), "a = b");
}

// Flag 0x20 asks for the short form: the same struct node prints its whole body at 0 and just its
// name S at 0x20.
TEST(NodePrint, Types) {
    const IR::Type* b8 = IR::Type_Bits::get(8, false);
    auto* fields = new IR::Type_Struct(
        IR::ID("S"), IR::IndexedVector<IR::StructField>({new IR::StructField(IR::ID("f"), b8)}));
    auto* errors = new IR::Type_Error(
        IR::ID("error"), IR::IndexedVector<IR::Declaration_ID>(
                             {new IR::Declaration_ID(Util::SourceInfo(), IR::ID("a")),
                              new IR::Declaration_ID(Util::SourceInfo(), IR::ID("b"))}));
    // An empty list closes up to "error {}", without the inner spaces that "error { a, b }" has.
    auto* noErrors = new IR::Type_Error(IR::ID("error"), IR::IndexedVector<IR::Declaration_ID>());
    struct Case {
        const IR::Node* node;
        int flags;
        const char* text;
    };
    // The tuple row is printed with flags 0 but still shows its struct component as S. The tuple
    // therefore has to switch to the short form for its components and restore the flags
    // afterwards.
    const Case cases[] = {
        {fields, 0, "struct S {\n  bit<8> f; }"},
        {fields, 0x20, "S"},
        {errors, 0, "error { a, b }"},
        {noErrors, 0, "error {}"},
        {new IR::Type_Tuple(Util::SourceInfo(), IR::Vector<IR::Type>({b8, fields})), 0,
         "tuple<bit<8>, S>"},
    };
    for (const Case& c : cases) EXPECT_EQ(print(c.node, c.flags), c.text);
}

TEST(NodePrint, Annotations) {
    // One list serves two annotations. The flag passed after it picks the brackets: false gives
    // @name("x", y) and true gives @k["x", y].
    IR::Vector<IR::Expression> one;
    one.push_back(new IR::StringLiteral(Util::SourceInfo(), "x"_cs));
    one.push_back(path("y"));
    struct Case {
        const IR::Annotation* annotation;
        const char* text;
    };
    // The last row is built from annotation tokens instead of expressions. Its body has not been
    // parsed, so the print shows only a marker for it.
    const Case cases[] = {
        {new IR::Annotation(Util::SourceInfo(), IR::ID("hidden"), IR::Vector<IR::Expression>(),
                            false),
         "@hidden"},
        {new IR::Annotation(Util::SourceInfo(), IR::ID("name"), one, false), "@name(\"x\", y)"},
        {new IR::Annotation(Util::SourceInfo(), IR::ID("k"), one, true), "@k[\"x\", y]"},
        {new IR::Annotation(Util::SourceInfo(), IR::ID("raw"), IR::Vector<IR::AnnotationToken>()),
         "@raw<unparsed>"},
    };
    // Precedence 1 keeps the semicolon off, since an annotation's arguments are expressions.
    for (const Case& c : cases) EXPECT_EQ(print(c.annotation, 1), c.text);
    std::ostringstream out;
    // A list writes one space after each annotation, the last included, so whatever follows it on
    // the line needs no separator of its own.
    IR::Vector<IR::Annotation> list({cases[0].annotation, cases[1].annotation});
    out << list;
    EXPECT_EQ(out.str(), "@hidden @name(\"x\", y) ");
}

TEST(NodePrint, ExpressionLists) {
    struct Case {
        IR::Vector<IR::Expression> list;
        int precedence;
        const char* text;
    };
    // At precedence 1 the size decides: no elements give "{ }", one prints bare, and two get
    // braces with a line each. At precedence 0 there are no braces, so the empty list prints
    // nothing and one element gives a line break and "a;".
    const Case cases[] = {
        {IR::Vector<IR::Expression>(), 0, ""},
        {IR::Vector<IR::Expression>(), 1, "{ }"},
        {IR::Vector<IR::Expression>({path("a")}), 1, "a"},
        // Elements go on lines of their own, printed as statements.
        {IR::Vector<IR::Expression>({path("a"), path("b")}), 1, "{\na;\nb; }"},
        {IR::Vector<IR::Expression>({path("a")}), 0, "\na;"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        DBPrint::dbsetflags(out, c.precedence, 0xf);
        out << c.list;
        EXPECT_EQ(out.str(), c.text);
        // The elements are printed at another precedence than the list, so this checks that the
        // list puts the caller's value back.
        EXPECT_EQ(DBPrint::dbgetflags(out), c.precedence);
    }
}


TEST(NodePrint, P4_14Nodes) {
    auto* fields = new IR::FieldList();
    fields->name = IR::ID("fl");
    fields->fields.push_back(path("f"));
    // Adds the closing "payload;" line after the listed fields.
    fields->payload = true;
    auto* calc = new IR::FieldListCalculation(IR::Vector<IR::Annotation>());
    calc->name = IR::ID("c");
    // The algorithm prints as the class name IR::NameList, so the expected text does not contain
    // crc.
    calc->algorithm = new IR::NameList(Util::SourceInfo(), IR::ID("crc"));
    calc->output_width = 16;
    // The name is left unset on purpose for the print: the expected text shows "(null)" in its
    // place.
    auto* calculated = new IR::CalculatedField(IR::Vector<IR::Annotation>());
    IR::CalculatedField::update_or_verify spec;
    // Selects the word "update" in the print. With the name and the condition, the entry reads
    // "update c if v;".
    spec.update = true;
    spec.name = IR::ID("c");
    spec.cond = path("v");
    calculated->specs.push_back(spec);
    auto* action = new IR::ActionFunction(IR::Vector<IR::Annotation>());
    action->name = IR::ID("a");
    action->action.push_back(new IR::Primitive("drop"_cs, path("x"), path("y")));
    auto* control = new IR::V1Control(IR::ID("ingress"));
    // Each pair is a value and its mask. Mask -1 selects all bits, so 1 prints alone; mask 0
    // selects none, so the entry prints "default" and the 2 is not shown; another mask is written
    // out, as in "3 &&& 7".
    safe_vector<std::pair<const IR::Expression*, const IR::Constant*>> values;
    values.push_back({new IR::Constant(1), new IR::Constant(-1)});
    values.push_back({new IR::Constant(2), new IR::Constant(0)});
    values.push_back({new IR::Constant(3), new IR::Constant(7)});
    auto* entry = new IR::CaseEntry(values, IR::ID("next"));
    auto* ifTrue = new IR::Vector<IR::Expression>({path("t")});
    auto* ifFalse = new IR::Vector<IR::Expression>({path("e")});
    // This one node appears twice in the table: with flags 5 it prints as "(p ? t : e)", and with
    // flags 0 as an if statement with two blocks.
    auto* cond = new IR::If(path("p"), ifTrue, ifFalse);
    struct Case {
        const IR::Node* node;
        int flags;
        const char* text;
    };
    const Case cases[] = {
        {new IR::Primitive("drop"_cs, path("x"), path("y")), 0, "drop(x, y);"},
        {new IR::HeaderStackItemRef(path("h"), new IR::Constant(2)), 0, "h[2];"},
        {fields, 0, "field_list fl {\n  f;\n  payload; }"},
        {calc, 0, "field_list_calculation c(IR::NameList, 16)"},
        {calculated, 0, "calculated_field (null)\n  update c if v;"},
        {action, 0, "action a() {\n  drop(x, y); }"},
        {control, 0, "control ingress { }"},
        {entry, 0, "1, default, 3 &&& 7: next"},
        {cond, 5, "(p ? t : e)"},
        {cond, 0, "if (p) {\n  t;\n} else {\n  e; }"},
        {new IR::ParserException(), 0, "IR::ParserException"},
    };
    for (const Case& c : cases) EXPECT_EQ(print(c.node, c.flags), c.text);
}


// A list held by pointer prints as the list does, not as a node.
TEST(NodePrint, PointerToAnExpressionListPrintsTheList) {
    IR::Vector<IR::Expression> list;
    list.push_back(new IR::Constant(1));
    list.push_back(new IR::Constant(2));
    const IR::Vector<IR::Expression>* pointer = &list;
    std::ostringstream byReference, byPointer, none;
    byReference << list;
    byPointer << pointer;
    EXPECT_EQ(byPointer.str(), byReference.str());
    // Equal texts alone would also pass if both forms left out the elements, so the second value
    // has to be present.
    EXPECT_NE(byPointer.str().find('2'), std::string::npos) << byPointer.str();
    // The cast gives the null its pointer type, so the overload for expression lists is chosen. It
    // must test for null before it reads the list.
    none << static_cast<const IR::Vector<IR::Expression>*>(nullptr);
    EXPECT_EQ(none.str(), "<null>");
}
}  // namespace
}  // namespace P4
