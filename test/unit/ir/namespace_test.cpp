// Declaration lookup in the namespaces of the type classes.

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ir/ir.h"
#include "lib/compile_context.h"
#include "lib/enumerator.h"

namespace P4::IR {
namespace {

/// Diagnostics go to a fresh context; standard error is captured.
class Namespace : public ::testing::Test {
 protected:
    // guard takes the address of context, so context has to come first: members are built in the
    // order written and destroyed in reverse, which keeps context alive for as long as guard holds
    // the pointer.
    BaseCompileContext context;
    AutoCompileContext guard{&context};
    std::ostringstream captured;
    // Holds the buffer that std::cerr had before the test and does not own it. It must go back
    // before captured is destroyed, or std::cerr would go on writing into a dead buffer.
    std::streambuf* savedCerr = nullptr;

    // rdbuf with an argument installs the new buffer and returns the old one, so this one call
    // both redirects and saves. Tests read the messages back through captured.str().
    void SetUp() override { savedCerr = std::cerr.rdbuf(captured.rdbuf()); }
    void TearDown() override { std::cerr.rdbuf(savedCerr); }
    // A running total for the whole test, not the count since the last call. A later expectation
    // therefore includes the errors that earlier steps raised.
    unsigned errors() { return context.errorReporter().getErrorCount(); }
};

template <class T>
IndexedVector<T> indexed(std::initializer_list<const T*> list) {
    // Elements go in one at a time, in list order, so a repeated name is met while the vector is
    // being built. FirstDeclarationWins relies on this to see its error before any lookup.
    IndexedVector<T> result;
    for (const T* e : list) result.push_back(e);
    return result;
}

const Type_Var* typeVar(cstring name) { return new Type_Var(ID(name)); }

const TypeParameters* typeParams(std::initializer_list<const Type_Var*> list) {
    return new TypeParameters(indexed<Type_Var>(list));
}

// Direction and type are the same for each parameter built here, so two of them differ only in
// name and default value. A null defaultValue gives a parameter that a call has to supply.
const Parameter* param(cstring name, const Expression* defaultValue = nullptr) {
    return new Parameter(ID(name), Vector<Annotation>(), Direction::In,
                         new Type_Bits(8, nullptr, false), defaultValue);
}

const ParameterList* params(std::initializer_list<const Parameter*> list) {
    return new ParameterList(indexed<Parameter>(list));
}

// The default argument is evaluated afresh at each call, so a method type built without type
// parameters gets an empty list of its own rather than null or a shared node.
const Type_Method* methodType(const ParameterList* parameters,
                              const TypeParameters* typeParameters = typeParams({})) {
    return new Type_Method(typeParameters, nullptr, parameters, cstring());
}

const Method* method(cstring name, const ParameterList* parameters) {
    return new Method(ID(name), methodType(parameters), false, Vector<Annotation>());
}

/// The nodes the enumeration yields, in order.
std::vector<const Node*> nodes(Util::Enumerator<const IDeclaration*>* decls) {
    // moveNext() has to succeed before getCurrent() is read, also for the first element. The
    // result holds node addresses, so the expectations compare identity: an equal but separate
    // node would not match.
    std::vector<const Node*> result;
    while (decls->moveNext()) result.push_back(decls->getCurrent()->getNode());
    return result;
}

/// A text no code interns.
constexpr std::string_view neverInterned = "qzm_ns_test_never_interned_7f3a";

// Both classes are asked through the cstring and the string_view form of getDeclByName, which must
// agree. A missing name such as V gives null and raises no error, as the final count shows.
TEST_F(Namespace, TypeParametersAndParameterLists) {
    const Type_Var* t = typeVar("T");
    const Type_Var* u = typeVar("U");
    TypeParameters tps(indexed<Type_Var>({t, u}));
    EXPECT_EQ(nodes(tps.getDeclarations()), (std::vector<const Node*>{t, u}));
    EXPECT_EQ(tps.getDeclByName("U"_cs), u);
    EXPECT_EQ(tps.getDeclByName(std::string_view("T")), t);
    EXPECT_EQ(tps.getDeclByName("V"_cs), nullptr);

    const Parameter* a = param("a");
    const Parameter* b = param("b");
    ParameterList list(indexed<Parameter>({a, b}));
    EXPECT_EQ(nodes(list.getDeclarations()), (std::vector<const Node*>{a, b}));
    EXPECT_EQ(list.getDeclByName("b"_cs), b);
    EXPECT_EQ(list.getDeclByName(std::string_view("a")), a);

    // A text never interned names nothing, and looking it up interns nothing.
    EXPECT_EQ(tps.getDeclByName(neverInterned), nullptr);
    EXPECT_EQ(list.getDeclByName(neverInterned), nullptr);
    // Has to follow the lookups, since it checks what they left behind. The text is passed as a
    // string_view throughout: turning it into a cstring would intern it and make this check fail.
    EXPECT_FALSE(cstring::is_cached(neverInterned));
    EXPECT_EQ(errors(), 0u);
}

// Two separate nodes carry the name T. The error is already counted once the list is built, and
// afterwards both lookup and enumeration act as if only the first had been added.
TEST_F(Namespace, FirstDeclarationWins) {
    const Type_Var* first = typeVar("T");
    const Type_Var* second = typeVar("T");
    TypeParameters tps(indexed<Type_Var>({first, second}));
    EXPECT_EQ(errors(), 1u);
    EXPECT_NE(captured.str().find("Duplicates declaration"), std::string::npos) << captured.str();
    EXPECT_EQ(tps.getDeclByName("T"_cs), first);
    EXPECT_EQ(nodes(tps.getDeclarations()), (std::vector<const Node*>{first}));
}

TEST_F(Namespace, TwoSourceLookups) {
    // A type parameter and a parameter share the name x.
    const Type_Var* typeX = typeVar("x");
    // The same paramX, y and typeX nodes go into the package and the method type, so one set of
    // expected addresses serves both cases below.
    const Parameter* paramX = param("x");
    const Parameter* y = param("y");
    auto* package = new Type_Package(ID("P"), Vector<Annotation>(), typeParams({typeX}),
                                     params({paramX, y}));
    const Type_Method* signature = methodType(params({paramX, y}), typeParams({typeX}));

    // Both objects are reached through ISimpleNamespace, so the loop tests the shared interface
    // and not the concrete classes. The text in what names the failing case.
    struct Case {
        const char* what;
        const ISimpleNamespace* ns;
    } cases[] = {{"package", package}, {"method type", signature}};
    for (const auto& c : cases) {
        // The parameters are asked first, though the type parameters come
        // first in the enumeration.
        EXPECT_EQ(c.ns->getDeclByName("x"_cs), paramX) << c.what;
        EXPECT_EQ(c.ns->getDeclByName(std::string_view("x")), paramX) << c.what;
        EXPECT_EQ(c.ns->getDeclByName("y"_cs), y) << c.what;
        EXPECT_EQ(c.ns->getDeclByName("z"_cs), nullptr) << c.what;
        // Enumeration hides nothing: both nodes named x are listed, although a lookup of x can
        // reach only the parameter.
        EXPECT_EQ(nodes(c.ns->getDeclarations()), (std::vector<const Node*>{typeX, paramX, y}))
            << c.what;
    }
}

// The parser type is given a type parameter T and a parameter a, but only T is declared in its own
// namespace. Looking up a gives null even though the parameter list holds it.
TEST_F(Namespace, BlockTypesHoldOnlyTypeParameters) {
    const Type_Var* t = typeVar("T");
    Type_Parser parser(ID("p"), Vector<Annotation>(), typeParams({t}), params({param("a")}));
    EXPECT_EQ(parser.getDeclByName("T"_cs), t);
    EXPECT_EQ(parser.getDeclByName("a"_cs), nullptr);
    EXPECT_EQ(nodes(parser.getDeclarations()), (std::vector<const Node*>{t}));
}

TEST_F(Namespace, MembersAndFields) {
    const auto* f = new StructField(ID("f"), Vector<Annotation>(), new Type_Boolean());
    const auto* g = new StructField(ID("g"), Vector<Annotation>(), new Type_Boolean());
    const Type_Var* t = typeVar("T");
    Type_Struct st(ID("s"), Vector<Annotation>(), typeParams({t}),
                   indexed<StructField>({f, g}));
    EXPECT_EQ(st.getDeclByName("g"_cs), g);
    EXPECT_EQ(st.getDeclByName(std::string_view("f")), f);
    // T is not found by the struct's own lookup, which covers fields only. A caller that wants it
    // has to go on to the nested namespaces checked below.
    EXPECT_EQ(st.getDeclByName("T"_cs), nullptr);
    EXPECT_EQ(nodes(st.getDeclarations()), (std::vector<const Node*>{f, g}));
    // The type parameters form the one nested scope.
    auto nested = st.getNestedNamespaces();
    ASSERT_EQ(nested.size(), 1u);
    // The cast turns the type parameter pointer into the same base pointer type that the vector
    // holds. Equality then means the struct hands out its own list and not a copy.
    EXPECT_EQ(nested[0], static_cast<const INamespace*>(st.typeParameters));

    const auto* red = new Declaration_ID(ID("red"));
    // An enum declares its members, so the lookup returns the Declaration_ID node itself. The
    // serializable enum below behaves alike with members that also carry a value.
    Type_Enum color(ID("color"), Vector<Annotation>(), indexed<Declaration_ID>({red}));
    EXPECT_EQ(color.getDeclByName("red"_cs), red);
    EXPECT_EQ(nodes(color.getDeclarations()), (std::vector<const Node*>{red}));

    const auto* one = new SerEnumMember(ID("one"), new Constant(new Type_InfInt(), 1, 10));
    Type_SerEnum serEnum(ID("e"), Vector<Annotation>(), new Type_Bits(8, nullptr, false),
                         indexed<SerEnumMember>({one}));
    EXPECT_EQ(serEnum.getDeclByName(std::string_view("one")), one);
    EXPECT_EQ(nodes(serEnum.getDeclarations()), (std::vector<const Node*>{one}));
}

// T is part of the method's type, not of the method's own namespace, so the method finds a but not
// T. This differs from asking the method type directly, where TwoSourceLookups finds both kinds.
TEST_F(Namespace, MethodsFindOnlyTheirParameters) {
    const Parameter* a = param("a");
    const Type_Var* t = typeVar("T");
    Method m(ID("m"), methodType(params({a}), typeParams({t})), false, Vector<Annotation>());
    EXPECT_EQ(m.getDeclByName("a"_cs), a);
    EXPECT_EQ(m.getDeclByName("T"_cs), nullptr);
    EXPECT_EQ(nodes(m.getDeclarations()), (std::vector<const Node*>{a}));
    // Pointer equality: the method returns the list stored in its type, so there is no second list
    // to keep in step.
    EXPECT_EQ(m.getParameters(), m.type->parameters);
}

TEST_F(Namespace, ExternOverloads) {
    const Method* f1 = method("f", params({param("a")}));
    const Method* g = method("g", params({}));
    const Method* f2 = method("f", params({param("a"), param("b")}));
    Vector<Method> methods;
    // A plain Vector has no name index, so two methods named f can be added without an error. The
    // order f1, g, f2 puts another name between the overloads to show that the lookup filters and
    // keeps the order.
    for (const Method* m : {f1, g, f2}) methods.push_back(m);
    Type_Extern ext(ID("E"), typeParams({}), methods, NameMap<Attribute, ordered_map>(),
                    Vector<Annotation>());

    EXPECT_EQ(nodes(ext.getDeclarations()), (std::vector<const Node*>{f1, g, f2}));
    EXPECT_EQ(nodes(ext.getDeclsByName("f"_cs)), (std::vector<const Node*>{f1, f2}));
    // An unknown name gives an enumerator that yields nothing, not a null pointer, so nodes() can
    // run on the result without a check.
    EXPECT_EQ(nodes(ext.getDeclsByName("h"_cs)), (std::vector<const Node*>{}));

    // Overloads are duplicates to this check; each is reported against the first.
    ext.checkDuplicateDeclarations();
    // Three methods but one error: f2 repeats f1, while f1 is the first of its name and g is
    // unique.
    EXPECT_EQ(errors(), 1u);
    EXPECT_NE(captured.str().find("Duplicate declaration of f: previous declaration at"),
              std::string::npos)
        << captured.str();
}

TEST_F(Namespace, ExternConstructorLookup) {
    const Expression* zero = new Constant(new Type_InfInt(), 0, 10);
    // The argument has an empty ID, which makes it positional: it binds to the parameter at its
    // own index, here a.
    Vector<Argument> oneArg;
    oneArg.push_back(new Argument(ID(), zero));

    // E(a) and E(a, b): one argument fits only the first.
    Vector<Method> distinct;
    const Method* e1 = method("E", params({param("a")}));
    distinct.push_back(e1);
    distinct.push_back(method("E", params({param("a"), param("b")})));
    // F(a) would also accept one argument, but its name differs from that of the extern, so it
    // must not count as a constructor. If it did, the lookup would be ambiguous.
    distinct.push_back(method("F", params({param("a")})));
    Type_Extern ext(ID("E"), typeParams({}), distinct, NameMap<Attribute, ordered_map>(),
                    Vector<Annotation>());
    EXPECT_EQ(ext.lookupConstructor(&oneArg), e1);
    EXPECT_EQ(errors(), 0u);

    // E(a) and E(a, b = 0) both fit: ambiguous.
    Vector<Method> ambiguous;
    ambiguous.push_back(e1);
    // The default for b lets this overload accept a single argument: a takes it and b falls back
    // to zero. Without the default the lookup would find e1 alone, as in the first extern.
    ambiguous.push_back(method("E", params({param("a"), param("b", zero)})));
    Type_Extern ext2(ID("E"), typeParams({}), ambiguous, NameMap<Attribute, ordered_map>(),
                     Vector<Annotation>());
    EXPECT_EQ(ext2.lookupConstructor(&oneArg), nullptr);
    // The count goes from 0 to 3: one error for the ambiguity and one for each of the two
    // candidates.
    EXPECT_EQ(errors(), 3u);
    std::string text = captured.str();
    auto ambiguity = text.find("Ambiguous method E");
    EXPECT_NE(ambiguity, std::string::npos) << text;
    // The search starts at the ambiguity message, so the candidate line has to come after it.
    EXPECT_NE(text.find("Candidate is", ambiguity), std::string::npos) << text;

    // No constructor takes three arguments: null, and nothing reported.
    Vector<Argument> threeArgs = oneArg;
    // oneArg was copied, so these two make three arguments while the longest constructor of ext
    // takes two. The count below stays at the 3 left by the ambiguous lookup.
    threeArgs.push_back(new Argument(ID(), zero));
    threeArgs.push_back(new Argument(ID(), zero));
    EXPECT_EQ(ext.lookupConstructor(&threeArgs), nullptr);
    EXPECT_EQ(errors(), 3u);
}

TEST_F(Namespace, CallMatches) {
    const Expression* five = new Constant(new Type_InfInt(), 5, 10);
    // A null name stands for a positional argument and becomes an empty ID; other names are
    // matched against the parameters by name.
    auto arg = [](const char* name) {
        return new Argument(name ? ID(name) : ID(), new Constant(new Type_InfInt(), 1, 10));
    };
    auto args = [](std::initializer_list<const Argument*> list) {
        auto* result = new Vector<Argument>();
        for (const Argument* a : list) result->push_back(a);
        return result;
    };
    Vector<Annotation> optional;
    optional.push_back(new Annotation(ID("optional"), {}, false));
    // b has no default value here, so the annotation alone is what allows a call to leave it out.
    const auto* optionalB = new Parameter(ID("b"), optional, Direction::In,
                                          new Type_Bits(8, nullptr, false), nullptr);
    // fits is the expected answer. For "named out of order", the arguments b and a bind by name
    // although their positions are swapped; for "unknown name", the counts agree at one each, but
    // c matches no parameter.
    struct Case {
        const char* what;
        const ParameterList* parameters;
        const Vector<Argument>* arguments;
        bool fits;
    } cases[] = {
        {"positional", params({param("a"), param("b")}), args({arg(nullptr), arg(nullptr)}), true},
        {"named out of order", params({param("a"), param("b")}), args({arg("b"), arg("a")}),
         true},
        // The positional argument at index 1 names b again.
        {"bound twice", params({param("a"), param("b")}), args({arg("b"), arg(nullptr)}), false},
        {"unknown name", params({param("a")}), args({arg("c")}), false},
        {"defaulted left out", params({param("a"), param("b", five)}), args({arg(nullptr)}),
         true},
        {"optional left out", params({param("a"), optionalB}), args({arg(nullptr)}), true},
        {"required left out", params({param("a"), optionalB}), args({}), false},
        {"too many", params({}), args({arg(nullptr)}), false},
        {"empty fits empty", params({}), args({}), true},
    };
    for (const auto& c : cases) {
        // Each case gets a new method, so the answer depends on that row's parameters and
        // arguments alone.
        Method m(ID("m"), methodType(c.parameters), false, Vector<Annotation>());
        EXPECT_EQ(m.callMatches(c.arguments), c.fits) << c.what;
    }
}

}  // namespace
}  // namespace P4::IR
