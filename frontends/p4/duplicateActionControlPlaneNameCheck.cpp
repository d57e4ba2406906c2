#include "frontends/p4/duplicateActionControlPlaneNameCheck.h"

#include <string>

#include "frontends/p4/sharedInstanceNames.h"
#include "lib/error.h"

namespace P4 {

void DuplicateActionControlPlaneNameCheck::checkForDuplicateName(cstring name,
                                                                 const IR::Node* node) {
    auto [it, inserted] = firstActionByName.emplace(name, node);
    if (inserted) return;
    cstring shown = name.startsWith(".") ? cstring(name.string_view().substr(1)) : name;
    if (SharedInstanceNames::report(node->srcInfo, "action", shown)) return;
    error(ErrorType::ERR_DUPLICATE, "%1%: conflicting control plane name: %2%", node,
          it->second);
}

const IR::Node* DuplicateActionControlPlaneNameCheck::postorder(IR::P4Action* action) {
    cstring local = getName(action);
    for (const IR::Annotation* a : action->annotations)
        if (a->name.name == IR::Annotation::nameAnnotation) {
            local = a->getExpr(0)->checkedTo<IR::StringLiteral>()->value;
            break;
        }
    // An action inside a control without a name annotation is known by its
    // declared name, relative to the controls around it.
    std::string name;
    if (!local.startsWith(".")) {
        name = ".";
        for (cstring enclosing : enclosingNames) name += enclosing.string() + ".";
    }
    name += local.string();
    checkForDuplicateName(cstring(name), action);
    return action;
}

}  // namespace P4
