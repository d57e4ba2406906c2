#ifndef BACKENDS_VESKA_COMMON_HELPERS_H_
#define BACKENDS_VESKA_COMMON_HELPERS_H_

#include "lib/cstring.h"

namespace P4::VESKA {

/// The next id of the named counter: 0 on the first call for a name, then
/// 1, 2, ... Counters live for the whole process and are never reset, so ids
/// stay unique per name across the document.
unsigned nextId(cstring name);

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_HELPERS_H_
