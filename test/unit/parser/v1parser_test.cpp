/*
 * Runs the P4-14 parser on short programs and inspects the V1Program it builds. The bulk is a
 * table in which each entry pairs a program with a check of its tree; one test parses them in
 * turn, requires that no error was counted and then calls the check. The remaining tests cover
 * what does not fit that pattern: the starting line, recovery after errors, stdio input and
 * constant folding. Checks reach declarations by name through declared, and single expressions
 * through a field list named l.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "frontends/parsers/p4-14/parserDriver.h"
#include "ir/ir.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {
namespace {

// The line argument is the number given to the first line of the text, so the default makes
// positions count from 1.
const IR::V1Program *parseV1(const std::string &text, const char *file = "t.p4",
                             unsigned line = 1) {
    std::istringstream in(text);
    return V1::V1ParserDriver::parse(in, file, line);
}

/// The only (or first) declaration of `name`, as a T.
template <typename T>
const T *declared(const IR::V1Program *program, const char *name) {
    // Null has two meanings here: the name is absent, or the declaration found under it is not a
    // T. Names may repeat in the scope, as the Instances case shows.
    auto found = program->scope.symbols.find(cstring(name));
    if (found == program->scope.symbols.end()) return nullptr;
    return found->second->to<T>();
}

// Yields text such as "t.p4(1)"; the node must not be null.
std::string positionOf(const IR::Node *node) { return node->srcInfo.toPositionString().c_str(); }

/// A program, and what its tree must show.
struct TreeCase {
    // Shown by SCOPED_TRACE with a failure, which is how a failing entry is told from the others.
    const char *name;
    const char *program;
    // Called with a program that is not null and that parsed without an error. A fatal assertion
    // inside it leaves just this function, so later cases still run.
    std::function<void(const IR::V1Program *)> check;
};

// Gives null when the program has no field list named l; the index must lie within the list.
const IR::Expression *fieldListEntry(const IR::V1Program *program, unsigned index = 0) {
    const auto *list = declared<IR::FieldList>(program, "l");
    return list == nullptr ? nullptr : list->fields.at(index);
}

// A new case needs just an entry here. Adjacent string literals join into one program, so line
// breaks in it come from the written \n and not from the layout.
std::vector<TreeCase> treeCases() {
    return {
        {"HeaderTypeFields",
         "header_type h_t { fields { a : 8; b : 16 (signed); c : 4 (saturating); v : *; "
         "bit<3> d; } length : a * 2; max_length : 32; }\n",
         [](const IR::V1Program *p) {
             const auto *type = declared<IR::v1HeaderType>(p, "h_t");
             ASSERT_NE(type, nullptr);
             // The five fields include d, which is written with its type in front and ends up in
             // the same list as the others.
             const auto &fields = type->as_header->fields;
             ASSERT_EQ(fields.size(), 5u);
             EXPECT_EQ(fields.at(0)->type->to<IR::Type_Bits>()->size, 8);
             EXPECT_TRUE(fields.at(1)->type->to<IR::Type_Bits>()->isSigned);
             // Signedness is part of the field's type, while saturation is not: c stays an
             // unsigned type and carries an annotation instead.
             EXPECT_FALSE(fields.at(2)->type->to<IR::Type_Bits>()->isSigned);
             ASSERT_EQ(fields.at(2)->annotations.size(), 1u);
             EXPECT_EQ(fields.at(2)->annotations.at(0)->name.name, "saturating");
             // A width of * makes the field variable in length.
             EXPECT_TRUE(fields.at(3)->type->is<IR::Type_Varbits>());
             EXPECT_EQ(fields.at(4)->type->to<IR::Type_Bits>()->size, 3);
             // The length and max_length properties become annotations on both views of the type,
             // as_metadata and as_header; one is read from each, in source order.
             ASSERT_EQ(type->as_metadata->annotations.size(), 2u);
             EXPECT_EQ(type->as_metadata->annotations.at(0)->name.name, "length");
             EXPECT_EQ(type->as_header->annotations.at(1)->name.name, "max_length");
             EXPECT_EQ(type->as_metadata->fields.size(), 5u);
         }},
        {"Instances",
         "header h_t h;\nheader h_t s[2];\nmetadata m_t m { f : 1; };\nheader h_t h;\n",
         [](const IR::V1Program *p) {
             // The second h is kept beside the first, without an error.
             EXPECT_EQ(p->scope.symbols.count(cstring("h")), 2u);
             EXPECT_EQ(declared<IR::HeaderStack>(p, "s")->size, 2);
             const auto *m = declared<IR::Metadata>(p, "m");
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->type_name.name, "m_t");
             EXPECT_EQ(positionOf(declared<IR::Header>(p, "h")), "t.p4(1)");
         }},
        {"Precedence",
         "field_list l { a + b * c - d; a || b && c; a < b == c > d; a == b & c; "
         "x and not y; -a * b; +5; }\n",
         [](const IR::V1Program *p) {
             // Reads as (a + (b * c)) - d: the subtraction is the root, with the sum on its left
             // and the product inside the sum.
             const auto *sub = fieldListEntry(p, 0)->to<IR::Sub>();
             ASSERT_NE(sub, nullptr);
             EXPECT_TRUE(sub->left->is<IR::Add>());
             EXPECT_TRUE(sub->left->to<IR::Add>()->right->is<IR::Mul>());
             const auto *lor = fieldListEntry(p, 1)->to<IR::LOr>();
             ASSERT_NE(lor, nullptr);
             // The && binds tighter than ||, so it becomes the right operand.
             EXPECT_TRUE(lor->right->is<IR::LAnd>());
             const auto *equ = fieldListEntry(p, 2)->to<IR::Equ>();
             ASSERT_NE(equ, nullptr);
             // Both comparisons bind tighter than ==, which gives (a < b) == (c > d).
             EXPECT_TRUE(equ->left->is<IR::Lss>());
             EXPECT_TRUE(equ->right->is<IR::Grt>());
             // Unlike in C, & binds tighter than ==, so this is a == (b & c).
             EXPECT_TRUE(fieldListEntry(p, 3)->to<IR::Equ>()->right->is<IR::BAnd>());
             const auto *land = fieldListEntry(p, 4)->to<IR::LAnd>();
             ASSERT_NE(land, nullptr);
             // The words and and not build the same kinds of nodes as the symbols would.
             EXPECT_TRUE(land->right->is<IR::LNot>());
             // The minus belongs to a alone, so the product is the root.
             EXPECT_TRUE(fieldListEntry(p, 5)->to<IR::Mul>()->left->is<IR::Neg>());
             // A unary plus leaves no node of its own, just the constant.
             EXPECT_TRUE(fieldListEntry(p, 6)->is<IR::Constant>());
         }},
        {"References",
         "field_list l { h.valid; valid(h); valid(h.f); current(0, 8); latest.f; "
         "stack[2].f; h.type; meta.width; 8 ' 0x1F; }\n",
         [](const IR::V1Program *p) {
             // The member form h.valid and the call valid(h) end up as the same primitive with the
             // header as its operand.
             for (unsigned i : {0u, 1u}) {
                 const auto *valid = fieldListEntry(p, i)->to<IR::Primitive>();
                 ASSERT_NE(valid, nullptr);
                 EXPECT_EQ(valid->name, "valid");
                 EXPECT_TRUE(valid->operands.at(0)->is<IR::PathExpression>());
             }
             // With a field as argument, the operand stays a member expression.
             EXPECT_TRUE(fieldListEntry(p, 2)->to<IR::Primitive>()->operands.at(0)->is<IR::Member>());
             const auto *current = fieldListEntry(p, 3)->to<IR::Primitive>();
             EXPECT_EQ(current->name, "current");
             EXPECT_TRUE(current->operands.at(1)->is<IR::Constant>());
             const auto *latest = fieldListEntry(p, 4)->to<IR::Member>();
             // The word latest is held as an ordinary path, and the field is a member of it.
             EXPECT_EQ(latest->expr->to<IR::PathExpression>()->path->name.name, "latest");
             const auto *item = fieldListEntry(p, 5)->to<IR::Member>();
             ASSERT_NE(item, nullptr);
             // The index is applied first, so the stack element is what the field is taken from.
             EXPECT_TRUE(item->expr->is<IR::HeaderStackItemRef>());
             // The words type and width also introduce properties elsewhere in the grammar, yet
             // they serve as field names after a dot.
             EXPECT_EQ(fieldListEntry(p, 6)->to<IR::Member>()->member.name, "type");
             EXPECT_EQ(fieldListEntry(p, 7)->to<IR::Member>()->member.name, "width");
             const auto *literal = fieldListEntry(p, 8)->to<IR::Constant>();
             ASSERT_NE(literal, nullptr);
             // The number before the quote is the width and the one after it the value: 8 bits
             // holding 0x1F, which is 16 + 15 = 31. Spaces around the quote are allowed.
             EXPECT_EQ(literal->type->to<IR::Type_Bits>()->size, 8);
             EXPECT_EQ(literal->value, 31);
         }},
        {"ParserFunction",
         "parser start { extract(h); m.x = h.f; return a; return select(h.f, current(0, 4)) "
         "{ 1, 2 : next; 3 mask 0xF : parse_error; default : ingress; } drop; }\n",
         [](const IR::V1Program *p) {
             const auto *parser = declared<IR::V1Parser>(p, "start");
             ASSERT_NE(parser, nullptr);
             // Two of the statements land in this list; the returns and the drop are kept in
             // members of their own.
             ASSERT_EQ(parser->stmts.size(), 2u);
             EXPECT_EQ(parser->stmts.at(0)->to<IR::Primitive>()->name, "extract");
             // An assignment in a parser turns into a set_metadata primitive; in an action it
             // turns into modify_field.
             EXPECT_EQ(parser->stmts.at(1)->to<IR::Primitive>()->name, "set_metadata");
             // The plain return and the select are stored separately, so the later select does not
             // replace the name a.
             EXPECT_EQ(parser->default_return.name, "a");
             EXPECT_TRUE(parser->drop);
             ASSERT_EQ(parser->select->size(), 2u);
             ASSERT_EQ(parser->cases->size(), 3u);
             const auto *first = parser->cases->at(0);
             // The entry "1, 2" holds one value and mask pair for each of the two select
             // expressions.
             ASSERT_EQ(first->values.size(), 2u);
             // A value without a mask gets -1, which has all bits set, so the whole value is
             // compared.
             EXPECT_EQ(first->values.at(0).second->value, -1);
             EXPECT_EQ(first->action.name, "next");
             // The word parse_error is stored like the name of a next state.
             EXPECT_EQ(parser->cases->at(1)->action.name, "parse_error");
             // The written mask 0xF replaces the full one: 15 selects the low four bits.
             EXPECT_EQ(parser->cases->at(1)->values.at(0).second->value, 15);
             const auto *fallback = parser->cases->at(2);
             // The default entry is value 0 with mask 0. Masking clears all bits of the key, so
             // the comparison holds for each key.
             EXPECT_EQ(fallback->values.at(0).first->to<IR::Constant>()->value, 0);
             EXPECT_EQ(fallback->values.at(0).second->value, 0);
         }},
        {"StatefulObjects",
         "counter c { type : packets_and_bytes; static : t; instance_count : 4; saturating; }\n"
         "meter m { type : bytes; result : x.y; direct : t; implementation : i; }\n"
         "register r { width : 8 * 2; instance_count : 2; attributes : signed, saturating; }\n"
         "register q { layout : h_t; }\n",
         [](const IR::V1Program *p) {
             const auto *counter = declared<IR::Counter>(p, "c");
             ASSERT_NE(counter, nullptr);
             // The one setting packets_and_bytes selects both kinds of counting.
             EXPECT_EQ(counter->type, IR::CounterOrMeter::BOTH);
             // Naming a table with static does not make the counter direct; the meter below uses
             // direct and does set the flag.
             EXPECT_FALSE(counter->direct);
             EXPECT_EQ(counter->instance_count, 4);
             EXPECT_TRUE(counter->saturating);
             const auto *meter = declared<IR::Meter>(p, "m");
             EXPECT_TRUE(meter->direct);
             EXPECT_EQ(meter->implementation.name, "i");
             EXPECT_NE(meter->result, nullptr);
             const auto *reg = declared<IR::Register>(p, "r");
             // The width is an expression folded while parsing: 8 * 2 gives 16.
             EXPECT_EQ(reg->width, 16);
             // Entries of attributes turn into flags on the register, and no annotation is left
             // behind for them.
             EXPECT_TRUE(reg->signed_);
             EXPECT_TRUE(reg->saturating);
             EXPECT_TRUE(reg->annotations.empty());
             // A register can name a header type as its layout in place of a width.
             EXPECT_EQ(declared<IR::Register>(p, "q")->layout.name, "h_t");
         }},
        {"Actions",
         "primitive_action p(a);\n"
         "action a(x, y) { p(x, 1); h.f = x; h.add_header(); }\naction b() { }\n",
         [](const IR::V1Program *p) {
             // A primitive_action declaration is accepted but puts no name into the scope.
             EXPECT_EQ(p->scope.symbols.count(cstring("p")), 0u);
             const auto *action = declared<IR::ActionFunction>(p, "a");
             ASSERT_NE(action, nullptr);
             ASSERT_EQ(action->args.size(), 2u);
             // An argument records the name of the action it belongs to.
             EXPECT_EQ(action->args.at(1)->action_name, "a");
             ASSERT_EQ(action->action.size(), 3u);
             EXPECT_EQ(action->action.at(0)->operands.size(), 2u);
             // The assignment h.f = x becomes a call of modify_field.
             EXPECT_EQ(action->action.at(1)->name, "modify_field");
             // The method form h.add_header() becomes a primitive of that name, with the object h
             // moved in as its first operand.
             EXPECT_EQ(action->action.at(2)->name, "add_header");
             EXPECT_TRUE(action->action.at(2)->operands.at(0)->is<IR::PathExpression>());
             EXPECT_TRUE(declared<IR::ActionFunction>(p, "b")->args.empty());
         }},
        {"ProfilesAndSelectors",
         "action_profile ap { actions { a; b; } size : 16; dynamic_action_selection : s; }\n"
         "action_selector s { selection_key : k; selection_mode : fair; selection_type : r; }\n",
         [](const IR::V1Program *p) {
             const auto *profile = declared<IR::ActionProfile>(p, "ap");
             ASSERT_NE(profile, nullptr);
             EXPECT_EQ(profile->actions.size(), 2u);
             EXPECT_EQ(profile->size, 16);
             // The profile holds just the name of its selector. Here the selector is declared
             // after the profile, so no earlier declaration is needed.
             EXPECT_EQ(profile->selector.name, "s");
             const auto *selector = declared<IR::ActionSelector>(p, "s");
             EXPECT_EQ(selector->key.name, "k");
             EXPECT_EQ(selector->mode.name, "fair");
             EXPECT_EQ(selector->type.name, "r");
         }},
        {"Tables",
         "table t { reads { h.f : exact; h.g mask 0xFF : ternary; h : valid; h.valid : valid; } "
         "actions { a; } default_action : a(); size : 8; timeout : 3; }\n"
         "table u { default_action : a(1, 2); }\ntable v { const default_action : a; }\n",
         [](const IR::V1Program *p) {
             const auto *table = declared<IR::V1Table>(p, "t");
             ASSERT_NE(table, nullptr);
             // The key expressions and their match kinds sit in two lists of equal length, and the
             // same index in both belongs to one key.
             ASSERT_EQ(table->reads->size(), 4u);
             EXPECT_TRUE(table->reads->at(0)->is<IR::Member>());
             // The mask wraps the key expression itself; the match kind stays in the other list.
             EXPECT_TRUE(table->reads->at(1)->is<IR::Mask>());
             // As in a field list, h.valid becomes the valid primitive applied to h. The key
             // before it is h alone and gets its meaning from the match kind valid.
             const auto *valid = table->reads->at(3)->to<IR::Primitive>();
             ASSERT_NE(valid, nullptr);
             EXPECT_TRUE(valid->operands.at(0)->is<IR::PathExpression>());
             ASSERT_EQ(table->reads_types.size(), 4u);
             EXPECT_EQ(table->reads_types.at(1).name, "ternary");
             EXPECT_EQ(table->reads_types.at(2).name, "valid");
             // Empty parentheses mark the default action as constant and leave the argument list
             // null. In table u the arguments 1 and 2 are stored and the mark is absent, and in v
             // the const keyword sets it.
             EXPECT_TRUE(table->default_action_is_const);
             EXPECT_EQ(table->default_action_args, nullptr);
             EXPECT_EQ(table->size, 8);
             // A property without a member of its own, here timeout, goes into this general map;
             // size and default_action do not.
             EXPECT_EQ(table->properties.properties.size(), 1u);
             const auto *u = declared<IR::V1Table>(p, "u");
             EXPECT_FALSE(u->default_action_is_const);
             EXPECT_EQ(u->default_action_args->size(), 2u);
             EXPECT_TRUE(declared<IR::V1Table>(p, "v")->default_action_is_const);
         }},
        {"Controls",
         "control c { apply(t) { a, b { apply(u); } default { } } "
         "if (x) { e(); } else if (y) apply(v); }\n",
         [](const IR::V1Program *p) {
             const auto *control = declared<IR::V1Control>(p, "c");
             ASSERT_NE(control, nullptr);
             ASSERT_EQ(control->code->size(), 2u);
             const auto *apply = control->code->at(0)->to<IR::Apply>();
             ASSERT_NE(apply, nullptr);
             EXPECT_EQ(apply->name.name, "t");
             // The keys are a, b and default, though there are just two blocks.
             EXPECT_EQ(apply->actions.size(), 3u);
             // Names that share a block point to the same sequence, so a change made through one
             // is seen through the other.
             EXPECT_EQ(apply->actions.symbols.at(cstring("a")),
                       apply->actions.symbols.at(cstring("b")));
             // Counts blocks rather than names: one for a and b together, one for default.
             EXPECT_EQ(apply->position.size(), 2u);
             const auto *outer = control->code->at(1)->to<IR::If>();
             ASSERT_NE(outer, nullptr);
             // Calling another control is held as a primitive.
             EXPECT_TRUE(outer->ifTrue->at(0)->is<IR::Primitive>());
             ASSERT_NE(outer->ifFalse, nullptr);
             // An else if is a nested If, the first statement of the outer ifFalse. Its branch has
             // no braces, which the grammar allows.
             EXPECT_TRUE(outer->ifFalse->at(0)->is<IR::If>());
         }},
        {"Externs",
         "extern_type T { attribute a { type : int; expression_local_variables { n, bit<8> k } "
         "optional; } method m(in bit<8> x, optional out int y) { reads { h } writes { g } } }\n"
         "extern T i { k : a b, c; e : a; l { a b } c : f(x) 3; k : z; }\nblackbox T j;\n",
         [](const IR::V1Program *p) {
             const auto *type = declared<IR::Type_Extern>(p, "T");
             ASSERT_NE(type, nullptr);
             const auto *attribute = type->attributes.symbols.at(cstring("a"));
             EXPECT_TRUE(attribute->optional);
             // Local variables may come with a type, as k does, or without one, as n does.
             EXPECT_EQ(attribute->locals->locals.size(), 2u);
             ASSERT_EQ(type->methods.size(), 1u);
             const auto *method = type->methods.at(0);
             // The reads and writes clauses are kept as one annotation each.
             EXPECT_EQ(method->annotations.size(), 2u);
             const auto &params = method->type->parameters->parameters;
             ASSERT_EQ(params.size(), 2u);
             EXPECT_EQ(params.at(0)->direction, IR::Direction::In);
             // Unlike for an attribute, where optional is a flag, on a parameter it becomes an
             // annotation.
             EXPECT_EQ(params.at(1)->annotations.at(0)->name.name, "optional");
             const auto *instance = declared<IR::Declaration_Instance>(p, "i");
             ASSERT_NE(instance, nullptr);
             const auto &props = instance->properties.symbols;
             // The values a b, c may be split by spaces or commas and give three entries. The
             // later k : z does not replace them, as its list would hold one.
             EXPECT_EQ(props.at(cstring("k"))->value->to<IR::ExpressionListValue>()->expressions.size(),
                       3u);
             // A lone expression is stored directly, without a list around it.
             EXPECT_TRUE(props.at(cstring("e"))->value->is<IR::ExpressionValue>());
             // Braces without a colon are another way to write a list.
             EXPECT_EQ(props.at(cstring("l"))->value->to<IR::ExpressionListValue>()->expressions.size(),
                       2u);
             const auto &call = props.at(cstring("c"))->value->to<IR::ExpressionListValue>()->expressions;
             // The call f(x) stays whole and the 3 after it is a second entry.
             ASSERT_EQ(call.size(), 2u);
             EXPECT_TRUE(call.at(0)->is<IR::Primitive>());
             // The keyword blackbox declares an instance just as extern does.
             EXPECT_NE(declared<IR::Declaration_Instance>(p, "j"), nullptr);
         }},
        {"PragmasAttach",
         "@pragma first 1, abc, x.y, -2\n@pragma second\nfield_list f;\ntable t { }\n"
         "@pragma third\nheader h_t h;\n",
         [](const IR::V1Program *p) {
             const auto *table = declared<IR::V1Table>(p, "t");
             ASSERT_NE(table, nullptr);
             ASSERT_EQ(table->annotations.size(), 2u);
             const auto *first = table->annotations.at(0);
             EXPECT_EQ(first->name.name, "first");
             const auto &body = first->getExpr();
             // One entry per comma-separated item: x.y and -2 are kept whole, as strings, while a
             // plain number becomes a constant.
             ASSERT_EQ(body.size(), 4u);
             EXPECT_TRUE(body.at(0)->is<IR::Constant>());
             EXPECT_EQ(body.at(2)->to<IR::StringLiteral>()->value, "x.y");
             EXPECT_EQ(body.at(3)->to<IR::StringLiteral>()->value, "-2");
             EXPECT_EQ(table->annotations.at(1)->name.name, "second");
             EXPECT_EQ(declared<IR::Header>(p, "h")->annotations.size(), 1u);
         }},
        {"PragmaNames",
         // A pragma named pragma (`@pragma 10`) is refused: P4_16 cannot spell it.
         "@pragmax\n@pragma_y 1\n@pragma  name /* c */ a.b // rest\ntable t { }\n",
         [](const IR::V1Program *p) {
             const auto *table = declared<IR::V1Table>(p, "t");
             ASSERT_NE(table, nullptr);
             ASSERT_EQ(table->annotations.size(), 3u);
             EXPECT_EQ(table->annotations.at(0)->name.name, "x");
             EXPECT_EQ(table->annotations.at(1)->name.name, "_y");
             EXPECT_EQ(table->annotations.at(2)->name.name, "name");
             ASSERT_EQ(table->annotations.at(2)->getExpr().size(), 1u);
         }},
        {"KeywordsAsNames",
         "header extern_type extern;\naction table(type) { counter(type); }\n",
         [](const IR::V1Program *p) {
             // Both words after header are keywords elsewhere; their place in the declaration
             // makes them a type name and an instance name.
             const auto *header = declared<IR::Header>(p, "extern");
             ASSERT_NE(header, nullptr);
             EXPECT_EQ(header->type_name.name, "extern_type");
             const auto *action = declared<IR::ActionFunction>(p, "table");
             ASSERT_NE(action, nullptr);
             // A statement may also begin with a keyword: counter followed by parentheses is a
             // call.
             EXPECT_EQ(action->action.at(0)->name, "counter");
         }},
        {"LineMarkers",
         "header h_t a;\n# 12 \"x.p4\" 1\nheader h_t b;\n#pragma skipped\n  # 5 \"no.p4\"\n"
         "header h_t c;\n",
         [](const IR::V1Program *p) {
             EXPECT_EQ(positionOf(declared<IR::Header>(p, "a")), "t.p4(1)");
             EXPECT_EQ(positionOf(declared<IR::Header>(p, "b")), "x.p4(12)");
             EXPECT_EQ(positionOf(declared<IR::Header>(p, "c")), "x.p4(15)");
         }},
    };
}

