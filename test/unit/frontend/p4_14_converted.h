#ifndef TEST_UNIT_FRONTEND_P4_14_CONVERTED_H_
#define TEST_UNIT_FRONTEND_P4_14_CONVERTED_H_

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "frontends/common/constantFolding.h"
#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/typecheck.h"
#include "frontends/parsers/p4-14/parserDriver.h"
#include "ir/pass_manager.h"
#include "lib/compile_context.h"
#include "test/unit/frontend/squeezed_text.h"

namespace P4::Test {

/// The converter's passes that check the program and fill `structure`, for
/// a fixture whose structure is not the converter's own.
inline PassManager *structureFillingPasses(P4V1::ProgramStructure *structure) {
    return new PassManager({
        new P4V1::DetectDuplicates(),
        new DoConstantFolding(nullptr, nullptr, true, nullptr),
        new CheckHeaderTypes(),
        new P4V1::AdjustLengths(),
        new TypeCheck(),
        new P4V1::DiscoverStructure(structure),
        new P4V1::FindRecirculated(structure),
        new P4V1::ComputeCallGraph(structure),
        new P4V1::ComputeTableCallGraph(structure),
    });
}

/// Leaves of the converter the passes that check the program and fill its
/// structure, so that a test runs the structure's builders itself.
inline void stopBeforeBuilding(P4V1::Converter &converter) {
    converter.removePasses({"Rewriter"_cs, "FixExtracts"_cs, "FixMultiEntryPoint"_cs,
                            "MoveIntrinsicMetadata"_cs, "P4::RemoveLengthAnnotations"_cs});
}

/// A P4_14 program parsed and run through the converter's passes that fill
/// its structure, in a compile context of its own.
struct ConvertedP4_14 {
    BaseCompileContext context;
    AutoCompileContext guard{&context};
    P4V1::Converter converter;
    unsigned errors() { return context.errorReporter().getErrorCount(); }
    unsigned warnings() { return context.errorReporter().getWarningCount(); }
    /// Whether the program parsed at all.
    bool parsed = false;

    explicit ConvertedP4_14(const std::string &source) {
        std::istringstream in(source);
        const auto *program = V1::V1ParserDriver::parse(in, "t.p4", 1);
        EXPECT_NE(program, nullptr);
        if (program == nullptr) return;
        parsed = true;
        stopBeforeBuilding(converter);
        program->apply(converter);
    }
};

}  // namespace P4::Test

#endif  // TEST_UNIT_FRONTEND_P4_14_CONVERTED_H_
