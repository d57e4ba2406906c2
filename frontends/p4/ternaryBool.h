#ifndef FRONTENDS_P4_TERNARYBOOL_H_
#define FRONTENDS_P4_TERNARYBOOL_H_

#include "lib/cstring.h"

namespace P4 {

/// A truth value that may be unknown.
enum class TernaryBool { Yes, No, Maybe };

/// "Yes", "No" or "Maybe"; empty for any other value.
cstring toString(const TernaryBool& value);

}  // namespace P4

#endif  // FRONTENDS_P4_TERNARYBOOL_H_
