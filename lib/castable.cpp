#include "lib/castable.h"

#include <sstream>
#include <string>

#include "lib/dbprint.h"
#include "lib/exceptions.h"

namespace P4 {

void ICastable::castFailed(std::string_view target) const {
    // Objects that can describe themselves do so; others show their address.
    std::ostringstream object;
    if (const auto *printable = dynamic_cast<const IHasDbPrint *>(this))
        printable->dbprint(object);
    else
        object << static_cast<const void *>(this);
    INTERNAL_BUG("Cast failed: %1% is not a %2%", object.str(), std::string(target));
}

}  // namespace P4
