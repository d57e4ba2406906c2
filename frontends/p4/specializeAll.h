#ifndef FRONTENDS_P4_SPECIALIZEALL_H_
#define FRONTENDS_P4_SPECIALIZEALL_H_

#include <map>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/frontend.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"
#include "lib/ordered_map.h"

namespace P4 {

/// One planned copy of a parser or control without constructor and type
/// parameters.
struct SpecializationInfo {
    cstring name;
    /// The name the program wrote for the container copied.
    cstring originalName;
    const IR::IContainer* specialized;
    const IR::Vector<IR::Type>* typeArguments = nullptr;
    IR::Vector<IR::Argument>* constructorArguments;
    IR::IndexedVector<IR::Declaration> declarations;
    const IR::Node* invocation;
    const IR::Node* insertBefore;
    /// An instance made for a constructor parameter of a parser or control
    /// type: the calls of its apply were bound by the type's parameters.
    struct ThroughType {
        cstring typeName;
        const IR::ParameterList* typeParameters;
        const IR::ParameterList* implementationParameters;
        cstring implementationName;
    };
    /// By the name of the instance.
    std::map<cstring, ThroughType> throughType;

    SpecializationInfo(const IR::Node* invocation, const IR::IContainer* cont,
                       const IR::Node* insertion);
    /// The copy; names in the original resolve through `refMap`.
    const IR::Type_Declaration* synthesize(const DeclarationLookup* refMap) const;
};

struct SpecializationMap {
    TypeMap* typeMap = nullptr;
    ordered_map<const IR::Node*, SpecializationInfo*> specializations;

    void addSpecialization(const IR::ConstructorCallExpression* invocation,
                           const IR::IContainer* container, const IR::Node* insertion,
                           DeclarationLookup* lookup, NameGenerator* nameGen);
    void addSpecialization(const IR::Declaration_Instance* invocation,
                           const IR::IContainer* container, const IR::Node* insertion,
                           DeclarationLookup* lookup, NameGenerator* nameGen);
    IR::Vector<IR::Node>* getSpecializations(const IR::Node* node,
                                             const DeclarationLookup* refMap) const;
};

class FindSpecializations : public Inspector, public ResolutionContext {
    SpecializationMap* specMap;
    MinimalNameGenerator nameGen;

    /// `topLevel`: struct initializers of simple constants count too, and so
    /// do the other values a top-level instantiation can name (casts of
    /// simple constants, error members, top-level constants).
    bool isSimpleConstant(const IR::Expression* expression, bool topLevel) const;
    /// Outside every parser and control.
    bool isTopLevel() const;
    /// A name of an extern instance declared at the top level.
    bool isTopLevelExtern(const IR::Expression* expression) const;
    const IR::Node* findInsertionPoint() const;
    bool noParameters(const IR::IContainer* container) const;

 public:
    explicit FindSpecializations(SpecializationMap* specMap) : specMap(specMap) {
        setName("FindSpecializations");
    }
    profile_t init_apply(const IR::Node* root) override;
    bool preorder(const IR::P4Parser* parser) override { return noParameters(parser); }
    bool preorder(const IR::P4Control* control) override { return noParameters(control); }
    bool preorder(const IR::Parameter*) override { return false; }
    void postorder(const IR::ConstructorCallExpression* expression) override;
    void postorder(const IR::Declaration_Instance* instance) override;
};

class Specialize : public Transform {
    SpecializationMap* specMap;
    /// Names of the program as the finder saw it, for the copies.
    ReferenceMap refMap;

    const IR::Node* instantiate(const IR::Node* node);

 public:
    explicit Specialize(SpecializationMap* specMap) : specMap(specMap) { setName("Specialize"); }
    profile_t init_apply(const IR::Node* root) override;
    const IR::Node* postorder(IR::ConstructorCallExpression* expression) override;
    const IR::Node* postorder(IR::Declaration_Instance* instance) override;
    /// A parser or control with parameters of its own stays as it is: the
    /// finder never looks inside, and an instance it shares with its copies
    /// must keep naming there what it named.
    const IR::Node* preorder(IR::P4Parser* parser) override;
    const IR::Node* preorder(IR::P4Control* control) override;
    const IR::Node* postorder(IR::P4Parser* parser) override { return instantiate(parser); }
    const IR::Node* postorder(IR::P4Control* control) override { return instantiate(control); }
    const IR::Node* preorder(IR::Type_Package* package) override {
        prune();
        return package;
    }
};

/// Copies the parsers and controls instantiated with constant arguments,
/// repeated until nothing changes, then removes what is unused.
class SpecializeAll : public PassRepeated {
    SpecializationMap specMap;

 public:
    /// With `keepUnused` (the front end's own removals were left out), only a
    /// repetition that copied something removes unused declarations.
    SpecializeAll(TypeMap* typeMap, FrontEndPolicy* policy, bool keepUnused = false);
};

}  // namespace P4

#endif  // FRONTENDS_P4_SPECIALIZEALL_H_
