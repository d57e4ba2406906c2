// The P4_14 program structure: output names, the conversion driver `create`,
// the `main` instance, and the Converter that owns a structure.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4/toP4/toP4.h"
#include "lib/compile_context.h"
#include "lib/error.h"

namespace P4::Test {
namespace {

using P4V1::ProgramStructure;

// Gives a test its own compile context, so errors that are provoked on purpose are counted there
// and do not reach another test's context.
class Quiet {
    BaseCompileContext context;
    // Must follow `context`: members are built in order and destroyed in reverse, so the guard
    // never outlives the context it points to.
    AutoCompileContext guard{&context};

 public:
    unsigned errors() { return context.errorReporter().getErrorCount(); }
};

// The first request gets the name itself, later ones get _0, _1 and so on. `state` and `NoAction`
// are taken from the start, so even their first request gets a suffix.
TEST(ProgramStructure, MakesUniqueNames) {
    Quiet quiet;
    ProgramStructure structure;
    EXPECT_EQ(structure.makeUniqueName("x"_cs), "x");
    EXPECT_EQ(structure.makeUniqueName("x"_cs), "x_0");
    EXPECT_EQ(structure.makeUniqueName("x"_cs), "x_1");
    EXPECT_EQ(structure.makeUniqueName("state"_cs), "state_0");
    EXPECT_EQ(structure.makeUniqueName("NoAction"_cs), "NoAction_0");
    // The fixed names of the generated program only once they are reserved.
    EXPECT_EQ(structure.makeUniqueName("hdr"_cs), "hdr");
    // A second structure is needed, because the first has already handed out `hdr` as an ordinary
    // name.
    ProgramStructure populated;
    populated.populateOutputNames();
    EXPECT_EQ(populated.makeUniqueName("main"_cs), "main_0");
    EXPECT_EQ(populated.makeUniqueName("hdr"_cs), "hdr_0");
    EXPECT_EQ(populated.makeUniqueName("ingress"_cs), "ingress");
}

// Counters, meters, registers and action profiles draw from one set of output names in the order
// they are entered: c, c_0, c_1, then c_2. The field list comes in between, keeps its name and
// uses up no suffix.
TEST(ProgramStructure, TablesReserveOrKeepNames) {
    Quiet quiet;
    ProgramStructure structure;
    auto named = [](auto* object, const char* name) {
        object->name = IR::ID(name);
        return object;
    };
    const auto* counter = named(new IR::Counter(IR::Vector<IR::Annotation>()), "c");
    const auto* meter = named(new IR::Meter(IR::Vector<IR::Annotation>()), "c");
    const auto* reg = named(new IR::Register(IR::Vector<IR::Annotation>()), "c");
    const auto* list = named(new IR::FieldList(), "c");
    const auto* profile = named(new IR::ActionProfile(IR::Vector<IR::Annotation>()), "c");
    structure.counters.emplace(counter);
    structure.meters.emplace(meter);
    structure.registers.emplace(reg);
    structure.fieldLists.emplace(list);
    structure.actionProfiles.emplace(profile);
    // Entering the same node again takes no new name. Otherwise the counter would have a second
    // entry in newNames.
    structure.counters.emplace(counter);  // entered once
    EXPECT_EQ(structure.counters.get(counter), "c");
    EXPECT_EQ(structure.meters.get(meter), "c_0");
    EXPECT_EQ(structure.registers.get(reg), "c_1");
    EXPECT_EQ(structure.fieldLists.get(list), "c");
    EXPECT_EQ(structure.actionProfiles.get(profile), "c_2");
    // Lookup by string goes by the name in the source program, not by the output name.
    EXPECT_EQ(structure.counters.get("c"_cs), counter);
    EXPECT_EQ(structure.counters.newNames.size(), 1u);
}

/// A structure whose block builders only record that they ran.
class RecordingStructure : public ProgramStructure {
 public:
    std::vector<std::string> steps;
    // Names the step that is to report an error; tests that want all steps to succeed leave it
    // unset.
    std::string failIn;

