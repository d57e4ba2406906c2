#ifndef BACKENDS_VESKA_COMMON_NEVERVALIDHEADERS_H_
#define BACKENDS_VESKA_COMMON_NEVERVALIDHEADERS_H_

#include "JsonObjects.h"

namespace P4::VESKA {

/// A packet header that no parser extracts and nothing makes valid is read
/// by the target as 0 in table keys and left out of calculations, and it
/// refuses to load a program that reads one there. P4 leaves the fields of
/// an invalid header unspecified, so such an instance is written as
/// metadata instead: its validity tests are folded to false, its removals
/// and its place in the deparser dropped, so the packet still never holds
/// it. Instances of stacks and unions, and those copied into other headers
/// or matched on their validity, are left as they are.
void keepNeverValidHeadersAsMetadata(JsonObjects *json);

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_NEVERVALIDHEADERS_H_
