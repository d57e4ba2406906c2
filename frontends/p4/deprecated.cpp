#include "frontends/p4/deprecated.h"

#include <string>

#include "lib/error.h"

namespace P4 {

void Deprecated::warnIfDeprecated(const IR::IAnnotated* declaration, const IR::Node* use) {
    if (declaration == nullptr) return;
    for (const IR::Annotation* a : declaration->getAnnotations()) {
        if (a->name.name != IR::Annotation::deprecatedAnnotation) continue;
        // A body no parser gave structure to carries no text.
        const auto* exprs = std::get_if<IR::Vector<IR::Expression>>(&a->body);
        std::string message;
        if (exprs != nullptr)
        for (const IR::Expression* e : *exprs)
                if (const auto* text = e->to<IR::StringLiteral>())
                    message += text->value.string();
        warning(ErrorType::WARN_DEPRECATED, "%1%: Using deprecated feature %2%. %3%", use,
                declaration->getNode(), message);
        return;
    }
}

// A name that does not resolve is left to the checks that report it.
bool Deprecated::preorder(const IR::PathExpression* path) {
    const IR::IDeclaration* decl = getDeclaration(path->path);
    if (decl != nullptr) warnIfDeprecated(decl->to<IR::IAnnotated>(), path);
    return false;
}

bool Deprecated::preorder(const IR::Type_Name* name) {
    const IR::IDeclaration* decl = getDeclaration(name->path);
    if (decl != nullptr) warnIfDeprecated(decl->to<IR::IAnnotated>(), name);
    return false;
}

}  // namespace P4
