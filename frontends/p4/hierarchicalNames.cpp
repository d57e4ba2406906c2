#include "frontends/p4/hierarchicalNames.h"

#include <string>

#include "lib/log.h"

namespace P4 {

bool HierarchicalNames::preorder(IR::P4Control* control) {
    enclosingNames.push_back(control->getName().name);
    return true;
}

bool HierarchicalNames::preorder(IR::P4Parser* parser) {
    enclosingNames.push_back(parser->getName().name);
    return true;
}

bool HierarchicalNames::preorder(IR::P4Table* table) {
    table->annotations.visit_children(*this, "annotations");
    return false;
}

void HierarchicalNames::postorder(IR::Annotation* annotation) {
    if (annotation->name.name != IR::Annotation::nameAnnotation) return;
    cstring name = annotation->getName();
    if (name.startsWith(".") || enclosingNames.empty()) return;
    std::string result;
    for (cstring enclosing : enclosingNames) result += enclosing.string() + ".";
    result += name.string();
    LOG2("Changing " << name << " to " << result);
    annotation->body.emplace<IR::Vector<IR::Expression>>(
        new IR::StringLiteral(Util::SourceInfo(), IR::Type_Unknown::get(), cstring(result)));
}

}  // namespace P4
