#ifndef FRONTENDS_COMMON_PARSEINPUT_H_
#define FRONTENDS_COMMON_PARSEINPUT_H_

#include "frontends/common/parser_options.h"
#include "ir/ir.h"

namespace P4 {

/// Reads the options' input file (preprocessed unless "--nocpp"; standard
/// input, unpreprocessed, for "-") and parses it. Returns null after
/// reporting why; also null, without an error, for "-E" and "-M", which
/// only preprocess. `options` must be the current context's.
const IR::P4Program *parseP4File(const ParserOptions &options);

}  // namespace P4

#endif  // FRONTENDS_COMMON_PARSEINPUT_H_
