// The P4_14 node classes: placeholder types, references, named conditions,
// attached objects, actions, tables and the program scope.

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>

#include "ir/ir.h"

namespace P4::IR {
namespace {

// Exercises the P4_14 nodes by building each one, filling in its fields and checking its text,
// type, equality or lookups. Three text forms are kept apart: toString() directly, dbprint()
// through debugPrint(), and dump_fields() through dump(). Tables run one set of checks over
// related classes. Pointer comparisons are used where a method must return the very same node, and
// value comparisons where an equal node will do.
const PathExpression* pathTo(cstring name) {
    return new PathExpression(new Type_Unknown(), new Path(ID(name), false));
}

std::string debugPrint(const Node* node) {
    std::ostringstream out;
    node->dbprint(out);
    return out.str();
}

std::string dump(const Node* node) {
    std::ostringstream out;
    node->dump_fields(out);
    return out.str();
}

// The P4_14 objects are built from their annotations; the parser fills in
// the rest field by field.
Counter* counter(cstring name, int instances) {
    // Only annotations go to the constructor, so a field that is not assigned here keeps its
    // default. Tests that need a direct counter or a unit set it on the returned object.
    auto* c = new Counter(Vector<Annotation>());
    c->name = ID(name);
    c->instance_count = instances;
    return c;
}

TEST(PlaceholderTypes, PrintTheirKeywordAndAreShared) {
    // other is a separately built node of the same class, so comparing it with shared tests
    // equality by value and not by address.
    struct Case {
        const Type* shared;
        const Type* other;
        const char* word;
    } cases[] = {
        {Type_Block::get(), new Type_Block(), "block"},
        {Type_Counter::get(), new Type_Counter(), "counter"},
        {Type_Expression::get(), new Type_Expression(), "expression"},
        {Type_FieldListCalculation::get(), new Type_FieldListCalculation(),
         "field_list_calculation"},
        {Type_Meter::get(), new Type_Meter(), "meter"},
        {Type_Register::get(), new Type_Register(), "register"},
        {Type_AnyTable::get(), new Type_AnyTable(), "table"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shared->toString(), c.word);
        EXPECT_EQ(debugPrint(c.shared), c.word);
        EXPECT_EQ(c.shared->getP4Type(), c.shared) << c.word;
        // Nodes of one of these classes are all alike.
        EXPECT_TRUE(*c.shared == *c.other) << c.word;
        EXPECT_TRUE(c.shared->equiv(*c.other)) << c.word;
    }
    // Repeated calls return the same pointer, so the type can be compared by address. Different
    // placeholder classes still compare unequal.
    EXPECT_EQ(Type_Meter::get(), Type_Meter::get());
    EXPECT_FALSE(*Type_Meter::get() == *Type_Counter::get());
}

TEST(Stateful, IndexWidthFitsTheInstances) {
    struct Case {
        int instances;
        int width;
    } cases[] = {{-1, 32}, {0, 32}, {1, 32}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {1024, 10},
                 {1025, 11}};
    for (const auto& c : cases)
        EXPECT_EQ(counter("c"_cs, c.instances)->index_width(), c.width) << c.instances;
}

TEST(Attached, KindIndexingTypeAndText) {
    Counter* direct = counter("c"_cs, 4);
    // A direct counter is not addressed by an index, so indexed() turns false even though
    // instance_count is 4.
    direct->direct = true;
    auto* meter = new Meter(Vector<Annotation>());
    meter->name = ID("m");
    meter->instance_count = 8;
    meter->type = CounterOrMeter::BYTES;
    auto* reg = new Register(Vector<Annotation>());
    reg->name = ID("r");
    reg->instance_count = 8;
    reg->width = 32;
    auto* profile = new ActionProfile(Vector<Annotation>());
    profile->name = ID("ap");
    auto* selector = new ActionSelector(Vector<Annotation>());
    selector->name = ID("as");
    selector->key = ID("k");
    selector->mode = ID("m");
    selector->type = ID("t");
    struct Case {
        const Attached* object;
        const char* kind;
        bool indexed;
        const Type* type;
        const char* text;
        // Left null where dbprint() and toString() agree. The two action classes print their class
        // name instead, so those rows set it.
        const char* printed = nullptr;  // the debug print, where it differs
    } cases[] = {
        {counter("c"_cs, 4), "stats", true, Type_Counter::get(), "Counter c"},
        {direct, "stats", false, Type_Counter::get(), "Counter c"},
        {meter, "meter", true, Type_Meter::get(), "Meter m"},
        {reg, "register", true, Type_Register::get(), "Register r"},
        {profile, "action_profile", true, new Type_Unknown(), "ActionProfile ap", "IR::ActionProfile"},
        {selector, "action_selector", false, new Type_Unknown(), "ActionSelector as", "IR::ActionSelector"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.object->kind(), c.kind);
        EXPECT_EQ(c.object->indexed(), c.indexed) << c.text;
        // Compares by value, since the expected Type_Unknown nodes in the table are new objects
        // and would not match by address.
        EXPECT_TRUE(*c.object->getType() == *c.type) << c.text;
        EXPECT_EQ(c.object->toString(), c.text);
        EXPECT_EQ(debugPrint(c.object), c.printed ? c.printed : c.text);
        EXPECT_EQ(c.object->Name().name, c.object->name.name);
    }
}

TEST(CounterOrMeter, DumpShowsTheCountedUnit) {
    auto* c = counter("c"_cs, 4);
    c->type = CounterOrMeter::BYTES;
    c->max_width = 32;
    c->min_width = 16;
    // The unit appears by name, not as a number, and an unset table prints as <null>. Each field
    // has a leading space, so the text starts with one.
    EXPECT_EQ(dump(c),
              " name=c table=<null> direct=0 saturating=0 instance_count=4 type=BYTES"
              " max_width=32 min_width=16");
}

TEST(NamedCond, NameTakesPartInBothComparisons) {
    // Both conditions share the same type and predicate nodes, which leaves the generated name as
    // their only difference.
    const auto* pred = pathTo("p");
    const Type* type = new Type_Unknown();
    auto* first = new NamedCond(If(type, pred, nullptr, nullptr));
    auto* second = new NamedCond(If(type, pred, nullptr, nullptr));
    EXPECT_NE(first->name, second->name);
    EXPECT_EQ(first->name.string_view().substr(0, 5), "cond-");
    // A pass that only renames a condition changes it.
    EXPECT_FALSE(*first == *second);
    EXPECT_FALSE(first->equiv(*second));
    // A clone keeps the name, so it equals its source until it is renamed. Building a second
    // NamedCond from the same parts would give it a fresh name.
    NamedCond* renamed = first->clone();
    EXPECT_TRUE(*first == *renamed);
    renamed->name = second->name;
    EXPECT_FALSE(*first == *renamed);
    // Never equal to a plain conditional over the same operands.
    If plain(type, pred, nullptr, nullptr);
    // Both directions are checked because the left operand decides which comparison runs; equality
    // has to stay symmetric between the class and its base.
    EXPECT_FALSE(*first == plain);
    EXPECT_FALSE(plain == *first);
    EXPECT_EQ(dump(first), " name=" + first->name.string());
}

TEST(HeaderRefs, BaseAndText) {
    const auto* stack = new HeaderStack(ID("H"), ID("h"), Vector<Annotation>(), nullptr, 4);
    const auto* ref = new ConcreteHeaderRef(new Type_Unknown(), stack);
    // baseRef() passes through the item and its ConcreteHeaderRef down to the stack, while the
    // text takes the name from the base and adds the index, giving h[i].
    auto* item = new HeaderStackItemRef(new Type_Unknown(), ref, pathTo("i"));
    EXPECT_EQ(ref->baseRef(), stack);
    EXPECT_EQ(ref->toString(), "h");
    EXPECT_EQ(item->baseRef(), stack);
    EXPECT_EQ(item->toString(), "h[i]");
    // A path expression is not a header reference, so baseRef() now gives null, while the text
    // still follows the new base. Callers have to handle that null.
    item->set_base(pathTo("s"));
    EXPECT_EQ(item->base()->toString(), "s");
    EXPECT_EQ(item->baseRef(), nullptr);
    EXPECT_EQ(item->toString(), "s[i]");
    EXPECT_EQ(debugPrint(stack), "H h");
}

TEST(NameList, DumpsTheNamesInBrackets) {
    auto* two = new NameList(Util::SourceInfo(), ID("a"));
    two->names.push_back(ID("b"));
    // The brackets stay for an empty list, with no space inside; names are set off by spaces and
    // separated by commas.
    EXPECT_EQ(dump(new NameList()), "names=[]");
    EXPECT_EQ(dump(new NameList(Util::SourceInfo(), ID("a"))), "names=[ a ]");
    EXPECT_EQ(dump(two), "names=[ a, b ]");
}

TEST(ActionFunction, ArgumentsAndText) {
    const auto* x1 = new ActionArg(new Type_Unknown(), "act"_cs, ID("x"), true, false);
    const auto* x2 = new ActionArg(new Type_Unknown(), "act"_cs, ID("x"), false, true);
    ActionFunction empty{Vector<Annotation>()};
    empty.name = ID("act");
    // Both arguments are named x and differ in their flags, so returning x1 shows that the first
    // match wins. An unknown name gives null.
    empty.args = {x1, x2};
    EXPECT_EQ(empty.arg("x"_cs), x1);
    EXPECT_EQ(empty.arg("y"_cs), nullptr);
    // The text shows the name and an empty body; the two arguments do not appear in it.
    EXPECT_EQ(empty.toString(), "action act {\n }");
    EXPECT_EQ(x1->toString(), "x");
    // The debug form puts the action's name in front, which tells apart arguments of the same name
    // in different actions.
    EXPECT_EQ(debugPrint(x1), "act:x");
}

TEST(NamedObjects, StringForms) {
    EXPECT_EQ(ParserValueSet(ID("pvs"), Vector<Annotation>()).toString(), "ParserValueSet pvs");
    EXPECT_EQ(V1Control(ID("ingress"), new Vector<Expression>(), Vector<Annotation>()).toString(),
              "V1Control ingress");
    V1Parser parser{Vector<Annotation>()};
    parser.name = ID("start");
    EXPECT_EQ(parser.toString(), "V1Parser start");
    // With a null type the print is just the name; with a type, the type goes first, as in "bit<8>
    // a".
    EXPECT_EQ(debugPrint(new Attribute(ID("a"), nullptr, nullptr, false)), "a");
    EXPECT_EQ(debugPrint(new Attribute(ID("a"), new Type_Bits(8, nullptr, false), nullptr,
                                       false)),
              "bit<8> a");
}

TEST(GlobalRef, NamedThroughTheInstance) {
    const auto* c = counter("c"_cs, 1);
    GlobalRef ref(new Type_Unknown(), c);
    // The reference has no name of its own and takes it from the counter it points to. Its
    // toString() is the counter's text, while the debug print gives the bare name.
    EXPECT_EQ(ref.Name().name, "c");
    EXPECT_EQ(ref.toString(), "Counter c");
    EXPECT_EQ(debugPrint(&ref), "c");
}

TEST(V1Program, AddKeepsEveryObjectOfAName) {
    V1Program program;
    const auto* a = counter("x"_cs, 1);
    const auto* b = counter("x"_cs, 2);
    // The size is read first because a new program's scope may already hold entries; the test then
    // depends only on the growth by two.
    size_t before = program.scope.size();
    program.add("x"_cs, a);
    program.add("x"_cs, b);
    ASSERT_EQ(program.scope.size(), before + 2);
    // Both stay, in the order they were added.
    auto [first, last] = program.scope.symbols.equal_range("x"_cs);
    ASSERT_EQ(std::distance(first, last), 2);
    EXPECT_EQ(first->second, a);
    EXPECT_EQ((++first)->second, b);
}

TEST(IntMod, Operator) {
    IntMod mod(new Type_Unknown(), pathTo("x"), 8);
    EXPECT_EQ(mod.getStringOp(), "><");
    EXPECT_EQ(mod.getPrecedence(), 1);
    // Only the width that IntMod itself adds is dumped; the type and the operand do not show here.
    EXPECT_EQ(dump(&mod), " width=8");
}

}  // namespace
}  // namespace P4::IR
