#ifndef MIDEND_ELIMINATENEWTYPE_H_
#define MIDEND_ELIMINATENEWTYPE_H_

#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Makes every newtype a typedef of its underlying type; casts to one go.
class DoReplaceNewtype : public Transform {
    const TypeMap *typeMap;

 public:
    explicit DoReplaceNewtype(const TypeMap *typeMap) : typeMap(typeMap) {
        setName("DoReplaceNewtype");
    }
    const IR::Node *postorder(IR::Cast *cast) override;
    const IR::Node *postorder(IR::Type_Newtype *type) override;
};

class EliminateNewtype : public PassManager {
 public:
    explicit EliminateNewtype(TypeMap *typeMap, TypeChecking *typeChecking = nullptr);
};

}  // namespace P4

#endif  // MIDEND_ELIMINATENEWTYPE_H_