TEST(V1Parser, TreesOfPrograms) {
    for (const auto &c : treeCases()) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case keeps the error counts apart.
        Diagnostics diagnostics;
        const auto *program = parseV1(c.program);
        ASSERT_NE(program, nullptr);
        // Not fatal, so the tree is still checked after an unexpected message. The null check
        // above it is fatal and would end the whole loop.
        EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
        c.check(program);
    }
}

TEST(V1Parser, ProgramStartsAtTheGivenLine) {
    Diagnostics diagnostics;
    const auto *program = parseV1("\nheader h_t h;\n", "in.p4", 7);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(positionOf(declared<IR::Header>(program, "h")), "in.p4(8)");
}

TEST(V1Parser, SyntaxErrorsStillYieldAProgram) {
    Diagnostics diagnostics;
    const auto *program = parseV1("header h_t a;\nfoo;\nheader h_t b;\naction x() { y();\n");
    ASSERT_NE(program, nullptr);
    // One error is for foo and the other for the missing brace at the end. Parsing resumes after
    // the first, so b is still declared.
    EXPECT_EQ(diagnostics.errors(), 2u) << diagnostics.text();
    EXPECT_NE(declared<IR::Header>(program, "a"), nullptr);
    EXPECT_NE(declared<IR::Header>(program, "b"), nullptr);
    // The action cut by the end of the input keeps what was read.
    const auto *action = declared<IR::ActionFunction>(program, "x");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->action.size(), 1u);
}

