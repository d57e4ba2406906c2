#ifndef FRONTENDS_COMMON_REQUIREDPASSES_H_
#define FRONTENDS_COMMON_REQUIREDPASSES_H_

#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "lib/cstring.h"

namespace P4 {

/// Refuses to exclude any of the `required` passes of a compilation's list,
/// whose work the passes after them rely on; thrown, and reported, like an
/// unknown pass name.
inline void checkExcludable(const std::vector<cstring> &names,
                            std::initializer_list<const char *> required) {
    for (cstring wanted : names)
        for (const char *name : required)
            if (wanted == name)
                throw std::runtime_error("Pass '" + wanted.string() +
                                         "' cannot be excluded: the passes after it need it");
}

}  // namespace P4

#endif  // FRONTENDS_COMMON_REQUIREDPASSES_H_
