#ifndef FRONTENDS_P4_METHODINSTANCE_H_
#define FRONTENDS_P4_METHODINSTANCE_H_

#include <vector>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/parameterSubstitution.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "frontends/p4/typeChecking/typeSubstitution.h"
#include "ir/ir.h"
#include "lib/castable.h"

namespace P4 {

/// The root of the descriptions of calls, constructor calls, instantiations
/// and enum members: the binding of arguments to parameters and of type
/// arguments to type parameters.
class InstanceBase : public ICastable {
 protected:
    InstanceBase() = default;

 public:
    ~InstanceBase() override = default;

    ParameterSubstitution substitution;
    TypeVariableSubstitution typeBindings;

    DECLARE_TYPEINFO(InstanceBase);
};

/// What one method call calls. Made fresh by each `resolve`: a snapshot of
/// the program at that moment.
class MethodInstance : public InstanceBase {
 protected:
    MethodInstance(const IR::MethodCallExpression* mce, const IR::IDeclaration* object,
                   const IR::Type_MethodBase* originalMethodType,
                   const IR::Type_MethodBase* actualMethodType);
    /// Binds the call's arguments to the actual method type's parameters.
    void bindParameters();

 public:
    const IR::MethodCallExpression* mce;
    /// The declaration whose method is called (table, parser, control,
    /// extern instance or parameter, or the extern type itself); null for
    /// extern functions, actions, functions and built-in methods.
    const IR::IDeclaration* object;
    const IR::Type_MethodBase* originalMethodType;
    /// Specialized with the call's explicit type arguments.
    const IR::Type_MethodBase* actualMethodType;

    virtual bool isApply() const { return false; }

    /// Classifies a call; null for an extern method call that matches no
    /// single method of the extern type.
    static MethodInstance* resolve(const IR::MethodCallExpression* mce,
                                   const DeclarationLookup* refMap, TypeMap* typeMap,
                                   bool useExpressionType = false,
                                   const Visitor_Context* ctxt = nullptr,
                                   bool incomplete = false);
    static MethodInstance* resolve(const IR::MethodCallStatement* mcs,
                                   const DeclarationLookup* refMap, TypeMap* typeMap,
                                   bool useExpressionType = false,
                                   const Visitor_Context* ctxt = nullptr,
                                   bool incomplete = false) {
        return resolve(mcs->methodCall, refMap, typeMap, useExpressionType, ctxt, incomplete);
    }

    const IR::ParameterList* getOriginalParameters() const {
        return originalMethodType->parameters;
    }
    const IR::ParameterList* getActualParameters() const { return actualMethodType->parameters; }

    DECLARE_TYPEINFO(MethodInstance, InstanceBase);
};

/// The `apply` method of a table, parser or control.
class ApplyMethod final : public MethodInstance {
 public:
    const IR::IApply* applyObject;

    ApplyMethod(const IR::MethodCallExpression* mce, const IR::IDeclaration* decl,
                const IR::IApply* applyObject, const IR::Type_Method* methodType);
    bool isApply() const override { return true; }
    bool isTableApply() const { return object != nullptr && object->is<IR::P4Table>(); }

    DECLARE_TYPEINFO(ApplyMethod, MethodInstance);
};

/// A call into an extern.
class ExternCall : public MethodInstance {
 protected:
    ExternCall(const IR::MethodCallExpression* mce, const IR::IDeclaration* decl,
               const IR::Method* method, const IR::Type_Method* originalMethodType,
               const IR::Type_Method* actualMethodType, bool incomplete);
    bool incomplete;
    /// Binds the method's type parameters to the call's type arguments.
    void bindTypeParameters();

 public:
    const IR::Method* method;

    DECLARE_TYPEINFO(ExternCall, MethodInstance);
};

/// A method of an extern object.
class ExternMethod final : public ExternCall {
 public:
    const IR::Type_Extern* originalExternType;
    const IR::Type_Extern* actualExternType;

    ExternMethod(const IR::MethodCallExpression* mce, const IR::IDeclaration* decl,
                 const IR::Method* method, const IR::Type_Extern* originalExternType,
                 const IR::Type_Method* originalMethodType,
                 const IR::Type_Extern* actualExternType,
                 const IR::Type_Method* actualMethodType, bool incomplete);

    /// The declarations this call may run: the method itself, or the
    /// implementations of the instance's abstract methods it calls.
    std::vector<const IR::IDeclaration*> mayCall() const;

    DECLARE_TYPEINFO(ExternMethod, ExternCall);
};

/// A top-level extern function.
class ExternFunction final : public ExternCall {
 public:
    ExternFunction(const IR::MethodCallExpression* mce, const IR::Method* method,
                   const IR::Type_Method* originalMethodType,
                   const IR::Type_Method* actualMethodType, bool incomplete);

    DECLARE_TYPEINFO(ExternFunction, ExternCall);
};

/// A direct call of an action.
class ActionCall final : public MethodInstance {
 public:
    const IR::P4Action* action;

