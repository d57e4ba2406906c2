#ifndef MIDEND_ELIMINATETUPLES_H_
#define MIDEND_ELIMINATETUPLES_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "lib/ordered_map.h"
#include "lib/ordered_set.h"

namespace P4 {

/// The structs that replace tuple types, and the structs rebuilt because a
/// field type was replaced.
class ReplacementMap {
    NameGenerator* nameGenerator;
    TypeMap* typeMap;
    ordered_map<const IR::Type*, const IR::Type_Struct*> replacements;
    ordered_set<const IR::Type_Struct*> inserted;

    void record(const IR::Type* type, const IR::Type_Struct* replacement) {
        if (replacements.count(type) == 0) replacements.emplace(type, replacement);
    }

   public:
    ReplacementMap(NameGenerator* nameGenerator, TypeMap* typeMap)
        : nameGenerator(nameGenerator), typeMap(typeMap) {}
    const IR::Type* convertType(const IR::Type* type);
    const IR::Type_Struct* getReplacement(const IR::Type_BaseList* tuple);
    /// The structs not handed out yet, in the order made; null when none.
    IR::IndexedVector<IR::Node>* getNewReplacements();
};

/// Replaces tuple types by generated structs and constant tuple indexes by
/// field accesses.
class DoReplaceTuples : public Transform {
    TypeMap* typeMap;
    MinimalNameGenerator nameGenerator;
    ReplacementMap repl;

   public:
    explicit DoReplaceTuples(TypeMap* typeMap);
    Visitor::profile_t init_apply(const IR::Node* root) override;
    const IR::Node* preorder(IR::P4ValueSet* set) override;
    const IR::Node* preorder(IR::P4ListExpression* expression) override;
    const IR::Node* preorder(IR::Type_P4List* list) override;
    const IR::Node* postorder(IR::Type_BaseList* type) override;
    const IR::Node* postorder(IR::ArrayIndex* expression) override;
    const IR::Node* preorder(IR::SelectExpression* expression) override;
    /// Walks the top-level declarations one by one: the structs made during
    /// the walk of one go before it, so each is declared before its first
    /// use. (A handler for every node would copy every node.)
    const IR::Node* preorder(IR::P4Program* program) override;
};

class EliminateTuples : public PassManager {
   public:
    explicit EliminateTuples(TypeMap* typeMap, TypeChecking* typeChecking = nullptr,
                             TypeInference* typeInference = nullptr);
};

}  // namespace P4

#endif  // MIDEND_ELIMINATETUPLES_H_
