#ifndef MIDEND_SIMPLIFYKEY_H_
#define MIDEND_SIMPLIFYKEY_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Decides whether a table key expression may stay as written.
class KeyIsSimple {
 public:
    virtual ~KeyIsSimple() = default;
    /// `ctxt` is the context of the key element's parent, for policies that
    /// resolve names.
    virtual bool isSimple(const IR::Expression* expression, const Visitor_Context* ctxt) = 0;
};

/// A validity test of a header (not of a header union) is simple.
class IsValid : public KeyIsSimple, public Inspector, public ResolutionContext {
    TypeMap* typeMap;

 public:
    explicit IsValid(TypeMap* typeMap);
    bool isSimple(const IR::Expression* expression, const Visitor_Context* ctxt) override;
};

/// Names, field accesses and array indexes with variable indexes, nothing
/// else, are simple.
class IsLikeLeftValue : public KeyIsSimple, public Inspector {
 protected:
    bool simpleSoFar = true;

 public:
    IsLikeLeftValue() { setName("IsLikeLeftValue"); }
    void postorder(const IR::Expression*) override { simpleSoFar = false; }
    void postorder(const IR::Member*) override {}
    void postorder(const IR::PathExpression*) override {}
    void postorder(const IR::ArrayIndex*) override {}
    profile_t init_apply(const IR::Node* root) override {
        simpleSoFar = true;
        return Inspector::init_apply(root);
    }
    bool isSimple(const IR::Expression* expression, const Visitor_Context* ctxt) override;
};

/// Like `IsLikeLeftValue`, also accepting such an expression masked with an
/// integer constant by `&` on either side.
class IsMask : public IsLikeLeftValue {
 public:
    bool isSimple(const IR::Expression* expression, const Visitor_Context* ctxt) override;
};

/// Simple when either policy says so; `left` is asked first.
class OrPolicy : public KeyIsSimple {
    KeyIsSimple* left;
    KeyIsSimple* right;

 public:
    OrPolicy(KeyIsSimple* left, KeyIsSimple* right);
    bool isSimple(const IR::Expression* expression, const Visitor_Context* ctxt) override;
};

}  // namespace P4

#endif  // MIDEND_SIMPLIFYKEY_H_
