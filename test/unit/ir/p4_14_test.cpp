// The P4_14 node classes: placeholder types, references, named conditions,
// attached objects, actions, tables and the program scope.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ir/ir.h"

namespace P4::IR {
namespace {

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

Counter* counter(cstring name, int instances) {
    return new Counter(ID(name), Vector<Annotation>(), ID(), false, false, instances,
                       CounterOrMeter::NONE, -1, -1);
}

TEST(PlaceholderTypes, PrintTheirKeywordAndAreShared) {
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
    direct->direct = true;
    const auto* meter =
        new Meter(ID("m"), Vector<Annotation>(), ID(), false, false, 8, CounterOrMeter::BYTES,
                  nullptr, nullptr, ID());
    const auto* reg = new Register(ID("r"), Vector<Annotation>(), ID(), false, false, 8, ID(),
                                   32, false);
    const auto* profile =
        new ActionProfile(ID("ap"), Vector<Annotation>(), ID(), safe_vector<ID>(), 0);
    const auto* selector =
        new ActionSelector(ID("as"), Vector<Annotation>(), ID("k"), nullptr, ID("m"), ID("t"));
    struct Case {
        const Attached* object;
        const char* kind;
        bool indexed;
        const Type* type;
        const char* text;
    } cases[] = {
        {counter("c"_cs, 4), "stats", true, Type_Counter::get(), "Counter c"},
        {direct, "stats", false, Type_Counter::get(), "Counter c"},
        {meter, "meter", true, Type_Meter::get(), "Meter m"},
        {reg, "register", true, Type_Register::get(), "Register r"},
        {profile, "action_profile", true, new Type_Unknown(), "ActionProfile ap"},
        {selector, "action_selector", false, new Type_Unknown(), "ActionSelector as"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.object->kind(), c.kind);
        EXPECT_EQ(c.object->indexed(), c.indexed) << c.text;
        EXPECT_TRUE(*c.object->getType() == *c.type) << c.text;
        EXPECT_EQ(c.object->toString(), c.text);
        EXPECT_EQ(debugPrint(c.object), c.text);
        EXPECT_EQ(c.object->Name().name, c.object->name.name);
    }
}

TEST(CounterOrMeter, DumpShowsTheCountedUnit) {
    const auto* c = new Counter(ID("c"), Vector<Annotation>(), ID(), false, false, 4,
                                CounterOrMeter::BYTES, 32, 16);
    EXPECT_EQ(dump(c),
              " name=c table=<null> direct=0 saturating=0 instance_count=4 type=BYTES"
              " max_width=32 min_width=16");
}

TEST(NamedCond, NameTakesPartInBothComparisons) {
    const auto* pred = pathTo("p");
    const Type* type = new Type_Unknown();
    auto* first = new NamedCond(type, pred, nullptr, nullptr, NamedCond::unique_name());
    auto* second = new NamedCond(type, pred, nullptr, nullptr, NamedCond::unique_name());
    EXPECT_NE(first->name, second->name);
    EXPECT_EQ(first->name.string_view().substr(0, 5), "cond-");
    // A pass that only renames a condition changes it.
    EXPECT_FALSE(*first == *second);
    EXPECT_FALSE(first->equiv(*second));
    NamedCond* renamed = first->clone();
    EXPECT_TRUE(*first == *renamed);
    renamed->name = second->name;
    EXPECT_FALSE(*first == *renamed);
    // Never equal to a plain conditional over the same operands.
    If plain(type, pred, nullptr, nullptr);
    EXPECT_FALSE(*first == plain);
    EXPECT_FALSE(plain == *first);
    EXPECT_EQ(dump(first), " name=" + first->name.string());
}

TEST(HeaderRefs, BaseAndText) {
    const auto* stack = new HeaderStack(ID("H"), ID("h"), Vector<Annotation>(), nullptr, 4);
    const auto* ref = new ConcreteHeaderRef(new Type_Unknown(), stack);
    auto* item = new HeaderStackItemRef(new Type_Unknown(), ref, pathTo("i"));
    EXPECT_EQ(ref->baseRef(), stack);
    EXPECT_EQ(ref->toString(), "h");
    EXPECT_EQ(item->baseRef(), stack);
    EXPECT_EQ(item->toString(), "h[i]");
    item->set_base(pathTo("s"));
    EXPECT_EQ(item->base()->toString(), "s");
    EXPECT_EQ(item->baseRef(), nullptr);
    EXPECT_EQ(item->toString(), "s[i]");
    EXPECT_EQ(debugPrint(stack), "H h");
}

TEST(NameList, DumpsTheNamesInBrackets) {
    EXPECT_EQ(dump(new NameList(safe_vector<ID>())), "names=[]");
    EXPECT_EQ(dump(new NameList(safe_vector<ID>{ID("a")})), "names=[ a ]");
    EXPECT_EQ(dump(new NameList(safe_vector<ID>{ID("a"), ID("b")})), "names=[ a, b ]");
}

TEST(ActionFunction, ArgumentsAndText) {
    const auto* x1 = new ActionArg(new Type_Unknown(), "act"_cs, ID("x"), true, false);
    const auto* x2 = new ActionArg(new Type_Unknown(), "act"_cs, ID("x"), false, true);
    ActionFunction empty(ID("act"), Vector<Primitive>(), safe_vector<const ActionArg*>{x1, x2},
                         Vector<Annotation>());
    EXPECT_EQ(empty.arg("x"_cs), x1);
    EXPECT_EQ(empty.arg("y"_cs), nullptr);
    EXPECT_EQ(empty.toString(), "action act {\n }");
    EXPECT_EQ(x1->toString(), "x");
    EXPECT_EQ(debugPrint(x1), "act:x");
}

TEST(NamedObjects, StringForms) {
    EXPECT_EQ(ParserValueSet(ID("pvs"), Vector<Annotation>()).toString(), "ParserValueSet pvs");
    EXPECT_EQ(V1Control(ID("ingress"), new Vector<Expression>(), Vector<Annotation>()).toString(),
              "V1Control ingress");
    EXPECT_EQ(V1Parser(ID("start"), Vector<Expression>(), nullptr, nullptr, ID(), ID(), false,
                       Vector<Annotation>())
                  .toString(),
              "V1Parser start");
    EXPECT_EQ(debugPrint(new Attribute(ID("a"), nullptr, nullptr, false)), "a");
    EXPECT_EQ(debugPrint(new Attribute(ID("a"), new Type_Bits(8, nullptr, false), nullptr,
                                       false)),
              "bit<8> a");
}

TEST(GlobalRef, NamedThroughTheInstance) {
    const auto* c = counter("c"_cs, 1);
    GlobalRef ref(new Type_Unknown(), c);
    EXPECT_EQ(ref.Name().name, "c");
    EXPECT_EQ(ref.toString(), "Counter c");
    EXPECT_EQ(debugPrint(&ref), "c");
}

TEST(V1Program, AddKeepsEveryObjectOfAName) {
    V1Program program{NameMap<Node, std::multimap>()};
    const auto* a = counter("x"_cs, 1);
    const auto* b = counter("x"_cs, 2);
    program.add("x"_cs, a);
    program.add("x"_cs, b);
    ASSERT_EQ(program.scope.size(), 2u);
    auto it = program.scope.begin();
    EXPECT_EQ(it->second, a);
    EXPECT_EQ((++it)->second, b);
}

TEST(IntMod, Operator) {
    IntMod mod(new Type_Unknown(), pathTo("x"), 8);
    EXPECT_EQ(mod.getStringOp(), "><");
    EXPECT_EQ(mod.getPrecedence(), 1);
    EXPECT_EQ(dump(&mod), " width=8");
}

}  // namespace
}  // namespace P4::IR
