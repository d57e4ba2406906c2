#ifndef FRONTENDS_P4_RESERVEDWORDS_H_
#define FRONTENDS_P4_RESERVEDWORDS_H_

#include "lib/cstring.h"
#include "lib/ordered_set.h"

namespace P4 {

/// The words a generated name must never be: the keywords of P4_16, the
/// don't-care `_` and the built-in `NoAction`.
extern const ordered_set<cstring> reservedWords;

}  // namespace P4

#endif  // FRONTENDS_P4_RESERVEDWORDS_H_
