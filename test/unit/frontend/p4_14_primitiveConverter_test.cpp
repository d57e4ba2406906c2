// The registries of P4_14 primitive and extern converters: ordering by
// priority, fallthrough to lower priorities, and the default extern converter.

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/p4-14/fromv1.0/primitiveConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4/toP4/toP4.h"
#include "lib/compile_context.h"
#include "lib/exceptions.h"

namespace P4::Test {
namespace {

using P4V1::ExternConverter;
using P4V1::PrimitiveConverter;
using P4V1::ProgramStructure;

// Answers calls whose operand count is `handles`, or every call for -1.
class Stub : public PrimitiveConverter {
    int handles;
    // Each stub has a node of its own, so comparing pointers tells which stub answered a call.
    const IR::Statement *answer = new IR::EmptyStatement();

 public:
    // Constructing a stub is enough to register it: the base class enters it in the registry under
    // its name and priority, and its destruction takes it out again.
    Stub(const char *name, int priority, int handles = -1)
        : PrimitiveConverter(name, priority), handles(handles) {}
    const IR::Statement *result() const { return answer; }
    const IR::Statement *convert(ProgramStructure *, const IR::Primitive *primitive) override {
        // The sign is tested before the cast, since -1 as a size_t would match no operand count
        // and the stub would decline every call. Null means declined, and the registry then asks
        // the converter with the next lower priority.
        if (handles >= 0 && primitive->operands.size() != static_cast<size_t>(handles))
            return nullptr;
        return answer;
    }
    // Lets a test call the inherited convertArgs directly and see how many arguments it makes of
    // the operands.
    size_t argumentCount(ProgramStructure *structure, const IR::Primitive *primitive) {
        return convertArgs(structure, primitive).size();
    }
};

// Builds a call with the constants 0, 1, 2 and so on as operands. The stubs look only at how many
// there are.
const IR::Primitive *call(const char *name, int operands) {
    auto *args = new IR::Vector<IR::Expression>();
    for (int i = 0; i < operands; ++i) args->push_back(new IR::Constant(i));
    return new IR::Primitive(cstring(name), args);
}

// The converter with priority 5 takes calls with one operand only, the one with priority 0 takes
// them all. One operand therefore gets the answer of high; with two, high declines and low
// answers.
TEST(P4_14PrimitiveConverter, HigherPriorityFirstAndDeclinedCallsFallThrough) {
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    ProgramStructure structure;
    // Both registration orders give the same order of asking.
    for (bool highFirst : {true, false}) {
        // Each round has its own name, so that the second does not find the registry entry of the
        // first.
        const char *name = highFirst ? "qzm_test_prim_hl" : "qzm_test_prim_lh";
        Stub *high = nullptr;
        Stub *low = nullptr;
        if (highFirst) {
            high = new Stub(name, 5, 1);
            low = new Stub(name, 0);
        } else {
            low = new Stub(name, 0);
            high = new Stub(name, 5, 1);
        }
        const auto &list = PrimitiveConverter::registry().at(cstring(name));
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0], high);
        EXPECT_EQ(list[1], low);
        EXPECT_EQ(PrimitiveConverter::cvtPrimitive(&structure, call(name, 1)), high->result());
        EXPECT_EQ(PrimitiveConverter::cvtPrimitive(&structure, call(name, 2)), low->result());
        // Deleted by hand so that the registry can be looked at afterwards. The entry for the name
        // stays, with an empty list; at() would throw if it were gone.
        delete high;
        delete low;
        EXPECT_TRUE(PrimitiveConverter::registry().at(cstring(name)).empty());
    }
}

// Null has two causes here: no converter is registered under the name, or the only one declines
// because it wants three operands and gets one.
TEST(P4_14PrimitiveConverter, UnknownOrDecliningGivesNull) {
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    ProgramStructure structure;
    EXPECT_EQ(PrimitiveConverter::cvtPrimitive(&structure, call("qzm_test_prim_none", 0)),
              nullptr);
    Stub picky("qzm_test_prim_picky", 0, 3);
    EXPECT_EQ(PrimitiveConverter::cvtPrimitive(&structure, call("qzm_test_prim_picky", 1)),
              nullptr);
    EXPECT_EQ(picky.argumentCount(&structure, call("qzm_test_prim_picky", 0)), 0u);
}

