/*
 * Two passes share one table, FunctionSpecializationMap, which SpecializeGenericFunctions holds by
 * value: FindFunctionSpecializations, an inspector, takes a pointer to it, and so does
 * SpecializeFunctions, a transform. The finder has to run first, as the transform relies on the
 * nodes it saw. Entries are keyed by the address of the call node, so a lookup needs the very node
 * the finder met and not a clone of it. TypeSubstitutionVisitor is a separate helper, which the
 * specialization of generic types uses as well.
 */
#ifndef FRONTENDS_P4_SPECIALIZEGENERICFUNCTIONS_H_
#define FRONTENDS_P4_SPECIALIZEGENERICFUNCTIONS_H_

#include <map>
#include <set>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "frontends/p4/typeChecking/typeSubstitutionVisitor.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"
#include "lib/ordered_map.h"

namespace P4 {

/// Replaces bound type variables, gives every name use a path expression of
/// its own, and drops the bound type parameters.
class TypeSubstitutionVisitor : public TypeVariableSubstitutionVisitor {
    const TypeMap* typeMap;

 public:
    // The bindings have to be filled before the visitor is applied, as CreateSpecializedTypes
    // does.
    TypeSubstitutionVisitor(const TypeMap* typeMap, TypeVariableSubstitution* bindings);
    const IR::Node* postorder(IR::PathExpression* path) override;
    const IR::Node* postorder(IR::Type_Name* type) override;
};

struct FunctionSpecialization {
    cstring name;
    const IR::Function* function;
    // Null until the copy has been made; the constructor does not take it.
    const IR::Function* specialized = nullptr;
    const IR::MethodCallExpression* invocation;
    const IR::Node* insertBefore;
    FunctionSpecialization(cstring name, const IR::Function* function,
                           const IR::MethodCallExpression* invocation,
                           const IR::Node* insertBefore)
        : name(name), function(function), invocation(invocation), insertBefore(insertBefore) {}
};

struct FunctionSpecializationMap {
    TypeMap* typeMap = nullptr;
    // The key is a pointer, so two calls of one function with equal type arguments are still two
    // keys. Iteration follows the order of insertion and does not depend on addresses.
    ordered_map<const IR::MethodCallExpression*, FunctionSpecialization*> map;
    // Compares pointers, so entries are told apart by identity even when their name and function
    // agree.
    std::set<const FunctionSpecialization*> inserted;
    IR::Vector<IR::Node>* getInsertions(const IR::Node* node);
};

class FindFunctionSpecializations : public Inspector, public ResolutionContext {
    FunctionSpecializationMap* specMap;
    MinimalNameGenerator nameGen;

 public:
    explicit FindFunctionSpecializations(FunctionSpecializationMap* specMap) : specMap(specMap) {
        setName("FindFunctionSpecializations");
    }
    profile_t init_apply(const IR::Node* root) override;
    bool preorder(const IR::MethodCallExpression* call) override;
};

class SpecializeFunctions : public Transform {
    FunctionSpecializationMap* specMap;
    /// A declaration that was put into a vector of copies, to the node the
    /// finder saw: the walk meets it afresh.
    std::map<const IR::Node*, const IR::Node*> wrapped;

    const IR::Node* insert(const IR::Node* node);
    bool atTopLevel() const;

 public:
    explicit SpecializeFunctions(FunctionSpecializationMap* specMap) : specMap(specMap) {
        setName("SpecializeFunctions");
    }
    const IR::Node* preorder(IR::Function* function) override;
    // Controls and parsers are handled alike: whatever insert returns takes the place of the
    // declaration.
    const IR::Node* preorder(IR::P4Control* control) override { return insert(control); }
    const IR::Node* preorder(IR::P4Parser* parser) override { return insert(parser); }
    const IR::Node* preorder(IR::P4Action* action) override;
    const IR::Node* preorder(IR::Declaration_Constant* constant) override;
    const IR::Node* preorder(IR::Declaration_Instance* instance) override;
    const IR::Node* postorder(IR::Function* function) override;
    const IR::Node* postorder(IR::MethodCallExpression* call) override;
};

/// Copies generic functions called with concrete type arguments, and calls
/// the copies instead.
class SpecializeGenericFunctions : public PassManager {
    // Passes that hold a pointer to this map run after the constructor has returned, so it has to
    // be a member.
    FunctionSpecializationMap specMap;

 public:
    explicit SpecializeGenericFunctions(TypeMap* typeMap);
};

}  // namespace P4

#endif  // FRONTENDS_P4_SPECIALIZEGENERICFUNCTIONS_H_
