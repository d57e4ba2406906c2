// TEMPORARY: see parser_driver_stub.h.
#include "frontends/common/parser_driver_stub.h"

#include "lib/error.h"

namespace P4 {

const IR::P4Program *P4ParserDriver::parse(FILE *in, std::string_view, unsigned) {
    // Drain the input so that a preprocessor writing into it ends normally
    // and its exit status is still checked.
    char buffer[4096];
    while (std::fread(buffer, 1, sizeof(buffer), in) > 0) {
    }
    error(ErrorType::ERR_UNSUPPORTED, "The P4_16 parser is not part of this build yet");
    return nullptr;
}

const IR::Vector<IR::Expression> *P4ParserDriver::parseExpressionList(
    const Util::SourceInfo &, const IR::Vector<IR::AnnotationToken> &) {
    error(ErrorType::ERR_UNSUPPORTED, "The P4_16 parser is not part of this build yet");
    return nullptr;
}

}  // namespace P4
