// The PNA NIC mid end over real programs: the enum map it hands to the back
// end, the same for a program compiled from source and for that program
// read back from its IR JSON dump, and the copy-propagation policy.

#include "backends/veska/pna_nic/midend.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backends/veska/pna_nic/options.h"
#include "frontends/common/parser_options.h"
#include "frontends/common/parseInput.h"
#include "frontends/common/qzm_context.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/frontend.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/json_generator.h"
#include "ir/json_loader.h"
#include "test/unit/frontend/scratch_dir.h"

namespace P4::Test {
namespace {

using Context = QZMContextWithOptions<VESKA::PnaNicOptions>;

/// A compilation's own context, with standard error captured.
class MidEndTest : public ::testing::Test {
 protected:
    AutoCompileContext guard{new Context()};
    VESKA::PnaNicOptions &options = Context::get().options();
    ScratchDir scratch;
    std::ostringstream captured;
    std::streambuf *saved = nullptr;

    void SetUp() override {
        saved = std::cerr.rdbuf(captured.rdbuf());
        setenv("QZM_16_INCLUDE_PATH", QZM_P4INCLUDE_DIR, 1);
        // The shipped pna.p4 is the architecture file only from the
        // standard include directory.
        p4includePath = QZM_P4INCLUDE_DIR;
    }
    void TearDown() override { std::cerr.rdbuf(saved); }

    /// The front end's result for `text`, or null.
    const IR::P4Program *compile(const std::string &text) {
        auto file = scratch.path / "prog.p4";
        std::ofstream(file) << text;
        options.inputFile = file;
        const auto *program = parseP4File(options);
        if (program == nullptr) return nullptr;
        return FrontEnd().run(options, program, nullptr);
    }
};

/// An enum map as names: each enum's name, width and its members' numbers.
std::vector<std::string> describe(const EnumMap &map) {
    std::vector<std::string> lines;
    for (const auto &[type, representation] : map) {
        std::string line = type->name.name.string() + " bit<" +
                           std::to_string(representation->bitType->size) + ">";
        for (const auto *member : type->members)
            line += " " + member->name.name.string() + "=" +
                    std::to_string(representation->indexOf(member->name.name));
        lines.push_back(line);
    }
    return lines;
}

const char *enumProgram = R"(#include <core.p4>
#include <pna.p4>
enum Color { Red, Green, Blue }
struct meta_t { Color color; PNA_MeterColor_t mc; }
header h_t { bit<8> f; }
struct headers_t { h_t h; }
parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,
         in pna_main_parser_input_metadata_t istd) {
    state start { pkt.extract(hdr.h); transition accept; }
}
control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,
          inout pna_main_output_metadata_t ostd) {
    Counter<bit<32>, bit<8>>(4, PNA_CounterType_t.PACKETS) packets;
    apply {
        meta.color = Color.Blue;
        if (meta.mc == PNA_MeterColor_t.GREEN) packets.count(0);
    }
}
control D(packet_out pkt, inout headers_t hdr, in meta_t meta,
          in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.h); }
}
PNA_NIC(P(), C(), D()) main;
)";

TEST_F(MidEndTest, ReloadedProgramGetsTheEnumMapOfItsLowering) {
    const auto *program = compile(enumProgram);
    ASSERT_NE(program, nullptr) << captured.str();

    VESKA::PnaNicMidEnd fromSource(options);
    program = program->apply(fromSource);
    ASSERT_NE(program, nullptr) << captured.str();
    ASSERT_NE(fromSource.toplevel, nullptr) << captured.str();
    // pna.p4's other enums, the counter type among them, are kept.
    std::vector<std::string> lowered = {"PNA_MeterColor_t bit<32> RED=0 GREEN=1 YELLOW=2",
                                        "Color bit<32> Red=0 Green=1 Blue=2"};
    EXPECT_EQ(describe(fromSource.enumMap), lowered);

    std::stringstream json;
    JSONGenerator(json, true).emit(program);
    JSONLoader loader(json, "prog.json");
    const auto *reloaded = loader.load_root<IR::P4Program>();
    ASSERT_NE(reloaded, nullptr);

    options.loadFromIrJson = true;
    VESKA::PnaNicMidEnd fromJson(options);
    reloaded = reloaded->apply(fromJson);
    ASSERT_NE(reloaded, nullptr) << captured.str();
    ASSERT_NE(fromJson.toplevel, nullptr) << captured.str();
    EXPECT_EQ(describe(fromJson.enumMap), lowered);
    EXPECT_EQ(errorCount(), 0u) << captured.str();
}

const char *externProgram = R"(
extern Register<T, S> { Register(bit<32> n); T read(in S i); T get(in S i); }
extern Meter<S> { Meter(bit<32> n); bit<8> execute(in S i); }
extern Sensor { Sensor(); bit<8> read(); bit<8> execute(); bit<8> sample(); }
extern bit<8> random_byte();
control C(inout bit<8> x) {
    Register<bit<8>, bit<4>>(16) r;
    Meter<bit<4>>(16) m;
    Sensor() s;
    action a() { x = r.read(1); x = r.get(1); x = m.execute(1);
                 x = s.read(); x = s.execute(); x = s.sample(); x = random_byte(); x = x + 1; }
    apply { a(); }
}
)";

TEST_F(MidEndTest, CopyPropagationPolicyKeepsStatefulReadsInPlace) {
    auto file = scratch.path / "ext.p4";
    std::ofstream(file) << externProgram;
    options.inputFile = file;
    options.skipPreprocessor = true;
    const auto *program = parseP4File(options);
    ASSERT_NE(program, nullptr) << captured.str();
    ReferenceMap refMap;
    TypeMap typeMap;
    // Typed as the front end leaves it (constants cast), then the maps.
    TypeInference infer(&typeMap, false);
    program = program->apply(infer);
    TypeChecking typeChecking(&refMap, &typeMap);
    program = program->apply(typeChecking);
    ASSERT_EQ(errorCount(), 0u) << captured.str();

    // The values assigned in `a`, in order, and whether each may move.
    std::vector<bool> expected = {false, false, false, false, true, true, true, true};
    std::vector<bool> seen;
    forAllMatching<IR::AssignmentStatement>(program, [&](const IR::AssignmentStatement *s) {
        seen.push_back(VESKA::PnaNicMidEnd::mayPropagate(&typeMap, s->right, &refMap));
    });
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace P4::Test
