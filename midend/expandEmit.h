#ifndef MIDEND_EXPANDEMIT_H_
#define MIDEND_EXPANDEMIT_H_

#include <vector>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/cloner.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Replaces each emit of an aggregate of headers by one emit per header, in
/// the order the headers lie in the aggregate.
class DoExpandEmit : public StatementTransform, public ResolutionContext {
    TypeMap* typeMap;

   public:
    explicit DoExpandEmit(TypeMap* typeMap);
    /// Appends the headers that `argument` of `type` consists of; false
    /// when it is a single header.
    bool expandArg(const IR::Type* type, const IR::Argument* argument,
                   std::vector<const IR::Argument*>* headerArguments,
                   std::vector<const IR::Type*>* headerTypes);
    const IR::Node* postorder(IR::MethodCallStatement* statement) override;
};

class ExpandEmit : public PassManager {
   public:
    explicit ExpandEmit(TypeMap* typeMap, TypeChecking* typeChecking = nullptr);
};

}  // namespace P4

#endif  // MIDEND_EXPANDEMIT_H_
