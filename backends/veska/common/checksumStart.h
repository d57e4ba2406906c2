#ifndef BACKENDS_VESKA_COMMON_CHECKSUMSTART_H_
#define BACKENDS_VESKA_COMMON_CHECKSUMSTART_H_

#include "backends/veska/common/helpers.h"
#include "ir/ir.h"
#include "lib/json.h"

namespace P4::VESKA {

// An InternetChecksum starts every packet as if cleared, but the target
// keeps an instance's sum from one packet to the next. A block that may use
// one of its own checksums before clearing it or setting its state gets a
// clear of it first; one that always starts with either is left as it is.
// A checksum declared at the top level is one object for the parser and the
// deparser: it is cleared as the packet starts, in the parser when the
// parser calls it, else in the deparser.

/// Puts a clear of each checksum that `control` declares, and of each one
/// declared at the top level that the main parser does not call, before its
/// first call in the deparser's `primitives`, unless that call clears it or
/// sets its state. The main parser is converted before.
void clearDeparserChecksums(ConversionContext *ctx, const IR::P4Control *control,
                            Util::JsonArray *primitives);

/// Puts a clear of each checksum that `parser` declares, which a path from
/// the parser's init state uses before clearing it or setting its state,
/// and of each one declared at the top level that the parser calls, which
/// either such a path or the first call of the main deparser uses so, in
/// front of the init state's operations; when a transition leads back to
/// the init state, into a new init state named `freshName` that leads there.
void clearParserChecksums(ConversionContext *ctx, const IR::P4Parser *parser,
                          Util::JsonObject *json, cstring freshName);

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_CHECKSUMSTART_H_
