#ifndef TEST_UNIT_PARSER_PARSE_HELPERS_H_
#define TEST_UNIT_PARSER_PARSE_HELPERS_H_

#include <sstream>
#include <string>

#include "frontends/parsers/parserDriver.h"
#include "ir/ir.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {

/// The program `text` parses to, or null.
inline const IR::P4Program *parseText(const std::string &text, const char *file = "t.p4") {
    std::istringstream in(text);
    return P4ParserDriver::parse(in, file);
}

/// The declaration named `name` at the top level of `program`.
template <typename T>
const T *topLevel(const IR::P4Program *program, const char *name) {
    for (const auto *node : program->objects) {
        const auto *decl = node->to<T>();
        if (decl != nullptr && decl->getName().name == name) return decl;
    }
    return nullptr;
}

/// The annotation body of the top-level constant `name`'s annotation.
inline const IR::Vector<IR::AnnotationToken> &bodyOf(const IR::P4Program *program,
                                                     const char *name) {
    const auto *decl = topLevel<IR::Declaration_Constant>(program, name);
    return decl->annotations.front()->getUnparsed();
}

}  // namespace P4::Test

#endif  // TEST_UNIT_PARSER_PARSE_HELPERS_H_
