#ifndef FRONTENDS_P4_DEFAULTVALUES_H_
#define FRONTENDS_P4_DEFAULTVALUES_H_

#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// Replaces the dots "..." of initializers by the default values of the
/// types they stand for.
class DoDefaultValues : public Transform {
    TypeMap* typeMap;

    const IR::Expression* defaultValue(const IR::Expression* expression, const IR::Type* type);

 public:
    explicit DoDefaultValues(TypeMap* typeMap) : typeMap(typeMap) {}
    const IR::Node* postorder(IR::Dots* dots) override;
    const IR::Node* postorder(IR::ListExpression* list) override;
    const IR::Node* postorder(IR::StructExpression* se) override;
    const IR::Node* postorder(IR::HeaderStackExpression* hse) override;
};

class DefaultValues : public PassManager {
 public:
    explicit DefaultValues(TypeMap* typeMap);
};

}  // namespace P4

#endif  // FRONTENDS_P4_DEFAULTVALUES_H_
