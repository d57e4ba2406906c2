#ifndef FRONTENDS_P4_CHECKCOREMETHODS_H_
#define FRONTENDS_P4_CHECKCOREMETHODS_H_

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// What is wrong with extracting a header of `type` with `count` arguments,
/// one or two: a varbit field comes with the length argument, and only
/// with it. Null when nothing is.
const char* extractArgumentFault(const TypeMap* typeMap, const IR::Type* type, size_t count);

/// The calls of the core library's packet methods and of `verify`, beyond
/// what type inference checks.
class DoCheckCoreMethods final : public Inspector, public ResolutionContext {
    TypeMap* typeMap;

 public:
    explicit DoCheckCoreMethods(TypeMap* typeMap) : typeMap(typeMap) {
        setName("DoCheckCoreMethods");
    }
    void checkCorelibMethods(const ExternMethod* em) const;
    void checkEmitType(const IR::Expression* call, const IR::Type* type) const;
    void postorder(const IR::MethodCallExpression* call) override;
};

/// The core-method checks over the typed program.
class CheckCoreMethods : public PassManager {
 public:
    explicit CheckCoreMethods(TypeMap* typeMap) {
        passes.push_back(new TypeChecking(nullptr, typeMap, false));
        passes.push_back(new DoCheckCoreMethods(typeMap));
        setName("CheckCoreMethods");
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_CHECKCOREMETHODS_H_