    ActionCall(const IR::MethodCallExpression* mce, const IR::P4Action* action,
               const IR::Type_Action* actionType);
    /// The action with every use of a bound parameter replaced by its
    /// argument.
    const IR::P4Action* specialize(const DeclarationLookup* refMap) const;

    DECLARE_TYPEINFO(ActionCall, MethodInstance);
};

/// A call of a P4 function.
class FunctionCall final : public MethodInstance {
 public:
    const IR::Function* function;

    FunctionCall(const IR::MethodCallExpression* mce, const IR::Function* function,
                 const IR::Type_Method* originalMethodType,
                 const IR::Type_Method* actualMethodType, bool incomplete);

    DECLARE_TYPEINFO(FunctionCall, MethodInstance);
};

/// A method the language defines on headers, header unions and stacks.
class BuiltInMethod final : public MethodInstance {
 public:
    const IR::ID name;
    const IR::Expression* appliedTo;

    BuiltInMethod(const IR::MethodCallExpression* mce, IR::ID name,
                  const IR::Expression* appliedTo, const IR::Type_Method* methodType);

    DECLARE_TYPEINFO(BuiltInMethod, MethodInstance);
};

// ---------------------------------------------------------------------------

/// `decl`, or, when it is a typedef (or a chain of them), the declaration
/// of the type it names; null when that is no named type.
const IR::IDeclaration* throughTypedefs(const IR::IDeclaration* decl,
                                        const DeclarationLookup* lookup);

/// What a constructor call expression creates.
class ConstructorCall : public InstanceBase {
 protected:
    explicit ConstructorCall(const IR::ConstructorCallExpression* cce) : cce(cce) {}

 public:
    const IR::ConstructorCallExpression* cce = nullptr;
    const IR::Vector<IR::Type>* typeArguments = nullptr;
    const IR::ParameterList* constructorParameters = nullptr;

    /// Never null.
    static ConstructorCall* resolve(const IR::ConstructorCallExpression* cce,
                                    const DeclarationLookup* refMap, TypeMap* typeMap);

    DECLARE_TYPEINFO(ConstructorCall, InstanceBase);
};

class ExternConstructorCall final : public ConstructorCall {
 public:
    const IR::Type_Extern* type;
    const IR::Method* constructor;

    ExternConstructorCall(const IR::ConstructorCallExpression* cce, const IR::Type_Extern* type,
                          const IR::Method* constructor);

    DECLARE_TYPEINFO(ExternConstructorCall, ConstructorCall);
};

/// A constructor call of a parser, control or package.
class ContainerConstructorCall final : public ConstructorCall {
 public:
    const IR::IContainer* container;

    ContainerConstructorCall(const IR::ConstructorCallExpression* cce,
                             const IR::IContainer* container);

    DECLARE_TYPEINFO(ContainerConstructorCall, ConstructorCall);
};

/// What an instance declaration creates.
class Instantiation : public InstanceBase {
 protected:
    Instantiation(const IR::Declaration_Instance* instance,
                  const IR::Vector<IR::Type>* typeArguments);
    void bind();

 public:
    const IR::Declaration_Instance* instance;
    const IR::Vector<IR::Type>* typeArguments;
    const IR::Vector<IR::Argument>* constructorArguments;
    const IR::ParameterList* constructorParameters = nullptr;
    const IR::TypeParameters* typeParameters = nullptr;

    /// Never null; `refMap` is not consulted.
    static Instantiation* resolve(const IR::Declaration_Instance* instance,
                                  const DeclarationLookup* refMap, TypeMap* typeMap);

    DECLARE_TYPEINFO(Instantiation, InstanceBase);
};

class ExternInstantiation final : public Instantiation {
 public:
    const IR::Type_Extern* type;

    ExternInstantiation(const IR::Declaration_Instance* instance, const IR::Type_Extern* type,
                        const IR::Vector<IR::Type>* typeArguments);

    DECLARE_TYPEINFO(ExternInstantiation, Instantiation);
};

class PackageInstantiation final : public Instantiation {
 public:
    const IR::Type_Package* package;

    PackageInstantiation(const IR::Declaration_Instance* instance,
                         const IR::Type_Package* package,
                         const IR::Vector<IR::Type>* typeArguments);

    DECLARE_TYPEINFO(PackageInstantiation, Instantiation);
};

class ParserInstantiation final : public Instantiation {
 public:
    const IR::P4Parser* parser;

    ParserInstantiation(const IR::Declaration_Instance* instance, const IR::P4Parser* parser,
                        const IR::Vector<IR::Type>* typeArguments);

    DECLARE_TYPEINFO(ParserInstantiation, Instantiation);
};

class ControlInstantiation final : public Instantiation {
 public:
    const IR::P4Control* control;

    ControlInstantiation(const IR::Declaration_Instance* instance, const IR::P4Control* control,
                         const IR::Vector<IR::Type>* typeArguments);

    DECLARE_TYPEINFO(ControlInstantiation, Instantiation);
};

}  // namespace P4

#endif  // FRONTENDS_P4_METHODINSTANCE_H_