    // Records the step before reporting the error, so the failing step is itself part of `steps`.
    void step(const char* name) {
        steps.push_back(name);
        if (failIn == name) error(ErrorType::ERR_INVALID, "%1% failed", name);
    }
    void createStructures() override { step("structures"); }
    void createParser() override { step("parser"); }
    void createControls() override { step("controls"); }
    // The control has to be stored as well as recorded, since the real createMain takes the
    // block's name from it. The two checksum steps do the same.
    void createDeparser() override {
        step("deparser");
        deparser = control("DeparserImpl");
    }
    void createChecksumVerifications() override {
        step("verify");
        verifyChecksums = control("verifyChecksum");
    }
    void createChecksumUpdates() override {
        step("update");
        updateChecksums = control("computeChecksum");
    }
    // The real method runs after the recording, so the program gets a true `main` instance to
    // inspect.
    void createMain() override {
        step("main");
        ProgramStructure::createMain();
    }
    static const IR::P4Control* control(const char* name) {
        auto* type = new IR::Type_Control(IR::ID(name), new IR::ParameterList());
        return new IR::P4Control(IR::ID(name), type, new IR::BlockStatement());
    }
};

TEST(ProgramStructure, CreateRunsTheStepsInOrder) {
    Quiet quiet;
    RecordingStructure structure;
    // Set by hand because the overridden parser step just records its name and finds no way into
    // the ingress.
    structure.ingressReference = IR::ID("ingress");
    const auto* program = structure.create(Util::SourceInfo());
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(structure.steps, (std::vector<std::string>{"structures", "parser", "controls",
                                                         "deparser", "verify", "update", "main"}));
    // The recorded steps declare nothing, which leaves `main` as the one object of the program.
    ASSERT_EQ(program->objects.size(), 1u);
    EXPECT_EQ(program->objects.back()->to<IR::Declaration_Instance>()->name, "main");
}

TEST(ProgramStructure, AProgramWithoutParserStopsAfterTheParser) {
    Quiet quiet;
    ProgramStructure structure;
    // The real builders run in this test, so the structure is given a conversion context.
    P4V1::ConversionContext context;
    structure.conversionContext = &context;
    EXPECT_EQ(structure.create(Util::SourceInfo()), nullptr);
    // No parsers, and so no way into the ingress.
    EXPECT_EQ(quiet.errors(), 2u);
    // The empty parser is the last declaration: no control follows it, which shows that the driver
    // stopped there.
    ASSERT_EQ(structure.declarations->size(), 3u);
    EXPECT_EQ(structure.declarations->back()->to<IR::P4Parser>()->states.size(), 0u);
}

// Errors are looked at after the parser and after the controls. From the deparser on, the steps
// run through to `main`, so an error in `update` does not cut the list short but still turns the
// result into null.
TEST(ProgramStructure, CreateStopsAfterErrors) {
    struct Case {
        const char* failIn;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"parser", {"structures", "parser"}},
        {"controls", {"structures", "parser", "controls"}},
        {"update", {"structures", "parser", "controls", "deparser", "verify", "update", "main"}},
    };
    for (const auto& c : cases) {
        // A new context for each case; errors left from the previous one would stop the next too
        // early.
        Quiet quiet;
        RecordingStructure structure;
        structure.failIn = c.failIn;
        structure.ingressReference = IR::ID("ingress");
        EXPECT_EQ(structure.create(Util::SourceInfo()), nullptr) << c.failIn;
        EXPECT_EQ(structure.steps, c.steps) << c.failIn;
    }
}

TEST(ProgramStructure, MainTakesSixBlocksInPackageOrder) {
    Quiet quiet;
    RecordingStructure structure;
    structure.ingressReference = IR::ID("my_ingress");
    // These three calls must come before createMain, which reads the controls they store. The
    // ingress has an unusual name to show that it comes from ingressReference, whereas ParserImpl
    // and egress appear without being set here.
    structure.createDeparser();
    structure.createChecksumVerifications();
    structure.createChecksumUpdates();
    structure.createMain();
    ASSERT_EQ(structure.declarations->size(), 1u);
    const auto* main = structure.declarations->at(0)->to<IR::Declaration_Instance>();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->name, "main");
    EXPECT_EQ(main->type->toString(), "V1Switch");
    std::vector<std::string> arguments;
    for (const auto* argument : *main->arguments) {
        const auto* call = argument->expression->to<IR::ConstructorCallExpression>();
        ASSERT_NE(call, nullptr);
        EXPECT_TRUE(call->arguments->empty());
        arguments.push_back(call->constructedType->toString().string());
    }
    EXPECT_EQ(arguments, (std::vector<std::string>{"ParserImpl", "verifyChecksum", "my_ingress",
                                                    "egress", "computeChecksum", "DeparserImpl"}));
}

