// The extern converter registry, the generic output of externs nobody
// registered, assert and assume, and the field lists built for externs.

#include "backends/veska/common/extern.h"

#include <gtest/gtest.h>

#include "backends/veska/common/action.h"
#include "test/unit/backend/conversion_fixture.h"

namespace P4::Test {
namespace {

using Util::JsonArray;
using Util::JsonObject;
using VESKA::ExternConverter;

// The four calls in checks are addressed by position, both as statements through call(i) and as
// primitives: 0 is assert, 1 is assume, 2 is foo.read, 3 is notify. They cover a registered
// function, a method and a free function without a converter of their own, and the constructor
// call supplies one numeric and one string attribute.
const std::string program = pnaProgram(R"(
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct inner_t { bit<8> a; bit<4> b; }
struct meta_t { bit<8> x; inner_t inner; }
extern Foo {
    Foo(bit<32> size, string label);
    void read(out bit<8> x, in bit<8> y);
}
extern void notify(in bit<8> a);)",
    R"(
    Foo(1024, "hello") foo;
    action checks(bit<8> v) {
        assert(meta.x == 1);
        assume(meta.x != v);
        foo.read(meta.x, 3);
        notify(meta.x);
    }
    table t { actions = { checks; } }
    apply { t.apply(); })");

TEST(ExternRegistry, CoreFunctionsAreRegisteredBeforeMain) {
    // Registered by the static initialiser of the registry's own file, so
    // linking any converter brings them along.
    EXPECT_EQ(ExternConverter::get("assert"_cs), &VESKA::ExternConverter_assert::singleton);
    EXPECT_EQ(ExternConverter::get("assume"_cs), &VESKA::ExternConverter_assume::singleton);
    ASSERT_NE(ExternConverter::cvtForType, nullptr);
    // Two different unregistered names must give the same converter, which shows that a lookup
    // falls back to a shared default instead of returning null or making one for each name.
    auto *fallback = ExternConverter::get("extern_registry_test.none"_cs);
    EXPECT_EQ(ExternConverter::get("extern_registry_test.other"_cs), fallback);
    EXPECT_NE(fallback, &VESKA::ExternConverter_assert::singleton);
}

TEST(ExternRegistry, ALaterRegistrationReplaces) {
    // The registry keeps the addresses given to it and outlives this test, so the converters are
    // static; locals would leave dangling entries behind. The name is used by no other test here,
    // because the entry stays registered.
    static ExternConverter first, second;
    ExternConverter::registerExternConverter("extern_registry_test.twice"_cs, &first);
    ExternConverter::registerExternConverter("extern_registry_test.twice"_cs, &second);
    EXPECT_EQ(ExternConverter::get("extern_registry_test.twice"_cs), &second);
}

TEST(ExternRegistry, HashAlgorithms) {
    Diagnostics diagnostics;
    EXPECT_EQ(ExternConverter::convertHashAlgorithm("crc16"_cs), "crc16");
    EXPECT_EQ(ExternConverter::convertHashAlgorithm("xor16"_cs), "xor16");
    // Checked before the unsupported name below, which adds an error to the same diagnostics.
    EXPECT_EQ(diagnostics.errors(), 0u);
    // An unknown algorithm yields an empty name as well as an error, so callers get a string in
    // either case.
    EXPECT_EQ(ExternConverter::convertHashAlgorithm("md5"_cs), "");
    EXPECT_TRUE(diagnostics.says("Unsupported algorithm md5"));
}

// SetUp converts the actions once, and the tests read the resulting primitives. To provoke errors
// they call the converter directly with a resolved call, since the program itself converts without
// any.
class ExternOutput : public ::testing::Test {
 protected:
    Conversion c;
    // Points into the JSON document held by c and is null until SetUp has found the action.
    JsonArray *primitives = nullptr;
    void SetUp() override {
        ASSERT_TRUE(c.load(program)) << c.diagnostics.text();
        // Has to run before the lookup, which searches the actions written to the document. The
        // action is found under its name prefixed with the control's, C.checks.
        c.convertActions();
        auto *action = VESKA::JsonObjects::find_object_by_name(c.json->actions, "C.checks"_cs);
        ASSERT_NE(action, nullptr);
        primitives = action->getAs<JsonArray>("primitives");
        // One primitive for each statement, so that primitives->at(i) and call(i) speak of the
        // same call.
        ASSERT_EQ(primitives->size(), 4u);
    }
    // Joins the keys in the order they are stored, with a space after each one, the last included;
    // this is why the expected strings end in a space.
    static std::string keys(Util::IJson *json) {
        std::string result;
        for (const auto &entry : *json->to<JsonObject>()) result += entry.first.string() + " ";
        return result;
    }
    // The statements of the action, in order.
    const IR::MethodCallStatement *call(size_t i) {
        const auto *action = c.find<IR::P4Action>("checks"_cs);
        std::vector<const IR::MethodCallStatement *> calls;
        for (const auto *s : action->body->components)
            if (const auto *mcs = s->to<IR::MethodCallStatement>()) calls.push_back(mcs);
        return calls.at(i);
    }
};

TEST_F(ExternOutput, AssertAndAssume) {
    EXPECT_EQ(keys(primitives->at(0)), "op parameters source_info ");
    auto *assertion = primitives->at(0)->to<JsonObject>();
    EXPECT_EQ(text(assertion->find("op")->second), R"("assert")");
    // Only the beginning is compared. The condition is a boolean, so it has to arrive as a number
    // through b2d, whatever the comparison below it looks like.
    EXPECT_TRUE(startsWith(text(assertion->find("parameters")->second),
                           R"([{"type":"expression","value":{"type":"expression","value":)"
                           R"({"op":"b2d")"));
    EXPECT_EQ(text(primitives->at(1)->to<JsonObject>()->find("op")->second), R"("assume")");
    // No argument: reported, nothing to append.
    auto *instance = MethodInstance::resolve(call(0), &c.refMap, &c.typeMap);
    // Keeps the method but passes no arguments. The front end would refuse such a call in a
    // program, so it is put together here, while the instance comes from the valid call.
    auto *noArguments = new IR::MethodCallExpression(call(0)->methodCall->method);
    EXPECT_EQ(ExternConverter::cvtExternFunction(c.ctx, instance->to<ExternFunction>(),
                                                 noArguments, call(0), true),
              nullptr);
    EXPECT_TRUE(c.diagnostics.says("Expected 1 arguments for")) << c.diagnostics.text();
}

TEST_F(ExternOutput, GenericMethodsAndFunctions) {
    EXPECT_EQ(keys(primitives->at(2)), "op parameters source_info ");
    auto *method = primitives->at(2)->to<JsonObject>();
    // The operation's name is built from the extern's type and the method, here Foo and read, each
    // with an underscore in front.
    EXPECT_EQ(text(method->find("op")->second), R"("_Foo_read")");
    // The instance comes first, then the arguments in call order. The literal 3 takes the width of
    // its bit<8> parameter and is padded to 0x03.
    EXPECT_EQ(text(method->find("parameters")->second),
              R"([{"type":"extern","value":"C.foo"},)"
              R"({"type":"field","value":["scalars","meta_t.x"]},)"
              R"({"type":"hexstr","value":"0x03"}])");
    EXPECT_EQ(keys(primitives->at(3)), "op parameters source_info ");
    // A free function has no instance, so the list starts with its first argument.
    EXPECT_EQ(text(primitives->at(3)->to<JsonObject>()->find("parameters")->second),
              R"([{"type":"field","value":["scalars","meta_t.x"]}])");
    // Must stay ahead of the two refusals below, which report errors into the same diagnostics.
    EXPECT_EQ(c.diagnostics.errors(), 0u) << c.diagnostics.text();

    // Without permission to write generic externs: an error and nothing.
    auto *instance = MethodInstance::resolve(call(2), &c.refMap, &c.typeMap);
    // The last argument is the permission. The call is the one that converted well in SetUp, so
    // the null result is due to that flag alone.
    EXPECT_EQ(ExternConverter::cvtExternObject(c.ctx, instance->to<ExternMethod>(),
                                               call(2)->methodCall, call(2), false),
              nullptr);
    EXPECT_TRUE(c.diagnostics.says("Unknown extern method read from type Foo"))
        << c.diagnostics.text();
    auto *function = MethodInstance::resolve(call(3), &c.refMap, &c.typeMap);
    EXPECT_EQ(ExternConverter::cvtExternFunction(c.ctx, function->to<ExternFunction>(),
                                                 call(3)->methodCall, call(3), false),
              nullptr);
    EXPECT_TRUE(c.diagnostics.says("notify: unknown extern function")) << c.diagnostics.text();
}

TEST_F(ExternOutput, AListArgumentIsRefused) {
    // Each parameter of a primitive is one {"type", "value"} object: a list,
    // or a struct value written in the call, would come out as an array the
    // loader refuses. An error at the argument, and nothing.
    auto *function = MethodInstance::resolve(call(3), &c.refMap, &c.typeMap);
    // Reuses the argument of the real call inside the list, so the list around it is all that
    // differs from the call that converts.
    const auto *field = call(3)->methodCall->arguments->at(0)->expression;
    IR::Vector<IR::Expression> components;
    components.push_back(field);
    auto *list = new IR::ListExpression(components);
    auto *arguments = new IR::Vector<IR::Argument>();
    arguments->push_back(new IR::Argument(list));
    auto *withList = new IR::MethodCallExpression(call(3)->methodCall->method, arguments);
    // Generic output is permitted here, so the null result comes from the list and not from a
    // missing permission.
    EXPECT_EQ(ExternConverter::cvtExternFunction(c.ctx, function->to<ExternFunction>(),
                                                 withList, call(3), true),
              nullptr);
    EXPECT_TRUE(c.diagnostics.says("a list or a struct value written in the call cannot be "
                                   "passed to notify on this target"))
        << c.diagnostics.text();
}

TEST_F(ExternOutput, GenericInstances) {
    c.convertControl();
    EXPECT_EQ(c.diagnostics.errors(), 0u) << c.diagnostics.text();
    // SetUp has already converted the actions, one of which uses foo; the instance must still be
    // written exactly once.
    ASSERT_EQ(c.json->extern_instances->size(), 1u);
    auto *instance = c.json->extern_instances->at(0)->to<JsonObject>();
    EXPECT_EQ(keys(instance), "name id type attribute_values ");
    EXPECT_EQ(text(instance->find("name")->second), R"("C.foo")");
    EXPECT_EQ(text(instance->find("type")->second), R"("Foo")");
    // Constructor arguments carry the names of the constructor's parameters. 1024 is 0x400,
    // printed without padding although size is bit<32>; the string is passed on as it is.
    EXPECT_EQ(text(instance->find("attribute_values")->second),
              R"([{"name":"size","type":"hexstr","value":"0x400"},)"
              R"({"name":"label","type":"string","value":"hello"}])");
}

TEST_F(ExternOutput, FieldLists) {
    const auto *action = c.find<IR::P4Action>("checks"_cs);
    // A path to the control's parameter, typed and resolved by hand.
    const auto *meta = new IR::PathExpression("meta");
    const auto *control = c.find<IR::P4Control>("C"_cs);
    // The path made above is not part of the program, so neither map knows it. Its declaration and
    // type have to be entered before createFieldList can follow it to the struct.
    const auto *param = control->getApplyParameters()->parameters.getDeclaration<IR::Parameter>(
        "meta"_cs);
    ASSERT_NE(param, nullptr);
    c.refMap.setDeclaration(meta->path, param);
    c.typeMap.setType(meta, c.typeMap.getType(param, true));
    unsigned learn = c.ctx->createFieldList(meta, "digest"_cs, true);
    unsigned plain = c.ctx->createFieldList(meta, "list"_cs, false);
    // Both lists get 0 although they are created one after the other: learn lists and plain field
    // lists are numbered separately. The size check that follows shows that the plain list did not
    // land among the learn lists.
    EXPECT_EQ(learn, 0u);
    EXPECT_EQ(plain, 0u);
    ASSERT_EQ(c.json->learn_lists->size(), 1u);
    auto *list = c.json->learn_lists->at(0)->to<JsonObject>();
    EXPECT_EQ(keys(list), "id name elements ");
    // Nested structs are flattened, in declaration order (the mid end, which
    // flattens nested metadata, has not run here).
    EXPECT_EQ(text(list->find("elements")->second),
              R"([{"type":"field","value":["scalars","meta_t.x"]},)"
              R"({"type":"field","value":["inner","a"]},)"
              R"({"type":"field","value":["inner","b"]}])");
    // An action parameter stands for its index.
    auto *elements = new JsonArray();
    // v is the first parameter of checks, so its index is 0 and the element reads 0x0, a constant
    // rather than a field.
    const auto *v = action->getParameters()->parameters.at(0);
    auto *ref = new IR::PathExpression(v->name);
    c.refMap.setDeclaration(ref->path, v);
    c.typeMap.setType(ref, c.typeMap.getType(v, true));
    c.ctx->addToFieldList(ref, elements);
    EXPECT_EQ(text(elements), R"([{"type":"hexstr","value":"0x0"}])");
    // A calculation over a value that is no struct writes nothing.
    auto *calculations = new JsonArray();
    // ref has type bit<8>, not a struct, so the call must report an error and leave the array
    // empty.
    c.ctx->createCalculation("crc16"_cs, ref, calculations, false, nullptr);
    EXPECT_EQ(calculations->size(), 0u);
    EXPECT_TRUE(c.diagnostics.says("expected a struct")) << c.diagnostics.text();
}

}  // namespace
}  // namespace P4::Test
