#ifndef MIDEND_SIMPLIFYKEY_H_
#define MIDEND_SIMPLIFYKEY_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include <map>
#include <utility>
#include <vector>

#include "frontends/p4/cloner.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"

namespace P4 {

/// Decides whether a table key expression may stay as written.
class KeyIsSimple {
 public:
    virtual ~KeyIsSimple() = default;
    /// `ctxt` is the context of the key element's parent, for policies that
    /// resolve names.
    virtual bool isSimple(const IR::Expression* expression, const Visitor_Context* ctxt) = 0;
    /// Whether `element` may stay as written: by default, whether its
    /// expression may; a target can also weigh the match kind.
    virtual bool isSimpleElement(const IR::KeyElement* element, const Visitor_Context* ctxt) {
        return isSimple(element->expression, ctxt);
    }
};

/// A validity test of a header (not of a header union) is simple; a target
/// whose keys must name one header can refuse a stack element at a
/// variable index.
class IsValid : public KeyIsSimple, public Inspector, public ResolutionContext {
    TypeMap* typeMap;
    bool variableIndexes;

 public:
    explicit IsValid(TypeMap* typeMap, bool variableIndexes = true);
    bool isSimple(const IR::Expression* expression, const Visitor_Context* ctxt) override;
};

/// Names, field accesses and array indexes with variable indexes, nothing
/// else, are simple. A target whose keys must name one field each can
/// refuse the variable indexes too.
class IsLikeLeftValue : public KeyIsSimple, public Inspector {
 protected:
    bool simpleSoFar = true;
    bool variableIndexes;

 public:
    explicit IsLikeLeftValue(bool variableIndexes = true) : variableIndexes(variableIndexes) {
        setName("IsLikeLeftValue");
    }
    void postorder(const IR::Expression*) override { simpleSoFar = false; }
    void postorder(const IR::Member*) override {}
    void postorder(const IR::PathExpression*) override {}
    void postorder(const IR::ArrayIndex*) override {
        if (!variableIndexes) simpleSoFar = false;
    }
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
    explicit IsMask(bool variableIndexes = true) : IsLikeLeftValue(variableIndexes) {}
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

/// What one table needs inserted: a temporary and its assignment per
/// replaced key element.
struct TableInsertions {
    std::vector<const IR::Declaration_Variable*> temporaryDeclarations;
    std::vector<const IR::BaseAssignmentStatement*> keyAssignments;
};

/// Replaces the key elements the policy does not accept by temporaries,
/// declared before their table and assigned before each statement that
/// applies it.
class DoSimplifyKey : public CodeTransform {
    MinimalNameGenerator nameGen;
    TypeMap* typeMap;
    KeyIsSimple* key_policy;
    /// By the table as the walk first reached it; never iterated.
    std::map<const IR::P4Table*, TableInsertions*> insertionsByTable;
    /// A temporary made for a selector key, with the key it holds.
    struct SelectorTemporary {
        const IR::Expression* expression;
        cstring name;
    };
    /// By the control and the selector instance its tables name as their
    /// implementation, the temporaries of the first table that made one at
    /// each selector key position; never iterated.
    std::map<std::pair<const IR::P4Control*, cstring>, std::map<size_t, SelectorTemporary>>
        selectorTemporaries;

    /// The temporary of another table's selector key `element` (at the same
    /// selector position, written alike, of a table of the same selector) that
    /// `element` may read too; made when none exists. Null for any other key.
    SelectorTemporary* sharedSelectorTemporary(const IR::KeyElement* element,
                                               const IR::P4Table* table, bool& made);

    /// The assignments to put before `statement`, or null.
    const TableInsertions* insertionsFor(const IR::Expression* expression);

 public:
    using CodeTransform::preorder;
    DoSimplifyKey(TypeMap* typeMap, KeyIsSimple* key_policy);
    profile_t init_apply(const IR::Node* root) override;
    const IR::Node* doStatement(const IR::Statement* statement, const IR::Expression* expression);

    // Keys and the statements that apply their tables are all it changes:
    // no expression holds one, and parsers apply no table.
    const IR::Node* preorder(IR::Expression* expression) override {
        prune();
        return expression;
    }
    const IR::Node* preorder(IR::P4Parser* parser) override {
        prune();
        return parser;
    }
    const IR::Node* postorder(IR::KeyElement* element) override;
    const IR::Node* postorder(IR::P4Table* table) override;
    const IR::Node* postorder(IR::MethodCallStatement* statement) override {
        return doStatement(statement, statement->methodCall);
    }
    const IR::Node* postorder(IR::IfStatement* statement) override {
        return doStatement(statement, statement->condition);
    }
    const IR::Node* postorder(IR::SwitchStatement* statement) override {
        return doStatement(statement, statement->expression);
    }
    const IR::Node* postorder(IR::BaseAssignmentStatement* statement) override {
        return doStatement(statement, statement->right);
    }
    // A variable initialized by applying the table needs the key assigned
    // first, like any other statement that applies it.
    const IR::Node* postorder(IR::Declaration_Variable* declaration) override;
};

class SimplifyKey : public PassManager {
 public:
    SimplifyKey(TypeMap* typeMap, KeyIsSimple* key_policy, TypeChecking* typeChecking = nullptr) {
        if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap, false);
        addPasses({typeChecking, new DoSimplifyKey(typeMap, key_policy)});
        setName("SimplifyKey");
    }
};

}  // namespace P4

#endif  // MIDEND_SIMPLIFYKEY_H_