TEST(ProgramStructure, ModelDeclarationsComeFirst) {
    Quiet quiet;
    // The model is found through this variable. It is removed again after loading so that later
    // tests do not see it.
    setenv("QZM_16_INCLUDE_PATH", QZM_P4INCLUDE_DIR, 1);
    RecordingStructure structure;
    structure.loadModel();
    structure.loadModel();  // included once
    unsetenv("QZM_16_INCLUDE_PATH");
    ASSERT_EQ(quiet.errors(), 0u);
    // Taken before `create`, so that the size check below proves that exactly one object, `main`,
    // was added after the model.
    size_t modelDeclarations = structure.declarations->size();
    ASSERT_GT(modelDeclarations, 10u);
    EXPECT_EQ(structure.parameterTypes.count("standard_metadata_t"_cs), 1u);
    EXPECT_EQ(structure.headerTypesExcluded.count("standard_metadata_t"_cs), 1u);
    structure.ingressReference = IR::ID("ingress");
    const auto* program = structure.create(Util::SourceInfo());
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->objects.size(), modelDeclarations + 1);
    bool sawSwitch = false;
    for (size_t i = 0; i < modelDeclarations; ++i)
        if (const auto* decl = program->objects.at(i)->to<IR::Type_Package>())
            sawSwitch |= decl->name == "V1Switch";
    EXPECT_TRUE(sawSwitch);
}

// A name used in one converter stays free in the other. `hdr` gets a suffix at its first request,
// as the constructor has already reserved the fixed output names.
TEST(Converter, EachConverterHasItsOwnStructure) {
    Quiet quiet;
    P4V1::Converter first;
    P4V1::Converter second;
    EXPECT_NE(first.structure, second.structure);
    EXPECT_NE(first.structure->conversionContext, second.structure->conversionContext);
    EXPECT_EQ(first.structure->makeUniqueName("x"_cs), "x");
    EXPECT_EQ(second.structure->makeUniqueName("x"_cs), "x");
    EXPECT_EQ(first.structure->makeUniqueName("hdr"_cs), "hdr_0");
}

TEST(Converter, MakesItsStructureThroughTheHook) {
    Quiet quiet;
    // The hook is static and shared by all Converters, so the old value is put back right after
    // the one construction that needs the replacement.
    auto* saved = P4V1::Converter::createProgramStructure;
    P4V1::Converter::createProgramStructure = []() -> ProgramStructure* {
        return new RecordingStructure();
    };
    P4V1::Converter converter;
    P4V1::Converter::createProgramStructure = saved;
    auto* structure = dynamic_cast<RecordingStructure*>(converter.structure);
    ASSERT_NE(structure, nullptr);
    ASSERT_NE(structure->conversionContext, nullptr);
    EXPECT_EQ(structure->conversionContext->headersRef, nullptr);
    // The fixed output names are reserved by the Converter.
    EXPECT_EQ(structure->makeUniqueName("meta"_cs), "meta_0");
    structure->ingressReference = IR::ID("ingress");
    const auto* program = structure->create(Util::SourceInfo());
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(structure->steps.front(), "structures");
    EXPECT_EQ(structure->steps.back(), "main");
    // Later Converters use the default structure again.
    P4V1::Converter plain;
    EXPECT_EQ(dynamic_cast<RecordingStructure*>(plain.structure), nullptr);
}

TEST(Converter, TakesOnlyP4_14Programs) {
    Quiet quiet;
    P4V1::Converter converter;
    // A P4Program is the root of a P4_16 program, which the converter refuses with an internal
    // error and not with a user error.
    const auto* program = new IR::P4Program(IR::Vector<IR::Node>());
    EXPECT_THROW(program->apply(converter), Util::CompilerBug);
}

}  // namespace
}  // namespace P4::Test
