#ifndef TEST_UNIT_FRONTEND_P4_14_CONVERSION_H_
#define TEST_UNIT_FRONTEND_P4_14_CONVERSION_H_

#include <string>

#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "frontends/p4/toP4/toP4.h"
#include "test/unit/frontend/p4_14_converted.h"

namespace P4::Test {

/// A converted P4_14 program whose types, structures, parser (when asked)
/// and deparser the structure has built; `text` is what it declared, printed
/// as P4_16.
struct ConvertedBlocks : ConvertedP4_14 {
    std::string text;

    explicit ConvertedBlocks(const std::string &source, bool withParser = true)
        : ConvertedP4_14(source) {
        if (!parsed || errors() != 0) return;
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

}  // namespace P4::Test

#endif  // TEST_UNIT_FRONTEND_P4_14_CONVERSION_H_
