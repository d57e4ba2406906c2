#include "frontends/common/parseInput.h"

#include <cstdio>

#include "frontends/common/parser_driver.h"
#include "frontends/common/qzm_context.h"
#include "frontends/parsers/p4-14/parserDriver.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4 {

const IR::P4Program *parseV1Program(FILE *in, std::string_view sourceFile, unsigned sourceLine) {
    // Hook: the converter (its debug hook and model) comes first once it exists.
    const IR::V1Program *v1Program = V1::V1ParserDriver::parse(in, sourceFile, sourceLine);
    if (errorCount() > 0 || v1Program == nullptr) return nullptr;
    // Hook: "Converting to P4-16" and the conversion. Until the converter
    // exists the P4_14 road ends after the parse.
    return nullptr;
}

namespace {

const IR::P4Program *parseStream(const ParserOptions &options, FILE *in) {
    if (options.isv1()) return parseV1Program(in, options.inputFile.string(), 1);
    return P4ParserDriver::parse(in, options.inputFile.string(), 1);
}

}  // namespace

const IR::P4Program *parseP4File(const ParserOptions &options) {
    if (&options != &QZMContext::get().options())
        INTERNAL_BUG("Parsing using options that don't match the current compiler context");

    const IR::P4Program *result = nullptr;
    if (options.skipPreprocessor) {
        FILE *in = options.inputFile == "-" ? stdin : std::fopen(options.inputFile.c_str(), "r");
        if (in == nullptr) {
            error(ErrorType::ERR_NOT_FOUND, "%1%: No such file or directory.", options.inputFile);
            return nullptr;
        }
        result = parseStream(options, in);
        if (in != stdin) std::fclose(in);
    } else {
        auto stream = options.preprocess();
        if (!stream) return nullptr;
        result = parseStream(options, stream->get());
        // Releasing the stream collects the preprocessor's status.
        stream->reset();
    }

    if (auto count = errorCount(); count > 0) {
        error(ErrorType::ERR_OVERLIMIT, "%1% errors encountered, aborting compilation", count);
        return nullptr;
    }
    // A P4_14 program parsed without errors has nowhere further to go yet.
    if (result == nullptr && options.isv1()) return nullptr;
    if (result == nullptr) INTERNAL_BUG("Parsing failed, but we didn't report an error");
    return result;
}

}  // namespace P4