TEST(V1Parser, UnclosedBodiesAddNothing) {
    Diagnostics diagnostics;
    const auto *program = parseV1("header_type h_t { fields { f : 8;\n");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(diagnostics.errors(), 1u);
    // An unclosed header type is dropped as a whole, unlike the unclosed action in the test above,
    // which keeps its statements.
    EXPECT_EQ(declared<IR::v1HeaderType>(program, "h_t"), nullptr);
}

TEST(V1Parser, StdioFileStaysOpen) {
    Diagnostics diagnostics;
    FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("header h_t h;\n", file);
    std::rewind(file);
    const auto *program = V1::V1ParserDriver::parse(file, "f.p4", 1);
    ASSERT_NE(program, nullptr);
    EXPECT_NE(declared<IR::Header>(program, "h"), nullptr);
    // Writing succeeds because the stream is still open. No seek is needed in between, since C
    // allows output straight after a read that met the end of the file.
    EXPECT_EQ(std::fputs("more", file) >= 0, true);
    std::fclose(file);
}

TEST(V1Parser, NonConstantValuesCountAsZero) {
    Diagnostics diagnostics;
    const auto *program =
        parseV1("header h_t s[x];\nheader_type h_t { fields { f : y; } }\n"
                "parser p { return select(a) { 1 mask z : q; } }\n");
    ASSERT_NE(program, nullptr);
    // The names x, y and z stand where constants are required; each gives one error and the parse
    // goes on.
    EXPECT_EQ(diagnostics.errors(), 3u);
    EXPECT_EQ(declared<IR::HeaderStack>(program, "s")->size, 0);
    const auto *type = declared<IR::v1HeaderType>(program, "h_t");
    // A field width is the exception to the zero: the field gets an unknown type instead of one
    // with no bits.
    EXPECT_TRUE(type->as_header->fields.at(0)->type->is<IR::Type_Unknown>());
    const auto *parser = declared<IR::V1Parser>(program, "p");
    EXPECT_EQ(parser->cases->at(0)->values.at(0).second->value, 0);
}

TEST(V1Parser, KeywordsThatAreNoNames) {
    // Unlike type and width, these two keywords are refused after a dot; the result is one error,
    // but still a program.
    for (const char *text : {"field_list l { h.default; }\n", "field_list l { h.payload; }\n"}) {
        Diagnostics diagnostics;
        EXPECT_NE(parseV1(text), nullptr);
        EXPECT_EQ(diagnostics.errors(), 1u) << text;
    }
}

TEST(V1Parser, ConstantExpressionsFoldLiterals) {
    Diagnostics diagnostics;
    const auto *program = parseV1("header h_t s[(1 + 2) * 4 - 10 / 5];\n"
                                  "table t { size : 1 << 4 | 1; }\n");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(diagnostics.errors(), 0u) << diagnostics.text();
    // Folds with the usual precedence: 3 * 4 is 12, 10 / 5 is 2, and the difference is 10.
    EXPECT_EQ(declared<IR::HeaderStack>(program, "s")->size, 10);
    // The shift comes before the or: 16 | 1 is 17, whereas 1 << (4 | 1) would give 32.
    EXPECT_EQ(declared<IR::V1Table>(program, "t")->size, 17);
}

}  // namespace
}  // namespace P4::Test
