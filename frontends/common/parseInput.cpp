#include "frontends/common/parseInput.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <system_error>

#include "frontends/common/parser_driver.h"
#include "frontends/common/qzm_context.h"
#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/parsers/p4-14/parserDriver.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

namespace {

/// `parseV1Program`, with `parsed` run between the parse and the
/// conversion: the preprocessor's failure is known once its output is read,
/// and converting what it cut short would only add errors.
const IR::P4Program *parseAndConvertV1(FILE *in, std::string_view sourceFile,
                                       unsigned sourceLine, std::optional<DebugHook> debugHook,
                                       const std::function<void()> &parsed) {
    P4V1::Converter converter;
    if (debugHook) converter.addDebugHook(*debugHook, true);
    converter.structure->loadModel();
    const IR::V1Program *v1Program = V1::V1ParserDriver::parse(in, sourceFile, sourceLine);
    if (parsed) parsed();
    if (errorCount() > 0 || v1Program == nullptr) return nullptr;
    if (Log::Detail::verbosity > 0) std::cerr << "Converting to P4-16" << std::endl;
    // Applied as a node: the result is a P4_16 program, no V1Program.
    const IR::Node *result = static_cast<const IR::Node *>(v1Program)->apply(converter);
    if (errorCount() > 0 || result == nullptr) return nullptr;
    if (!result->is<IR::P4Program>()) INTERNAL_BUG("Conversion returned %1%", result);
    return result->to<IR::P4Program>();
}

}  // namespace

const IR::P4Program *parseV1Program(FILE *in, std::string_view sourceFile, unsigned sourceLine,
                                    std::optional<DebugHook> debugHook) {
    return parseAndConvertV1(in, sourceFile, sourceLine, std::move(debugHook), {});
}

namespace {

/// Whether standard input is something to read a program from; the scanner
/// would stop the compiler on a directory or a closed descriptor. A named
/// input is checked before it is opened.
bool readableStdin(const ParserOptions &options) {
    struct stat status;
    if (fstat(fileno(stdin), &status) != 0) {
        error(ErrorType::ERR_IO, "%1%: %2%", options.inputFile, std::strerror(errno));
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        error(ErrorType::ERR_IO, "%1%: Is a directory, not a P4 program.", options.inputFile);
        return false;
    }
    return true;
}

const IR::P4Program *parseStream(const ParserOptions &options, FILE *in) {
    if (in == stdin && !readableStdin(options)) return nullptr;
    if (options.isv1())
        return parseV1Program(in, options.inputFile.string(), 1, options.getDebugHook());
    return P4ParserDriver::parse(in, options.inputFile.string(), 1);
}

}  // namespace

const IR::P4Program *parseP4File(const ParserOptions &options) {
    if (&options != &QZMContext::get().options())
        INTERNAL_BUG("Parsing using options that don't match the current compiler context");

    const IR::P4Program *result = nullptr;
    // An empty name (an unset variable in a build script, say) names no
    // file; the preprocessor would read nothing and the program be empty.
    if (options.inputFile.empty()) {
        error(ErrorType::ERR_NOT_FOUND, "%1%: No such file or directory.", options.inputFile);
        return nullptr;
    }
    // The preprocessor calls a directory a missing file: it is refused here
    // by name.
    std::error_code ignored;
    if (options.inputFile != "-" &&
        std::filesystem::is_directory(options.inputFile.string(), ignored)) {
        error(ErrorType::ERR_IO, "%1%: Is a directory, not a P4 program.", options.inputFile);
        return nullptr;
    }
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
        // Closing the stream collects the preprocessor's status, whose error
        // may be the one past the limit.
        auto close = [&stream] { ParserOptions::closeFile(stream->release()); };
        if (options.isv1())
            result = parseAndConvertV1(stream->get(), options.inputFile.string(), 1,
                                       options.getDebugHook(), close);
        else
            result = parseStream(options, stream->get());
        close();
    }

    if (auto count = errorCount(); count > 0) {
        error(ErrorType::ERR_OVERLIMIT, "%1% errors encountered, aborting compilation", count);
        return nullptr;
    }
    if (result == nullptr) INTERNAL_BUG("Parsing failed, but we didn't report an error");
    return result;
}

}  // namespace P4
