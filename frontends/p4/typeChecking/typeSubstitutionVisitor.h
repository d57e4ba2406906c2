#ifndef FRONTENDS_P4_TYPECHECKING_TYPESUBSTITUTIONVISITOR_H_
#define FRONTENDS_P4_TYPECHECKING_TYPESUBSTITUTIONVISITOR_H_

#include <vector>

#include "frontends/p4/typeChecking/typeSubstitution.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Whether a type variable (a `Type_Var`, the type of an integer literal, or
/// `Type_Any`) occurs in the tree of `node`. Known per node, since nodes
/// never change once built: the big struct types of a program are asked
/// about at every unification that mentions them, and a tree without
/// variables is one that substitution and the occurs check can skip.
bool containsTypeVariables(const IR::Node* node);

/// Tells whether a type variable occurs in the walked tree.
class TypeOccursVisitor : public Inspector {
 public:
    const IR::ITypeVar* variable;
    bool occurs = false;

    explicit TypeOccursVisitor(const IR::ITypeVar* variable) : variable(variable) {
        setName("TypeOccurs");
    }
    /// A subtree without variables cannot hold this one.
    bool preorder(const IR::Node* node) override { return containsTypeVariables(node); }
    bool preorder(const IR::Type_Var* typeVariable) override;
    bool preorder(const IR::Type_InfInt* typeVariable) override;
};

/// Replaces every bound type variable of the walked tree by its binding.
class TypeVariableSubstitutionVisitor : public Transform {
 protected:
    const TypeVariableSubstitution* bindings;
    /// A bound type parameter stays in its list, replaced by the variable it
    /// is bound to, instead of being removed.
    bool renameTypeParameters;
    /// Every unbound `int` variable met becomes a new one.
    bool freshInfIntTypes;

 public:
    explicit TypeVariableSubstitutionVisitor(const TypeVariableSubstitution* bindings,
                                             bool renameTypeParameters = false,
                                             bool freshInfIntTypes = false)
        : bindings(bindings),
          renameTypeParameters(renameTypeParameters),
          freshInfIntTypes(freshInfIntTypes) {
        setName("TypeVariableSubstitution");
    }

    /// `node` after this walk. A tree without type variables is what the
    /// walk would give back, so it is returned unwalked, unless a subclass
    /// replaces more than type variables.
    const IR::Node* substitute(const IR::Node* node, const Visitor_Context* context = nullptr);

    /// What the visited occurrence `node` of `var` becomes.
    const IR::Node* replacement(const IR::ITypeVar* var, const IR::Node* node);

    const IR::Node* preorder(IR::Type_Any* type) override;
    const IR::Node* preorder(IR::Type_Var* type) override;
    const IR::Node* preorder(IR::Type_InfInt* type) override;
    const IR::Node* preorder(IR::TypeParameters* params) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_TYPECHECKING_TYPESUBSTITUTIONVISITOR_H_
