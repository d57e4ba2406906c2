#ifndef FRONTENDS_P4_DEPRECATED_H_
#define FRONTENDS_P4_DEPRECATED_H_

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Warns at every use of a declaration annotated "deprecated", with its text.
class Deprecated final : public Inspector, public ResolutionContext {
 public:
    Deprecated() { setName("Deprecated"); }
    void warnIfDeprecated(const IR::IAnnotated* declaration, const IR::Node* use);
    bool preorder(const IR::PathExpression* path) override;
    bool preorder(const IR::Type_Name* name) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_DEPRECATED_H_
