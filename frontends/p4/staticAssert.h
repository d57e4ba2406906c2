#ifndef FRONTENDS_P4_STATICASSERT_H_
#define FRONTENDS_P4_STATICASSERT_H_

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"
#include "lib/ordered_map.h"

namespace P4 {

/// The name of the core library's compile-time assertion.
extern const cstring staticAssertMethodName;

/// Whether `node` holds a call of `static_assert`.
bool callsStaticAssert(const IR::Node* node);

/// Decides each `static_assert` call, whose condition the passes before
/// have folded: `true` goes away (as a statement) or becomes `true`,
/// `false` is an error with the program's message.
class DoStaticAssert final : public Transform, public ResolutionContext {
    TypeMap* typeMap;
    bool removePending = false;
    /// The initializers, with their assertions decided, of the constants
    /// met so far that are set by a `static_assert` call.
    ordered_map<const IR::Declaration_Constant*, const IR::Expression*> asserted;

 public:
    explicit DoStaticAssert(TypeMap* typeMap) : typeMap(typeMap) { setName("DoStaticAssert"); }
    profile_t init_apply(const IR::Node* root) override;
    const IR::Node* postorder(IR::MethodCallExpression* call) override;
    const IR::Node* postorder(IR::MethodCallStatement* statement) override;
    const IR::Node* postorder(IR::Declaration_Constant* constant) override;
};

/// The assertions of the typed program.
class StaticAssert : public PassManager {
 public:
    explicit StaticAssert(TypeMap* typeMap) {
        passes.push_back(new ReadOnlyTypeInference(typeMap, true, false));
        passes.push_back(new DoStaticAssert(typeMap));
        setName("StaticAssert");
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_STATICASSERT_H_
