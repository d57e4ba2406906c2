/*
 * Keeps a set of legal table property names, four built in plus those given to the constructor,
 * and warns about each visited property outside it without changing the program.
 */
#include "midend/validateProperties.h"

#include "lib/error.h"

namespace P4 {

ValidateTableProperties::ValidateTableProperties(std::initializer_list<cstring> legal) {
    setName("ValidateTableProperties");
    for (const char* name : {"actions", "default_action", "key", "entries"})
        legalProperties.insert(cstring(name));
    for (cstring name : legal) legalProperties.insert(name);
}

void ValidateTableProperties::postorder(const IR::Property* property) {
    if (legalProperties.count(property->name.name) != 0) return;
    warn(ErrorType::WARN_IGNORE_PROPERTY, "Unknown table property: %1%", property);
}

}  // namespace P4