// The name alone may repeat, so priority 7 is accepted next to 0. A second converter at priority 0
// would leave the order of asking undecided, and its constructor throws.
TEST(P4_14PrimitiveConverter, SamePriorityTwiceIsAnInternalError) {
    Stub first("qzm_test_prim_dup", 0);
    Stub other("qzm_test_prim_dup", 7);
    try {
        Stub second("qzm_test_prim_dup", 0);
        FAIL() << "no error for a duplicate priority";
    } catch (const Util::CompilerBug &bug) {
        std::string text = bug.what();
        EXPECT_NE(text.find("duplicate primitive converter for qzm_test_prim_dup at priority 0"),
                  std::string::npos)
            << text;
    }
    // The rejected converter must leave no trace: the list still holds first and other, and
    // nothing that points to the object whose construction failed.
    EXPECT_EQ(PrimitiveConverter::registry().at("qzm_test_prim_dup"_cs).size(), 2u);
}

// The primitives of P4_14 that the conversion knows, in registration order.
const char *const knownPrimitives[] = {
    "modify_field", "bit_xor", "min", "max", "bit_or", "bit_xnor", "add", "bit_nor",
    "bit_nand", "bit_orca", "bit_orcb", "bit_andca", "bit_andcb", "bit_and", "subtract",
    "shift_left", "shift_right", "bit_not", "no_op", "add_to_field", "subtract_from_field",
    "remove_header", "add_header", "copy_header", "drop", "mark_for_drop", "push", "pop",
    "count", "modify_field_from_rng", "modify_field_rng_uniform", "recirculate",
    "clone_egress_pkt_to_egress", "clone_e2e", "clone_ingress_pkt_to_egress", "clone_i2e",
    "resubmit", "execute_meter", "modify_field_with_hash_based_offset",
    "modify_field_conditionally", "modify_field_with_shift", "generate_digest", "register_read",
    "register_write", "truncate", "exit", "funnel_shift_right",
};

// What the linked converters register before main: known primitives only,
// one converter each.
TEST(P4_14PrimitiveConverter, LinkedConvertersAreKnownPrimitivesOnceEach) {
    // A set drops repeated names, so its size equals the length of the list only if no primitive
    // is listed twice.
    std::set<std::string> known(std::begin(knownPrimitives), std::end(knownPrimitives));
    EXPECT_EQ(known.size(), 47u);
    for (const auto &[name, converters] : PrimitiveConverter::registry()) {
        // Stubs of other tests leave empty entries behind when they are destroyed. Such names are
        // not known primitives and have no converter, so they would fail both checks.
        if (name.startsWith("qzm_test_")) continue;
        EXPECT_EQ(known.count(name.string()), 1u) << name;
        EXPECT_EQ(converters.size(), 1u) << name;
    }
}

// Every P4_14 primitive the conversion knows has its converter linked in.
TEST(P4_14PrimitiveConverter, EveryKnownPrimitiveHasOneLinkedConverter) {
    // The check in the other direction: the test before it would also pass with an empty registry,
    // this one fails for each name without a converter. Using find instead of at turns a missing
    // name into a failure that prints it, not into an exception.
    const auto &registry = PrimitiveConverter::registry();
    for (const char *name : knownPrimitives) {
        auto it = registry.find(cstring(name));
        EXPECT_TRUE(it != registry.end() && it->second.size() == 1) << name;
    }
}

// Names without a converter of their own share one default object, so two unknown names give the
// same pointer. Unlike with primitives, registering a name twice is no error: the later converter
// takes over, and the default stays as it was for other names.
TEST(P4_14ExternConverter, DefaultUnlessRegisteredAndLaterRegistrationsReplace) {
    auto *fallback = ExternConverter::get("qzm_test_extern_none"_cs);
    EXPECT_EQ(ExternConverter::get("qzm_test_extern_other"_cs), fallback);
    // The registry keeps what it is given for the rest of the run.
    static ExternConverter first, second;
    ExternConverter::addConverter("qzm_test_extern"_cs, &first);
    EXPECT_EQ(ExternConverter::get("qzm_test_extern"_cs), &first);
    ExternConverter::addConverter("qzm_test_extern"_cs, &second);
    EXPECT_EQ(ExternConverter::get("qzm_test_extern"_cs), &second);
    EXPECT_EQ(ExternConverter::get("qzm_test_extern_none"_cs), fallback);
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    ProgramStructure structure;
    // The default never looks for an instance to decide this: it answers false even when given
    // null.
    EXPECT_FALSE(fallback->convertAsGlobal(&structure, nullptr));
}

