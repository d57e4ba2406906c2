#ifndef FRONTENDS_P4_CHECKCONSTANTS_H_
#define FRONTENDS_P4_CHECKCONSTANTS_H_

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// The values that must be known at compile time are integer literals: the
/// count of `push_front` and `pop_front`, and a table's size. Literal key
/// fields draw a warning.
class DoCheckConstants final : public Inspector, public ResolutionContext {
    TypeMap* typeMap;

 public:
    explicit DoCheckConstants(TypeMap* typeMap);
    void postorder(const IR::MethodCallExpression* call) override;
    void postorder(const IR::KeyElement* element) override;
    void postorder(const IR::P4Table* table) override;
};

/// The constant checks over the typed program.
class CheckConstants : public PassManager {
 public:
    explicit CheckConstants(TypeMap* typeMap) {
        passes.push_back(new TypeChecking(nullptr, typeMap, false));
        passes.push_back(new DoCheckConstants(typeMap));
        setName("CheckConstants");
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_CHECKCONSTANTS_H_
