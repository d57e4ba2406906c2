#ifndef FRONTENDS_P4_TABLEKEYNAMES_H_
#define FRONTENDS_P4_TABLEKEYNAMES_H_

#include <map>

#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// Spells one key expression as its control-plane name, bottom-up; an
/// expression that cannot be spelled is reported and gets no name.
class KeyNameGenerator : public Inspector {
    // Keyed by node identity, read only through `getName`.
    std::map<const IR::Expression*, cstring> name;
    const TypeMap* typeMap;

    void setName(const IR::Expression* e, cstring n) { name.emplace(e, n); }
    /// The outermost expression that cannot be spelled, reported by
    /// `report`: the walk meets it last. An inner one (a cast the type
    /// check put around a literal) is no second error.
    const IR::Expression* unspelled = nullptr;
    void cannotSpell(const IR::Expression* expression) { unspelled = expression; }

 public:
    /// `typeMap` may be null: then no member is a validity test and struct
    /// fields keep their written names.
    explicit KeyNameGenerator(const TypeMap* typeMap) : typeMap(typeMap) {
        Visitor::setName("KeyNameGenerator");
    }
    /// The name of `e`, or null when it has none.
    cstring getName(const IR::Expression* e) const;
    /// Reports the expression that cannot be spelled, if any.
    void report() const;

    void postorder(const IR::Expression* expression) override { cannotSpell(expression); }
    void postorder(const IR::Constant* constant) override;
    void postorder(const IR::PathExpression* path) override;
    void postorder(const IR::Member* member) override;
    void postorder(const IR::ArrayIndex* index) override;
    void postorder(const IR::Slice* slice) override;
    void postorder(const IR::BAnd* mask) override;
    void postorder(const IR::MethodCallExpression* call) override;
};

/// Gives every key element without a "name" annotation one that spells its
/// expression.
class DoTableKeyNames final : public Transform {
    const TypeMap* typeMap;

 public:
    explicit DoTableKeyNames(const TypeMap* typeMap) : typeMap(typeMap) {
        setName("DoTableKeyNames");
    }
    const IR::Node* postorder(IR::KeyElement* element) override;
};

/// Key names after the program is typed.
class TableKeyNames : public PassManager {
 public:
    explicit TableKeyNames(TypeMap* typeMap) {
        passes.push_back(new TypeChecking(nullptr, typeMap, false));
        passes.push_back(new DoTableKeyNames(typeMap));
        setName("TableKeyNames");
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_TABLEKEYNAMES_H_