// The type is named e, a name for which these tests register no converter, so looking it up gives
// the default one. The attribute is put straight into the symbol table of the type.
const IR::Type_Extern *externType(bool withAttribute) {
    auto *type = new IR::Type_Extern(Util::SourceInfo(), IR::ID("e"), new IR::TypeParameters(),
                                     IR::Vector<IR::Method>(), IR::Vector<IR::Annotation>());
    if (withAttribute)
        type->attributes.symbols.emplace(
            "size"_cs,
            new IR::Attribute(Util::SourceInfo(), IR::ID("size"), IR::Type_Bits::get(8), false));
    return type;
}

TEST(P4_14ExternConverter, TypesWarnOnlyForAttributes) {
    for (bool withAttribute : {false, true}) {
        // A new context in each round starts the warning count at zero, so the round with the
        // attribute is counted by itself.
        BaseCompileContext context;
        AutoCompileContext guard(&context);
        ProgramStructure structure;
        // The default conversion has no use for attributes, but they cost a warning and not the
        // result: a type with the new name comes back either way.
        const auto *result = ExternConverter::get("e"_cs)->convertExternType(
            &structure, externType(withAttribute), "e_0"_cs);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->name.name, "e_0");
        EXPECT_EQ(context.errorReporter().getWarningCount(), withAttribute ? 1u : 0u);
    }
}

// The instance is renamed to x_0, while its type becomes a reference by name to e. The calls are
// printed with x, because they are converted with the old instance and not with the renamed one.
TEST(P4_14ExternConverter, InstancesTakeTheirNewNameAndCallsTheirOperands) {
    BaseCompileContext context;
    AutoCompileContext guard(&context);
    ProgramStructure structure;
    const auto *type = externType(false);
    auto *instance = new IR::Declaration_Instance(Util::SourceInfo(), IR::ID("x"), type,
                                                  new IR::Vector<IR::Argument>());
    auto *converter = ExternConverter::get("e"_cs);
    auto *scope = new IR::IndexedVector<IR::Declaration>();
    const auto *converted = converter->convertExternInstance(&structure, instance, "x_0"_cs, scope);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->name.name, "x_0");
    // Has to stop the test on failure, as the next line follows the pointer that to returns, which
    // is null for another kind of type.
    ASSERT_TRUE(converted->type->is<IR::Type_Name>());
    EXPECT_EQ(converted->type->to<IR::Type_Name>()->path->name.name, "e");
    // The scope is there for declarations that a converter needs besides the instance; the default
    // one adds none.
    EXPECT_TRUE(scope->empty());
    // Only the instance: no arguments; the other operands follow in order.
    auto *operands = new IR::Vector<IR::Expression>();
    // The first operand of an extern call is the instance the method is called on. It ends up
    // before the dot and is not an argument, so this list alone gives x.m().
    operands->push_back(new IR::GlobalRef(Util::SourceInfo(), type, instance));
    const auto *bare = converter->convertExternCall(&structure, instance,
                                                    new IR::Primitive("m"_cs, operands));
    EXPECT_EQ(toP4(bare), "x.m();");
    // Works on a copy, so the list that the first call was built from keeps its single operand.
    auto *more = operands->clone();
    more->push_back(new IR::Constant(IR::Type_Bits::get(8), 1));
    more->push_back(new IR::Constant(IR::Type_Bits::get(8), 2));
    const auto *call = converter->convertExternCall(&structure, instance,
                                                    new IR::Primitive("m"_cs, more));
    EXPECT_EQ(toP4(call), "x.m(8w1, 8w2);");
    EXPECT_EQ(context.errorReporter().getWarningCount(), 0u);
}

}  // namespace
}  // namespace P4::Test
