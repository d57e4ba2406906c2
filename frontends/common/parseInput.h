#ifndef FRONTENDS_COMMON_PARSEINPUT_H_
#define FRONTENDS_COMMON_PARSEINPUT_H_

#include <cstdio>
#include <optional>
#include <string_view>

#include "frontends/common/parser_options.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Reads the options' input file (preprocessed unless "--nocpp"; standard
/// input, unpreprocessed, for "-") and parses it. Returns null after
/// reporting why; also null, without an error, for "-E" and "-M", which
/// only preprocess. `options` must be the current context's.
const IR::P4Program *parseP4File(const ParserOptions &options);

/// Parses a P4_14 program from `in`, whose first line is `sourceLine` of
/// `sourceFile`, and converts it to P4_16, running `debugHook` after each
/// conversion pass. Null after errors.
const IR::P4Program *parseV1Program(FILE *in, std::string_view sourceFile, unsigned sourceLine,
                                    std::optional<DebugHook> debugHook);

}  // namespace P4

#endif  // FRONTENDS_COMMON_PARSEINPUT_H_
