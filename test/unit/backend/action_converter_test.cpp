// Actions: runtime data, primitives, jumps for conditionals, and the calls
// that assignments of extern results become.

#include "backends/veska/common/action.h"

#include <gtest/gtest.h>

#include "backends/veska/common/extern.h"
#include "test/unit/backend/conversion_fixture.h"

namespace P4::Test {
namespace {

using Util::JsonArray;
using Util::JsonObject;

// Records the calls handed to it: the extern converters of these types
// come with the back end.
class RecordingConverter : public VESKA::ExternConverter {
 public:
    // The calls in the order they were converted, as borrowed pointers. The one recorder serves
    // every test here, so the fixture clears this list before converting.
    std::vector<const IR::MethodCallExpression *> calls;
    Util::IJson *convertExternObject(VESKA::ConversionContext *, const ExternMethod *em,
                                     const IR::MethodCallExpression *mc, const IR::StatOrDecl *,
                                     const bool &) override {
        calls.push_back(mc);
        // The name carries the method, so a read call shows up as recorded_read in the list of
        // ops.
        return VESKA::mkPrimitive(cstring("recorded_" + em->method->name.name.string()));
    }
};
RecordingConverter recorder;
// Registers the recorder during static initialization, before any test runs. It is defined after
// recorder, so the object whose address it passes is already constructed.
struct RegisterRecorder {
    RegisterRecorder() {
        for (const char *name : {"Register", "Random", "Meter", "Hash"})
            VESKA::ExternConverter::registerExternConverter(cstring(name), &recorder);
    }
} registerRecorder;

// One action for each aspect under test. The expected texts below depend on the order of the
// statements, the parameter names and the field names, so a change here must be matched there.
const std::string program = pnaProgram(R"(
header eth_t { bit<48> dst; bit<48> src; bit<16> type; }
struct headers_t { eth_t eth; }
struct meta_t { bit<8> x; bit<16> y; bit<32> r; bit<16> h; PNA_MeterColor_t c; bool b; })",
    R"(
    Register<bit<32>, bit<8>>(256) reg;
    Random<bit<16>>(0, 100) rnd;
    Meter<bit<8>>(16, PNA_MeterType_t.PACKETS) m;
    Hash<bit<16>>(PNA_HashAlgorithm_t.CRC16) hs;
    action empty() {}
    action params(bit<8> v, bit<16> w, bool unusedFlag) { meta.x = v; meta.y = w; }
    action if_only() { if (meta.x == 1) { meta.y = 1; } }
    action if_else() { if (meta.x == 1) { meta.y = 1; } else { meta.y = 2; } }
    action exit_in_branch() { if (meta.x == 1) { exit; } meta.y = 3; }
    action headers() { hdr.eth.setValid(); hdr.eth.setInvalid(); meta.b = meta.x == 2; }
    action externs(bit<8> i) {
        meta.r = reg.read(i);
        meta.y = rnd.read();
        meta.c = m.execute(i, PNA_MeterColor_t.GREEN);
        meta.c = m.execute(i);
        meta.h = hs.get_hash(hdr.eth.type);
        meta.h = hs.get_hash(16w0, hdr.eth.type, 16w1024);
    }
    table t { actions = { empty; params; if_only; if_else; exit_in_branch; headers; externs; } }
    apply { t.apply(); })");

// Loads the program and converts its actions afresh for each test, so the tests share nothing but
// the recorder.
class ActionConverterTest : public ::testing::Test {
 protected:
    Conversion c;
    void SetUp() override {
        // A failed load ends SetUp here, and the test body is then not run on a half-filled
        // Conversion.
        ASSERT_TRUE(c.load(program)) << c.diagnostics.text();
        // Must come before convertActions, which fills the list again; otherwise calls from an
        // earlier test would shift the indexes.
        recorder.calls.clear();
        c.convertActions();
    }
    // Takes the short name and adds the control's prefix: "empty" is looked up as "C.empty".
    JsonObject *action(const char *name) {
        return VESKA::JsonObjects::find_object_by_name(c.json->actions,
                                                      cstring(std::string("C.") + name));
    }
    // The "op" of each primitive, and the jump targets.
    std::string ops(const char *name) {
        std::string result;
        auto *a = action(name);
        // A missing action yields a text that no expectation matches, so the test fails with a
        // message instead of dereferencing null.
        if (a == nullptr) return "<no action>";
        for (auto *p : *a->getAs<JsonArray>("primitives")) {
            auto *primitive = p->to<JsonObject>();
            result += primitive->getAs<Util::JsonValue>("op")->getString().string();
            if (result.back() == 'p' || result.rfind("_zero") == result.size() - 5) {
                auto *params = primitive->getAs<JsonArray>("parameters");
                // The target is the last parameter, because a conditional jump has its condition
                // first. It is printed as JSON, so the quotes stay: _jump->"0x4".
                result += "->" + text(params->back()->to<JsonObject>()->find("value")->second);
            }
            result += " ";
        }
        return result;
    }
};

TEST_F(ActionConverterTest, RuntimeData) {
    // An action without statements still gets its primitives array, only empty.
    EXPECT_EQ(text(action("empty")->getAs<JsonArray>("primitives")), "[]");
    EXPECT_EQ(text(action("params")->getAs<JsonArray>("runtime_data")),
              R"([{"name":"v","bitwidth":8},{"name":"w","bitwidth":16},)"
              R"({"name":"unusedFlag","bitwidth":1}])");
    // The bool parameter is diagnosed and yet listed above with a width of 1, so the positions of
    // the runtime data stay complete.
    EXPECT_TRUE(c.diagnostics.says("action parameters must be bit<> or int<> on this target"));
    {
        // The front end has warned at that position already; a reporter of
        // its own shows the converter's warning.
        Diagnostics fresh;
        VESKA::ActionConverter converter(c.ctx, true);
        // The array is a throwaway; only the diagnostics of this second conversion matter.
        converter.convertActionParams(c.find<IR::P4Action>("params"_cs), new JsonArray());
        EXPECT_TRUE(fresh.says("Unused action parameter unusedFlag")) << fresh.text();
        // v is read in the body, so it must not be reported along with unusedFlag.
        EXPECT_FALSE(fresh.says("parameter v")) << fresh.text();
    }
    // Ids are recorded for the tables.
    EXPECT_EQ(c.structure.actionIds.size(), c.json->actions->size());
}

// A jump target is the hexadecimal index of a primitive in the action's own list, and an index
// equal to the list's length means the end. In exit_in_branch the failed condition goes to the
// assign at 4, while both jumps, the one after exit and the one over the else branch, go to 5,
// past the last primitive.
TEST_F(ActionConverterTest, ConditionalsBecomeJumps) {
    // Two primitives, at 0 and 1: a false condition jumps to 2, the end.
    EXPECT_EQ(ops("if_only"), R"(_jump_if_zero->"0x2" assign )");
    // A false condition goes to the else assign at 3. The then branch ends with a jump to 4, so
    // that it does not run into that assign.
    EXPECT_EQ(ops("if_else"), R"(_jump_if_zero->"0x3" assign _jump->"0x4" assign )");
    // An exit in a branch jumps to the end of the action (the front end has
    // moved the statements after the if into its else branch).
    EXPECT_EQ(ops("exit_in_branch"),
              R"(_jump_if_zero->"0x4" exit _jump->"0x5" _jump->"0x5" assign )");
    // Index 2 is the jump over the else branch. The tests pin the key order of the output: a jump
    // has source_info before parameters, an assign has it after them.
    auto *jump = action("if_else")->getAs<JsonArray>("primitives")->at(2)->to<JsonObject>();
    std::string order;
    for (const auto &entry : *jump) order += entry.first.string() + " ";
    EXPECT_EQ(order, "op source_info parameters ");
    auto *assign = action("if_else")->getAs<JsonArray>("primitives")->at(1)->to<JsonObject>();
    order.clear();
    for (const auto &entry : *assign) order += entry.first.string() + " ";
    EXPECT_EQ(order, "op parameters source_info ");
    // The condition is written as a number.
    auto *condition = action("if_only")->getAs<JsonArray>("primitives")->at(0)->to<JsonObject>();
    // Only the start is compared; the condition itself follows inside the b2d operation, which
    // turns the boolean into a number.
    EXPECT_TRUE(startsWith(text(condition->getAs<JsonArray>("parameters")->at(0)),
                           R"({"type":"expression","value":{"type":"expression","value":)"
                           R"({"op":"b2d",)"));
}

TEST_F(ActionConverterTest, HeaderPrimitivesAndBooleanAssignments) {
    // setValid becomes add_header, setInvalid becomes remove_header, and the comparison stored in
    // meta.b becomes one assign.
    EXPECT_EQ(ops("headers"), "add_header remove_header assign ");
    auto *primitives = action("headers")->getAs<JsonArray>("primitives");
    EXPECT_EQ(text(primitives->at(0)->to<JsonObject>()->getAs<JsonArray>("parameters")),
              R"([{"type":"header","value":"eth"}])");
    // A boolean target: both sides as numbers.
    auto *params = primitives->at(2)->to<JsonObject>()->getAs<JsonArray>("parameters");
    // The metadata field is found in the scalars header under its struct type's name, hence
    // meta_t.b and not meta.b.
    EXPECT_EQ(text(params->at(0)), R"({"type":"field","value":["scalars","meta_t.b"]})");
    EXPECT_TRUE(startsWith(text(params->at(1)),
                           R"({"type":"expression","value":{"type":"expression","value":)"
                           R"({"op":"b2d",)"));
}

TEST_F(ActionConverterTest, ExternResultsBecomeCallsWithTheDestinationFirst) {
    EXPECT_EQ(ops("externs"),
              "recorded_read recorded_read recorded_execute recorded_execute recorded_get_hash "
              "recorded_get_hash ");
    // Only the externs action calls these externs, with six statements. The count is asserted
    // first because the checks below index the list.
    ASSERT_EQ(recorder.calls.size(), 6u);
    // Joins the arguments of call i, each followed by a comma and a space, so an expected text
    // also ends that way.
    auto args = [&](size_t i) {
        std::string result;
        for (const auto *argument : *recorder.calls.at(i)->arguments)
            result += argument->expression->toString().string() + ", ";
        return result;
    };
    EXPECT_EQ(args(0), "meta.r, i, ");
    // read takes no argument here, so the destination stands alone.
    EXPECT_EQ(args(1), "meta.y, ");
    // Every argument follows the destination: the colour is kept.
    EXPECT_EQ(args(2), "meta.c, i, PNA_MeterColor_t.GREEN, ");
    EXPECT_EQ(args(3), "meta.c, i, ");
    // The short and the long form of get_hash keep their own argument lists; both just gain the
    // destination in front.
    EXPECT_EQ(args(4), "meta.h, hdr.eth.type, ");
    EXPECT_EQ(args(5), "meta.h, 16w0, hdr.eth.type, 16w1024, ");
}

// A return or exit outside any conditional, even inside a nested block,
// ends the whole body.
TEST(ActionBody, EndsAtAnExitInANestedBlock) {
    // This test needs no fixture: the program only supplies a valid conversion context, and the
    // bodies are built by hand.
    Conversion c;
    ASSERT_TRUE(c.load(program)) << c.diagnostics.text();
    VESKA::ActionConverter converter(c.ctx, true);
    auto *result = new JsonArray();
    auto *block = new IR::BlockStatement({new IR::ExitStatement()});
    converter.convertActionBodyTop({block, new IR::ExitStatement(), new IR::ExitStatement()},
                                   result);
    // The exit in the block gives one primitive, and the two exits after it are dropped;
    // converting them too would give three.
    EXPECT_EQ(result->size(), 1u);
    result = new JsonArray();
    converter.convertActionBodyTop(
        {new IR::BlockStatement({new IR::ReturnStatement()}), new IR::ExitStatement()}, result);
    // A return gives no primitive of its own, so an empty list shows that the exit after the block
    // was not converted.
    EXPECT_EQ(result->size(), 0u);
}

}  // namespace
}  // namespace P4::Test
