#ifndef MIDEND_VALIDATEPROPERTIES_H_
#define MIDEND_VALIDATEPROPERTIES_H_

#include <initializer_list>

#include "ir/ir.h"
#include "ir/visitor.h"
#include "midend/codeInspector.h"
#include "lib/cstring.h"
#include "lib/ordered_set.h"

namespace P4 {

/// Warns about every table property the target does not know.
class ValidateTableProperties : public CodeInspector {
    ordered_set<cstring> legalProperties;

 public:
    using CodeInspector::preorder;
    explicit ValidateTableProperties(std::initializer_list<cstring> legal);
    // Properties in an instantiation's initializer are not table properties.
    bool preorder(const IR::Declaration_Instance*) override { return false; }
    // Only tables hold properties, and only controls hold tables.
    bool preorder(const IR::P4Parser*) override { return false; }
    bool preorder(const IR::P4Action*) override { return false; }
    bool preorder(const IR::Function*) override { return false; }
    bool preorder(const IR::Statement*) override { return false; }
    bool preorder(const IR::Expression*) override { return false; }
    void postorder(const IR::Property* property) override;
};

}  // namespace P4

#endif  // MIDEND_VALIDATEPROPERTIES_H_
