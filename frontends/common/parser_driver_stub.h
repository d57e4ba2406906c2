#ifndef FRONTENDS_COMMON_PARSER_DRIVER_STUB_H_
#define FRONTENDS_COMMON_PARSER_DRIVER_STUB_H_

// TEMPORARY: stands in for frontends/parsers/parserDriver.h until the P4_16
// parser is part of the tree; remove this file and its .cpp then. It parses
// nothing: it reports that the parser is missing.

#include <cstdio>
#include <string_view>

#include "ir/ir.h"

namespace P4 {

class P4ParserDriver {
 public:
    static const IR::P4Program *parse(FILE *in, std::string_view sourceFile,
                                      unsigned sourceLine = 1);
    static const IR::Vector<IR::Expression> *parseExpressionList(
        const Util::SourceInfo &srcInfo, const IR::Vector<IR::AnnotationToken> &body);
};

}  // namespace P4

#endif  // FRONTENDS_COMMON_PARSER_DRIVER_STUB_H_
