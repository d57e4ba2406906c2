#include "frontends/common/parseInput.h"

#include <cstdio>

#include "frontends/common/parser_driver.h"
#include "frontends/common/qzm_context.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4 {

namespace {

const IR::P4Program *parseStream(const ParserOptions &options, FILE *in) {
    if (options.isv1()) {
        // Hook: parseV1Program(in, inputFile, 1, options.getDebugHook()) once
        // the P4_14 parser and converter exist.
        error(ErrorType::ERR_UNSUPPORTED, "P4_14 input is not supported yet");
        return nullptr;
    }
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
    if (result == nullptr) INTERNAL_BUG("Parsing failed, but we didn't report an error");
    return result;
}

}  // namespace P4
