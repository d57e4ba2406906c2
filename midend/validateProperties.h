#ifndef MIDEND_VALIDATEPROPERTIES_H_
#define MIDEND_VALIDATEPROPERTIES_H_

#include <initializer_list>

#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/cstring.h"
#include "lib/ordered_set.h"

namespace P4 {

/// Warns about every table property the target does not know.
class ValidateTableProperties : public Inspector {
    ordered_set<cstring> legalProperties;

 public:
    explicit ValidateTableProperties(std::initializer_list<cstring> legal);
    // Properties in an instantiation's initializer are not table properties.
    bool preorder(const IR::Declaration_Instance*) override { return false; }
    void postorder(const IR::Property* property) override;
};

}  // namespace P4

#endif  // MIDEND_VALIDATEPROPERTIES_H_
