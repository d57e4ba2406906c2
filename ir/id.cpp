/*
 * Builds identifiers and renders them for messages and debug output. Constructors given a name run
 * checkName, directly or by delegation, so a null or empty one fails at creation.
 */
#include "ir/id.h"

#include "ir/dbprint.h"
#include "lib/exceptions.h"

namespace P4::IR {

namespace {
void checkName(cstring name) {
    INTERNAL_CHECK(name && !name.string_view().empty(), "Identifier with no name");
}
}  // namespace

ID::ID(const char* name) : ID(cstring(name)) {}

ID::ID(cstring name) : name(name), originalName(name) { checkName(name); }

ID::ID(Util::SourceInfo srcInfo, cstring name)
    : srcInfo(srcInfo), name(name), originalName(name) {
    checkName(name);
}

ID::ID(cstring name, cstring originalName) : name(name), originalName(originalName) {
    checkName(name);
}

ID::ID(Util::SourceInfo srcInfo, cstring name, cstring originalName)
    : srcInfo(srcInfo), name(name), originalName(originalName) {
    checkName(name);
}

cstring ID::toString() const {
    // An empty original name counts as unknown.
    if (originalName && !originalName.string_view().empty()) return originalName;
    return name;
}

void ID::dbprint(std::ostream& out) const {
    if ((DBPrint::dbgetflags(out) & 0x40) != 0 && originalName) {
        out << originalName;
        return;
    }
    // The name is null only in a default-made ID. A variable x renamed to x_0 prints as "x_0/x".
    out << (name ? name : cstring("<null>"));
    if (originalName && originalName != name) out << "/" << originalName;
}

}  // namespace P4::IR
