#ifndef TEST_UNIT_FRONTEND_P4_14_PARSED_H_
#define TEST_UNIT_FRONTEND_P4_14_PARSED_H_

// A P4_14 program parsed from text and run through the passes that fill a
// program structure, for tests of what the structure builds from it.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4-14/typecheck.h"
#include "frontends/p4/toP4/toP4.h"
#include "frontends/parsers/p4-14/parserDriver.h"
#include "test/unit/frontend/p4_14_converted.h"
#include "ir/pass_manager.h"
#include "lib/compile_context.h"
#include "lib/error.h"

namespace P4::Test {

class ParsedP4_14 {
    BaseCompileContext context;
    AutoCompileContext guard{&context};

 public:
    P4V1::ProgramStructure structure;

    explicit ParsedP4_14(const char *source) {
        structure.conversionContext = new P4V1::ConversionContext();
        structure.populateOutputNames();
        std::istringstream in(source);
        const auto *program = V1::V1ParserDriver::parse(in, "test.p4", 1);
        EXPECT_NE(program, nullptr);
        if (program == nullptr) return;
        program->apply(*structureFillingPasses(&structure));
        EXPECT_EQ(errors(), 0u);
    }
    unsigned errors() { return context.errorReporter().getErrorCount(); }
    unsigned warnings() { return context.errorReporter().getWarningCount(); }
    /// The P4_16 text of a node, as the printer writes it.
    static std::string print(const IR::Node *node) {
        std::ostringstream out;
        ToP4 top4(&out, false);
        node->apply(top4);
        return out.str();
    }
};

}  // namespace P4::Test

#endif  // TEST_UNIT_FRONTEND_P4_14_PARSED_H_
