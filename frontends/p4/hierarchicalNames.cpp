/*
 * Rewrites relative name annotations into dotted paths in one walk. Top-level parsers and controls
 * are first counted by written name; entering one pushes a prefix chosen from those counts, and
 * leaving it pops the prefix. Annotations met in between are joined to the stack, outermost name
 * first.
 */
#include "frontends/p4/hierarchicalNames.h"

#include <string>

#include "lib/log.h"

namespace P4 {

Visitor::profile_t HierarchicalNames::init_apply(const IR::Node* root) {
    // Counts kept from an earlier run would turn a 1 into a 2, and a copy would lose its written
    // name.
    writtenNames.clear();
    if (const auto* program = root->to<IR::P4Program>()) {
        for (const auto* object : program->objects) {
            const IR::ID* id = nullptr;
            if (const auto* control = object->to<IR::P4Control>()) id = &control->name;
            if (const auto* parser = object->to<IR::P4Parser>()) id = &parser->name;
            if (id != nullptr) ++writtenNames[id->toString()];
        }
    }
    return Modifier::init_apply(root);
}

// A copy made for constructor arguments goes by the name the program wrote
// for the original, unless two blocks would share it: then the copies keep
// their own names so that theirs stay apart.
cstring HierarchicalNames::prefixFor(const IR::ID& id) const {
    cstring written = id.toString();
    if (written == id.name) return id.name;
    auto it = writtenNames.find(written);
    return it != writtenNames.end() && it->second == 1 ? written : id.name;
}

bool HierarchicalNames::preorder(IR::P4Control* control) {
    enclosingNames.push_back(prefixFor(control->name));
    // Returning false would also skip the postorder that pops this name.
    return true;
}

bool HierarchicalNames::preorder(IR::P4Parser* parser) {
    enclosingNames.push_back(prefixFor(parser->name));
    return true;
}

bool HierarchicalNames::preorder(IR::P4Table* table) {
    // The false below stops the descent, so the table's own annotations need this explicit visit.
    table->annotations.visit_children(*this, "annotations");
    return false;
}

// Under the prefix c, "t" becomes "c.t" while ".t" stays. A second run would give "c.c.t".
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
