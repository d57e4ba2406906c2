#ifndef TEST_UNIT_FRONTEND_P4_14_CONVERSION_H_
#define TEST_UNIT_FRONTEND_P4_14_CONVERSION_H_

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4/toP4/toP4.h"
#include "frontends/parsers/p4-14/parserDriver.h"
#include "lib/compile_context.h"
#include "lib/error.h"

namespace P4::Test {

/// A P4_14 program run through the converter passes, then through the
/// structure's builders of types, structures (and, when asked, the parser)
/// and the deparser; `text` is what they declared, printed as P4_16.
struct Converted {
    BaseCompileContext context;
    AutoCompileContext guard{&context};
    P4V1::Converter converter;
    std::string text;
    unsigned errors() { return context.errorReporter().getErrorCount(); }
    unsigned warnings() { return context.errorReporter().getWarningCount(); }

    explicit Converted(const std::string &source, bool withParser = false) {
        std::istringstream in(source);
        const auto *program = V1::V1ParserDriver::parse(in, "t.p4", 1);
        EXPECT_NE(program, nullptr);
        if (program == nullptr) return;
        program->apply(converter);
        if (errors() != 0) return;
        // What loading the model records, without its declarations.
        auto *structure = converter.structure;
        for (auto *names : {&structure->metadataTypesExcluded, &structure->metadataTypesInHeaders,
                            &structure->headerTypesExcluded, &structure->headerTypesInHeaders,
                            &structure->parameterTypes})
            names->insert("standard_metadata_t"_cs);
        structure->createTypes();
        structure->createStructures();
        if (withParser) structure->createParser();
        structure->createDeparser();
        for (const auto *declaration : *structure->declarations)
            text += toP4(declaration->to<IR::INode>()) + "\n";
    }
};

/// `text` with every run of white space one blank, none at the ends.
inline std::string squeezed(std::string text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t') {
            space = true;
            continue;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

}  // namespace P4::Test

#endif  // TEST_UNIT_FRONTEND_P4_14_CONVERSION_H_
