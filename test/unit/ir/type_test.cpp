// The type classes: string forms, debug prints, widths, indexed access,
// type variables and P4 forms.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ir/ir.h"
#include "lib/exceptions.h"

namespace P4::IR {
namespace {

// Builds the node directly instead of through Type_Bits::get, so there is no sharing and no width
// check. Two calls with equal arguments give two nodes; tests that compare addresses keep the
// result in a variable.
const Type* bits(int size, bool isSigned = false) {
    return new Type_Bits(size, nullptr, isSigned);
}

const Constant* number(int value) { return new Constant(new Type_InfInt(), value, 10); }

// A size that is not a constant yet.
const Expression* unknownSize() {
    // A path is not a Constant, so an array built with it has no known size.
    return new PathExpression(new Type_Unknown(), new Path(ID("n"), false));
}

const Type_Name* typeName(cstring name) { return new Type_Name(new Path(ID(name), false)); }

Vector<Type> types(std::initializer_list<const Type*> list) {
    Vector<Type> result;
    for (const Type* t : list) result.push_back(t);
    return result;
}

const StructField* field(cstring name, const Type* type) {
    return new StructField(ID(name), Vector<Annotation>(), type);
}

// The containers check their name index, so the elements go through it.
template <class T>
IndexedVector<T> elements(std::initializer_list<const T*> list) {
    IndexedVector<T> result;
    for (const T* e : list) result.push_back(e);
    return result;
}

// The width of the result is the sum of its fields, for example 16 + 32 = 48 for `h48` below. An
// empty list gives a valid header without fields.
const Type_Header* header(cstring name, std::initializer_list<const StructField*> fields) {
    return new Type_Header(ID(name), Vector<Annotation>(),
                           new TypeParameters(IndexedVector<Type_Var>()),
                           elements<StructField>(fields));
}

std::string debugPrint(const Node* node) {
    std::ostringstream out;
    node->dbprint(out);
    return out.str();
}

// The text of the internal failure `action` raises; "" when it raises none.
std::string bugText(const std::function<void()>& action) {
    // Only CompilerBug is caught; another exception escapes and fails the test. Callers search the
    // result for a non-empty message, so an action that raises nothing fails them as well.
    try {
        action();
    } catch (const Util::CompilerBug& bug) {
        return bug.what();
    }
    return "";
}

TEST(TypeToString, ShowsTypesAsWritten) {
    const Type* generic = new Type_Extern(ID("R"));
    struct Case {
        const Type* type;
        const char* text;
    } cases[] = {
        {bits(8), "bit<8>"},
        {bits(4, true), "int<4>"},
        {bits(0), "bit<0>"},
        {bits(1, true), "int<1>"},
        // A width expression is never shown, only `size`.
        {new Type_Bits(0, number(8), false), "bit<0>"},
        {new Type_Varbits(16, nullptr), "varbit<16>"},
        {new Type_Boolean(), "bool"},
        {new Type_State(), "state"},
        {new Type_Dontcare(), "_"},
        {new Type_Void(), "void"},
        {new Type_MatchKind(), "match_kind"},
        {new Type_String(), "string"},
        {new Type_InfInt(), "int"},
        {new Type_Any(), "ANYTYPE"},
        {new Type_Unknown(), "Unknown type"},
        {new Type_Fragment(bits(8)), "FRAGMENT(bit<8>)"},
        {new Type_Type(new Type_Boolean()), "Type(bool)"},
        {new Type_Set(bits(8)), "set<bit<8>>"},
        {new Type_P4List(new Type_Boolean()), "list<bool>"},
        {new Type_Tuple(types({bits(8), new Type_Boolean()})), "tuple<bit<8>, bool>"},
        // A list type prints like a tuple of the same components.
        {new Type_List(types({bits(8), new Type_Boolean()})), "tuple<bit<8>, bool>"},
        {new Type_Tuple(types({})), "tuple<>"},
        {new Type_Array(bits(8), number(4)), "bit<8>[4]"},
        // The size is shown only once it is a constant.
        {new Type_Array(bits(8), unknownSize()), "bit<8>[?]"},
        {new Type_Array(new Type_Tuple(types({bits(8)})), number(2)), "tuple<bit<8>>[2]"},
        // The current name, without the leading dot of an absolute path.
        {new Type_Name(new Path(ID("x_1", "x"), true)), "x_1"},
        {new Type_Specialized(typeName("R"),
                              new Vector<Type>(types({bits(8), new Type_Boolean()}))),
         "R<bit<8>, bool>"},
        {new Type_Specialized(typeName("R"), new Vector<Type>()), "R<>"},
        // Its base and substituted types are generic declarations.
        {new Type_SpecializedCanonical(generic, new Vector<Type>(types({bits(8)})), generic),
         "R<...>"},
        {new Type_Var(ID("T_1", "T")), "T"},
        {new Type_Var(ID("T", cstring::empty)), "T"},
        {new Type_Action(new TypeParameters(IndexedVector<Type_Var>()), nullptr,
                         new ParameterList(IndexedVector<Parameter>())),
         "<Method>"},
        {new Type_Method(new TypeParameters(IndexedVector<Type_Var>()), nullptr,
                         new ParameterList(IndexedVector<Parameter>()), "f"_cs),
         "f"},
        {new Type_MethodCall(new Vector<Type>(), new Type_Var(ID("R")),
                             new Vector<ArgumentInfo>()),
         "<Method call>"},
    };
    // The node type name is printed on failure because several rows expect the same text, such as
    // the two tuple-like ones.
    for (const auto& c : cases)
        EXPECT_EQ(c.type->toString().string(), c.text) << c.type->node_type_name();
}

// A method type without a name gives a null string, not an empty one, so callers have to test
// isNull before they use the text. The field dump writes it as <null>.
TEST(TypeToString, UnnamedMethodTypeIsNull) {
    const auto* method = new Type_Method(new TypeParameters(IndexedVector<Type_Var>()), nullptr,
                                         new ParameterList(IndexedVector<Parameter>()), cstring());
    EXPECT_TRUE(method->toString().isNull());
    std::ostringstream out;
    method->dump_fields(out);
    EXPECT_EQ(out.str(), " name=<null>");
}

// Empty type parameters print nothing at all, not even a pair of angle brackets, unlike the "R<>"
// of a specialized type without arguments.
TEST(TypeToString, ParameterListsAndTypeParameters) {
    EXPECT_EQ(ParameterList(IndexedVector<Parameter>()).toString().string(), "");
    EXPECT_EQ(TypeParameters(IndexedVector<Type_Var>()).toString().string(), "");
    TypeParameters two(elements<Type_Var>({new Type_Var(ID("T")), new Type_Var(ID("U"))}));
    EXPECT_EQ(two.toString().string(), "<T, U>");
}

TEST(TypeDebugPrint, Forms) {
    // These nodes are built ahead of the table because their own declid or id is part of the
    // expected text and is known only once they exist.
    auto* any = new Type_Any();
    auto* infInt = new Type_InfInt();
    auto* var = new Type_Var(ID("T_1", "T"));
    auto* set = new Type_Set(bits(8));
    // A null element type is refused when built, so it is cleared afterwards.
    auto* emptySet = new Type_Set(bits(8));
    emptySet->elementType = nullptr;
    auto* emptyFragment = new Type_Fragment(bits(8));
    emptyFragment->type = nullptr;
    // Renamed nodes differ here from toString: the Type_Name row shows the dot of its absolute
    // path and the original name x, where toString gives x_1. The Path and Type_Var rows show the
    // current name, then the original one.
    struct Case {
        const Node* node;
        std::string text;
    } cases[] = {
        {any, "ANYTYPE/" + std::to_string(any->declid)},
        {infInt, "int/" + std::to_string(infInt->declid)},
        {bits(8), "bit<8>"},
        {new Type_Varbits(7, nullptr), "varbit<7>"},
        {new Type_Boolean(), "bool"},
        {new Type_Void(), "void"},
        {emptyFragment, "FRAGMENT(<null>)"},
        {new Type_Type(bits(2)), "Type(bit<2>)"},
        {var, "T_1/T/" + std::to_string(var->declid)},
        {set, "<Type_Set>(" + std::to_string(set->id) + ")<bit<8>>"},
        {emptySet, "<Type_Set>(" + std::to_string(emptySet->id) + ")<<null>>"},
        {new Type_Name(new Path(ID("x_1", "x"), true)), ".x"},
        {new Path(ID("a_2", "a"), false), "a_2/a"},
    };
    for (const auto& c : cases) EXPECT_EQ(debugPrint(c.node), c.text) << c.node->node_type_name();
}

TEST(TypeWidth, SizedTypes) {
    // 16 + 32 = 48 bits; the array of four further down is therefore 4 * 48 = 192 bits wide.
    const Type* h48 = header("h48", {field("a", bits(16)), field("b", bits(32))});
    // Tuples, headers and structs add up their parts: 8 + 16 + 32 = 56 for `h`, 3 + 5 = 8 for `s`.
    // A typedef, newtype, serializable enum or set has the width of the type inside it.
    // Type_InfInt answers 0 instead of failing, so 0 does not always mean an empty type.
    struct Case {
        const Type* type;
        int width;
    } cases[] = {
        {new Type_Boolean(), 1},
        {bits(8), 8},
        {bits(16, true), 16},
        {new Type_Varbits(32, nullptr), 32},
        {new Type_InfInt(), 0},
        {new Type_Set(bits(8)), 8},
        {new Type_Tuple(types({bits(8), bits(16)})), 24},
        {new Type_List(types({})), 0},
        {new Type_Typedef(ID("t"), Vector<Annotation>(), bits(16)), 16},
        {new Type_Newtype(ID("n"), Vector<Annotation>(), new Type_Boolean()), 1},
        {new Type_SerEnum(ID("e"), Vector<Annotation>(), bits(8),
                          IndexedVector<SerEnumMember>()),
         8},
        {header("h", {field("a", bits(8)), field("b", bits(16)), field("c", bits(32))}), 56},
        {header("empty", {}), 0},
        {new Type_Struct(ID("s"), Vector<Annotation>(),
                         new TypeParameters(IndexedVector<Type_Var>()),
                         elements<StructField>({field("x", bits(3)), field("y", bits(5))})),
         8},
        // A union is as wide as its widest member.
        {new Type_HeaderUnion(
             ID("u"), Vector<Annotation>(), new TypeParameters(IndexedVector<Type_Var>()),
             elements<StructField>({field("a", header("a", {field("x", bits(112))})),
                                    field("b", header("b", {field("x", bits(160))}))})),
         160},
        {new Type_Array(h48, number(4)), 192},
        {new Type_Array(bits(8), number(0)), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.type->width_bits(), c.width) << c.type->toString();
}

TEST(TypeWidth, UnsizedTypesFail) {
    // Shared by the rows whose type has no width of its own. Type_Name and an array of unknown
    // size fail with messages of their own, which tell the caller what has to be resolved first.
    const char* noWidth = "width_bits() on type with unknown size";
    struct Case {
        const Type* type;
        const char* message;
    } cases[] = {
        {new Type_Void(), noWidth},
        {new Type_State(), noWidth},
        {new Type_Any(), noWidth},
        {new Type_Unknown(), noWidth},
        {new Type_String(), noWidth},
        {new Type_P4List(bits(8)), noWidth},
        {new Type_Var(ID("T")), noWidth},
        {typeName("h"), "Type_Name is not a canonical type, use getTypeType()?"},
        {new Type_Array(bits(8), unknownSize()),
         "Size not yet known"},
        // A field of unknown width fails the whole struct.
        {header("h", {field("a", bits(8)), field("b", new Type_Void())}), noWidth},
    };
    for (const auto& c : cases) {
        // The width itself is dropped; only the failure text counts. Were a width returned, the
        // text would be empty and the search below would fail.
        std::string text = bugText([&] { c.type->width_bits(); });
        EXPECT_NE(text.find(c.message), std::string::npos)
            << c.type->node_type_name() << ": " << text;
    }
}

TEST(TypeIndexed, BaseListAt) {
    const Type* last = new Type_Boolean();
    Type_Tuple tuple(types({bits(8), bits(16), last}));
    EXPECT_EQ(tuple.getSize(), 3u);
    // Index 2 is the last valid one of three; index 3, equal to the size, is the first that must
    // throw.
    EXPECT_EQ(tuple.at(2), last);
    try {
        tuple.at(3);
        // Reached only if at(3) returns, so a missing exception cannot go unnoticed.
        ADD_FAILURE() << "at(3) of three components";
    } catch (const std::out_of_range& e) {
        // A backtrace may follow the message.
        std::string text = e.what();
        // Only the first line is compared. Without a line break find gives npos, and substr then
        // takes the whole text.
        EXPECT_EQ(text.substr(0, text.find('\n')),
                  "vector::_M_range_check: __n (which is 3) >= this->size() (which is 3)");
    }
}

// All elements of an array have one type, so at() returns it for index 1000 of a four-element
// array too. Callers that need a range check must compare with getSize themselves.
TEST(TypeIndexed, ArrayAtIgnoresIndex) {
    const Type* element = bits(8);
    Type_Array array(element, number(4));
    EXPECT_EQ(array.at(0), element);
    EXPECT_EQ(array.at(1000), element);
    EXPECT_EQ(array.getSize(), 4u);
    EXPECT_TRUE(array.sizeKnown());
    // Checks sizeKnown on an array whose size is a path; getSize is asked only of the array with a
    // constant size.
    EXPECT_FALSE(Type_Array(element, unknownSize()).sizeKnown());
}

TEST(TypeVariables, NamesAndIdentity) {
    Type_Any any;
    Type_InfInt infInt;
    // Both classes share one prefix.
    EXPECT_EQ(any.getVarName().string(), "int_" + std::to_string(any.declid));
    // With the shared prefix, the variable name alone does not tell a Type_InfInt from a Type_Any.
    EXPECT_EQ(infInt.getVarName().string(), "int_" + std::to_string(infInt.declid));
    EXPECT_EQ(any.getDeclId(), any.declid);

    // The variable name is the current name T_1, which differs from toString: that shows the
    // original name T for the same kind of node.
    Type_Var renamed(ID("T_1", "T"));
    EXPECT_EQ(renamed.getVarName().string(), "T_1");
    EXPECT_EQ(renamed.getDeclId(), renamed.declid);

    // Distinct variables are equivalent but not equal; a copy is the same one.
    const Node& a1 = *new Type_Any();
    // Bound as const Node&, so the comparisons go through the base class and have to find the
    // concrete type themselves.
    const Node& a2 = *new Type_Any();
    EXPECT_FALSE(a1 == a2);
    EXPECT_TRUE(a1.equiv(a2));
    // The clone is another object and still compares equal, so == does not go by address. What
    // parts a1 from a2 is that they were created as separate variables.
    EXPECT_TRUE(a1 == *a1.clone());
    const Node& i1 = *new Type_InfInt();
    EXPECT_FALSE(i1 == *new Type_InfInt());
    EXPECT_TRUE(i1.equiv(*new Type_InfInt()));
    // Equivalence ignores which variable it is, but not the class: a Type_InfInt never matches a
    // Type_Any here.
    EXPECT_FALSE(i1.equiv(a1));

    // Declarations of one name built apart: equivalent, not equal.
    const Node& t1 = *new Type_Var(ID("T"));
    const Node& t2 = *new Type_Var(ID("T"));
    EXPECT_FALSE(t1 == t2);
    EXPECT_TRUE(t1.equiv(t2));
    EXPECT_TRUE(t1 == *t1.clone());
}

TEST(TypeP4Form, Mapping) {
    const Type* b8 = bits(8);
    // A type that can be written in P4 as it stands returns its own node, without a copy.
    EXPECT_EQ(b8->getP4Type(), b8);
    auto* infInt = new Type_InfInt();
    EXPECT_EQ(infInt->getP4Type(), infInt);
    const Type* inner = new Type_Boolean();
    // The wrapper is dropped and the wrapped node itself comes back.
    EXPECT_EQ(Type_Type(inner).getP4Type(), inner);
    const Type* name = typeName("h");
    EXPECT_EQ(name->getP4Type(), name);
    // A null result means that the type cannot be written in P4, so callers must check before they
    // use it.
    EXPECT_EQ(Type_Any().getP4Type(), nullptr);
    EXPECT_EQ(Type_Set(b8).getP4Type(), nullptr);
    EXPECT_EQ(Type_Fragment(b8).getP4Type(), nullptr);

    // A declared type is referred to by a fresh name each time.
    Type_Var var(ID("T"));
    const Type* first = var.getP4Type();
    const Type* second = var.getP4Type();
    ASSERT_TRUE(first->is<Type_Name>());
    // The two names are separate nodes, so an address comparison fails where equiv succeeds.
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->equiv(*second));
    EXPECT_EQ(first->toString().string(), "T");

    // A tuple keeps its shared component nodes; one without a P4 form has none.
    const auto* tuple = new Type_List(types({b8, inner}));
    // The conversion gives null for another class, and the assertion stops the test before
    // `mapped` is dereferenced.
    const auto* mapped = tuple->getP4Type()->to<Type_List>();
    ASSERT_NE(mapped, nullptr);
    EXPECT_NE(mapped, tuple);
    // Compares the stored pointers, not the contents: the new list holds the same two component
    // nodes as the old one.
    EXPECT_EQ(mapped->components.vec, tuple->components.vec);
    // One component without a P4 form is enough to make the whole result null, even though the
    // bit<8> next to it has one.
    EXPECT_EQ(Type_Tuple(types({b8, new Type_Set(b8)})).getP4Type(), nullptr);
}

// The two forms differ only for None: the stream writes nothing, so it can stand in front of a
// parameter, while directionToString gives a visible word.
TEST(TypeDirection, Words) {
    struct Case {
        Direction direction;
        const char* stream;
        const char* text;
    } cases[] = {
        {Direction::None, "", "<none>"},
        {Direction::In, "in", "in"},
        {Direction::Out, "out", "out"},
        {Direction::InOut, "inout", "inout"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        out << c.direction;
        EXPECT_EQ(out.str(), c.stream);
        EXPECT_EQ(directionToString(c.direction).string(), c.text);
    }
    // A value outside the four directions. Both conversions must raise an internal error for it
    // rather than return some text.
    auto bad = static_cast<Direction>(4);
    EXPECT_NE(bugText([&] { directionToString(bad); }).find("Unhandled case"), std::string::npos);
    EXPECT_NE(bugText([&] {
                  std::ostringstream out;
                  out << bad;
              }).find("Unhandled case"),
              std::string::npos);
}

TEST(TypeDump, Fields) {
    // Built before the table, since their declid values go into the expected lines.
    auto* any = new Type_Any();
    auto* p = new Parameter(ID("p"), Vector<Annotation>(), Direction::InOut, bits(1), nullptr);
    auto* q = new Parameter(ID("q"), Vector<Annotation>(), Direction::None, bits(1), nullptr);
    auto* m = new Method(ID("m"),
                         new Type_Method(new TypeParameters(IndexedVector<Type_Var>()), nullptr,
                                         new ParameterList(IndexedVector<Parameter>()), "m"_cs),
                         true, Vector<Annotation>());
    auto id = [](long declid) { return std::to_string(declid); };
    // The dump lists plain values and leaves out child nodes: the rows for p and q do not mention
    // their type. Flags print as 0 or 1. A direction uses its stream form, so None leaves nothing
    // after the equals sign.
    struct Case {
        const Node* node;
        std::string text;
    } cases[] = {
        {bits(8), " size=8 isSigned=0"},
        {new Type_Varbits(3, nullptr), " size=3"},
        {any, " declid=" + id(any->declid)},
        {p, " name=p declid=" + id(p->declid) + " direction=inout"},
        {q, " name=q declid=" + id(q->declid) + " direction="},
        {new ArgumentInfo(true, false, bits(1), new Argument(ID(), number(1))),
         " leftValue=1 compileTimeConstant=0"},
        {m, " name=m declid=" + id(m->declid) + " isAbstract=1"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        c.node->dump_fields(out);
        EXPECT_EQ(out.str(), c.text) << c.node->node_type_name();
    }
}

}  // namespace
}  // namespace P4::IR
