/*
 * Works out what a call, a constructor call or an instance declaration refers to, and binds its
 * arguments to the parameters. Each resolve function takes types from the type map, or from the
 * nodes if there is no map, and returns an object of the subclass that fits what it found.
 * Arguments are bound once the subclass constructor has settled the parameter list, so a returned
 * object can be queried at once. Input that fits no case ends in an internal error, except that a
 * call of an extern method that does not exist resolves to null.
 */
#include "frontends/p4/methodInstance.h"

#include "frontends/p4/substituteParameters.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4 {

namespace {
// The name of the apply method of tables, parsers and controls.
const cstring applyMethodName = "apply"_cs;
}  // namespace

// The original type keeps the type variables of the callee, while the actual one has the call's
// type arguments put in. Subclasses for callees without type parameters pass one type for both.
MethodInstance::MethodInstance(const IR::MethodCallExpression* mce, const IR::IDeclaration* object,
                               const IR::Type_MethodBase* originalMethodType,
                               const IR::Type_MethodBase* actualMethodType)
    : mce(mce),
      object(object),
      originalMethodType(originalMethodType),
      actualMethodType(actualMethodType) {
    INTERNAL_CHECK(mce != nullptr, "Null mce");
    INTERNAL_CHECK(originalMethodType != nullptr, "Null originalMethodType");
    INTERNAL_CHECK(actualMethodType != nullptr, "Null actualMethodType");
}

// Binds against the actual type, so the parameters already carry the type arguments of the call.
// The subclass constructors call this, after the base constructor has checked the pointers it
// reads.
void MethodInstance::bindParameters() {
    substitution.populate(actualMethodType->parameters, mce->arguments);
}

ApplyMethod::ApplyMethod(const IR::MethodCallExpression* mce, const IR::IDeclaration* decl,
                         const IR::IApply* applyObject, const IR::Type_Method* methodType)
    : MethodInstance(mce, decl, methodType, methodType), applyObject(applyObject) {
    bindParameters();
}

ExternCall::ExternCall(const IR::MethodCallExpression* mce, const IR::IDeclaration* decl,
                       const IR::Method* method, const IR::Type_Method* originalMethodType,
                       const IR::Type_Method* actualMethodType, bool incomplete)
    : MethodInstance(mce, decl, originalMethodType, actualMethodType),
      incomplete(incomplete),
      method(method) {
    INTERNAL_CHECK(method != nullptr, "Null method");
}

void ExternCall::bindTypeParameters() {
    // For an incomplete call the type arguments are left unbound, while the ordinary arguments are
    // bound all the same.
    if (!incomplete) typeBindings.setBindings(mce, method->type->typeParameters, mce->typeArguments);
}

ExternMethod::ExternMethod(const IR::MethodCallExpression* mce, const IR::IDeclaration* decl,
                           const IR::Method* method, const IR::Type_Extern* originalExternType,
                           const IR::Type_Method* originalMethodType,
                           const IR::Type_Extern* actualExternType,
                           const IR::Type_Method* actualMethodType, bool incomplete)
    : ExternCall(mce, decl, method, originalMethodType, actualMethodType, incomplete),
      originalExternType(originalExternType),
      actualExternType(actualExternType) {
    INTERNAL_CHECK(originalExternType != nullptr, "Null originalExternType");
    INTERNAL_CHECK(actualExternType != nullptr, "Null actualExternType");
    bindParameters();
    bindTypeParameters();
}

// An extern function belongs to no instance, so the object handed down is null; code that reads
// object has to allow for that.
ExternFunction::ExternFunction(const IR::MethodCallExpression* mce, const IR::Method* method,
                               const IR::Type_Method* originalMethodType,
                               const IR::Type_Method* actualMethodType, bool incomplete)
    : ExternCall(mce, nullptr, method, originalMethodType, actualMethodType, incomplete) {
    bindParameters();
    bindTypeParameters();
}

ActionCall::ActionCall(const IR::MethodCallExpression* mce, const IR::P4Action* action,
                       const IR::Type_Action* actionType)
    : MethodInstance(mce, nullptr, actionType, actionType), action(action) {
    bindParameters();
}

FunctionCall::FunctionCall(const IR::MethodCallExpression* mce, const IR::Function* function,
                           const IR::Type_Method* originalMethodType,
                           const IR::Type_Method* actualMethodType, bool incomplete)
    : MethodInstance(mce, nullptr, originalMethodType, actualMethodType), function(function) {
    bindParameters();
    if (!incomplete)
        typeBindings.setBindings(function, function->type->typeParameters, mce->typeArguments);
}

// appliedTo is the expression before the dot, such as hdr.ipv4 in hdr.ipv4.isValid(). object stays
// null, because such an expression need not be a declaration of its own.
BuiltInMethod::BuiltInMethod(const IR::MethodCallExpression* mce, IR::ID name,
                             const IR::Expression* appliedTo, const IR::Type_Method* methodType)
    : MethodInstance(mce, nullptr, methodType, methodType), name(name), appliedTo(appliedTo) {
    INTERNAL_CHECK(appliedTo != nullptr, "Null appliedTo");
    bindParameters();
}

// The shape of the callee picks the case. A member goes by the type of what stands before the dot:
// first the built-in methods of unions, headers and arrays, then apply, then extern methods. A
// plain name goes by its declaration: an extern function, an action or a function. Null comes back
// only when an extern has no method that fits the name and arguments.
MethodInstance* MethodInstance::resolve(const IR::MethodCallExpression* mce,
                                        const DeclarationLookup* refMap, TypeMap* typeMap,
                                        bool useExpressionType, const Visitor_Context* ctxt,
                                        bool incomplete) {
    const IR::Type* mt = typeMap ? typeMap->getType(mce->method) : nullptr;
    // Without a type map the expression is the only source of the type, so useExpressionType must
    // then be set, or the next line stops with an internal error.
    if (mt == nullptr && useExpressionType) mt = mce->method->type;
    if (mt == nullptr) INTERNAL_BUG("%1%: unknown type", mce->method);
    const auto* originalType = mt->to<IR::Type_MethodBase>();
    if (originalType == nullptr) INTERNAL_BUG("%1%: expected a MethodBase type", mt);
    const IR::Type_MethodBase* actualType = originalType;
    // Only type arguments present in the call are put in: f<bit<8>>(x) gets an actual type over
    // bit<8>, while for f(x) the actual type stays the original one.
    if (typeMap != nullptr && !mce->typeArguments->empty())
        actualType = TypeInferenceBase::specializeCall(typeMap, originalType, mce->typeArguments,
                                                       ctxt);

    if (const auto* member = mce->method->to<IR::Member>()) {
        const IR::Type* baseType = typeMap ? typeMap->getType(member->expr) : nullptr;
        if (baseType == nullptr && (typeMap == nullptr || useExpressionType))
            baseType = member->expr->type;
        if (baseType == nullptr) INTERNAL_BUG("Could not find type for %1%", member->expr);
        // Only the kind of type matters for the tests below, and the generic type shows it without
        // its arguments.
        if (const auto* sc = baseType->to<IR::Type_SpecializedCanonical>())
            baseType = sc->baseType;

        cstring name = member->member.name;
        auto builtIn = [&]() {
            return new BuiltInMethod(mce, member->member, member->expr,
                                     mt->to<IR::Type_Method>());
        };
        // A union has isValid alone of these methods; setValid and setInvalid are for the headers
        // in it.
        if (baseType->is<IR::Type_HeaderUnion>()) {
            if (name == IR::Type_Header::isValid) return builtIn();
            INTERNAL_BUG("Unexpected method call %1%", mce);
        }
        if (baseType->is<IR::Type_Header>()) {
            if (name == IR::Type_Header::setValid || name == IR::Type_Header::setInvalid ||
                name == IR::Type_Header::isValid)
                return builtIn();
            INTERNAL_BUG("Unexpected method call %1%", mce);
        }
        // The type tested is that of the whole expression before the dot: hs.push_front(1) comes
        // here, while hs[0].isValid() was already caught as a header.
        if (baseType->is<IR::Type_Array>()) {
            if (name == IR::Type_Array::push_front || name == IR::Type_Array::pop_front)
                return builtIn();
            INTERNAL_BUG("Unexpected method call %1%", mce);
        }

        // A method of an element of an array of instances belongs to the
        // array's declaration.
        const IR::Expression* receiver = member->expr;
        while (const auto* index = receiver->to<IR::ArrayIndex>()) receiver = index->left;
        // Each branch below has to set both: decl becomes the object of the result, and type picks
        // its subclass.
        const IR::IDeclaration* decl = nullptr;
        const IR::Type* type = nullptr;
        if (const auto* th = receiver->to<IR::This>()) {
            decl = refMap->getDeclaration(th, true);
            type = baseType;
        } else if (const auto* pe = receiver->to<IR::PathExpression>()) {
            decl = refMap->getDeclaration(pe->path, true);
            // This is the type of the declaration, not of the indexed expression: for arr[2].m()
            // the receiver is arr and the type an array, which is taken apart further down.
            type = typeMap ? typeMap->getType(decl->getNode(), true) : pe->type;
        } else if (const auto* inner = receiver->to<IR::MethodCallExpression>()) {
            // The inner call is resolved in its turn, and the outer method is taken to belong to
            // the same object. For a.b().c() decl is thus the declaration of a, while type is what
            // b returns.
            const MethodInstance* mi = resolve(inner, refMap, typeMap, useExpressionType);
            if (mi == nullptr)
                INTERNAL_BUG("unexpected expression %1% resolving method instance", receiver);
            decl = mi->object;
            type = mi->actualMethodType->returnType;
        } else if (const auto* cce = receiver->to<IR::ConstructorCallExpression>()) {
            const auto* cc = ConstructorCall::resolve(cce, refMap, typeMap);
            const auto* ecc = cc->to<ExternConstructorCall>();
            // Only an extern has methods to call on a fresh object.
            if (ecc == nullptr)
                INTERNAL_BUG("unexpected expression %1% resolving method instance", receiver);
            // An object made on the spot has no declaration of its own, so the extern type takes
            // that place.
            decl = ecc->type;
            type = typeMap ? typeMap->getTypeType(cce->constructedType, true) : cce->type;
        } else {
            INTERNAL_BUG("unexpected expression %1% resolving method instance", receiver);
        }
        if (type == nullptr) INTERNAL_BUG("Could not resolve type for %1%", decl);

        while (const auto* array = type->to<IR::Type_Array>()) type = array->elementType;
        // Unlike baseType above, substituted has the type arguments filled in, so the method
        // lookup below works on the concrete types.
        if (const auto* sc = type->to<IR::Type_SpecializedCanonical>()) type = sc->substituted;

        // Tables, parsers and controls offer apply and nothing else here, so another name on them
        // falls through to the internal error at the end of this block. An extern method that
        // happens to be called apply is left to the next case.
        if (const auto* applyObject = type->to<IR::IApply>();
            applyObject != nullptr && name == applyMethodName)
            return new ApplyMethod(mce, decl, applyObject,
                                   typeMap ? typeMap->applyMethodType(applyObject)
                                           : applyObject->getApplyMethodType());
        if (const auto* et = type->to<IR::Type_Extern>()) {
            const auto* methodType = mt->to<IR::Type_Method>();
            INTERNAL_CHECK(methodType != nullptr, "Null methodType");
            // Methods can be overloaded, so the arguments take part in the choice. Callers have to
            // test for the null returned when none fits.
            const IR::Method* method = et->lookupMethod(member->member, mce->arguments);
            if (method == nullptr) return nullptr;
            return new ExternMethod(mce, decl, method, et, methodType, et,
                                    actualType->to<IR::Type_Method>(), incomplete);
        }
        INTERNAL_BUG("Unexpected method call %1%", mce);
    }

    if (const auto* pe = mce->method->to<IR::PathExpression>()) {
        const IR::IDeclaration* decl = refMap->getDeclaration(pe->path, true);
        if (const auto* method = decl->to<IR::Method>()) {
            const auto* methodType = mt->to<IR::Type_Method>();
            INTERNAL_CHECK(methodType != nullptr, "Null methodType");
            return new ExternFunction(mce, method, methodType, actualType->to<IR::Type_Method>(),
                                      incomplete);
        }
        // An action has no type parameters, so its type is passed on as found and the specialized
        // one is not needed.
        if (const auto* action = decl->to<IR::P4Action>())
            return new ActionCall(mce, action, mt->to<IR::Type_Action>());
        if (const auto* function = decl->to<IR::Function>()) {
            const auto* methodType = mt->to<IR::Type_Method>();
            INTERNAL_CHECK(methodType != nullptr, "Null methodType");
            return new FunctionCall(mce, function, methodType, actualType->to<IR::Type_Method>(),
                                    incomplete);
        }
        INTERNAL_BUG("Unexpected method call %1%", mce);
    }
    INTERNAL_BUG("Unexpected method call %1%", mce);
}

// Gives the declarations that the call may run. Without an implementation block on the instance
// this is the extern's method itself; with one, a declaration of the same name in the block is the
// sole answer. Failing that, it is the block's versions of those methods whose synchronous
// annotation names the called one, in the order the extern declares them. That last list can be
// empty.
std::vector<const IR::IDeclaration*> ExternMethod::mayCall() const {
    const auto* instance = object ? object->to<IR::Declaration_Instance>() : nullptr;
    if (instance == nullptr || instance->initializer == nullptr) return {method};
    const auto* implementations = instance->initializer;
    cstring called = method->name.name;
    if (const auto* own = implementations->components.getDeclaration(called))
        if (const auto* decl = own->to<IR::IDeclaration>()) return {decl};

    std::vector<const IR::IDeclaration*> result;
    for (const IR::Method* m : originalExternType->methods) {
        const IR::Annotation* sync = nullptr;
        for (const IR::Annotation* a : m->annotations) {
            if (a->name.name == IR::Annotation::synchronousAnnotation) {
                sync = a;
                break;
            }
        }
        if (sync == nullptr) continue;
        // With @synchronous(run) on a method step, a call of run yields the block's declaration of
        // step. Entries that are not plain names are passed over.
        for (const IR::Expression* e : sync->getExpr()) {
            const auto* pe = e->to<IR::PathExpression>();
            if (pe == nullptr || pe->path->name.name != called) continue;
            const auto* impl = implementations->components.getDeclaration(m->name.name);
            if (const auto* decl = impl ? impl->to<IR::IDeclaration>() : nullptr) {
                result.push_back(decl);
                continue;
            }
            // A method missing from the block is an error unless it is marked optional; in both
            // cases it adds nothing to the result.
            bool optional = false;
            for (const IR::Annotation* a : m->annotations)
                if (a->name.name == IR::Annotation::optionalAnnotation) optional = true;
            if (!optional)
                error(ErrorType::ERR_INVALID, "No implementation for abstract %s in %s called via %s",
                      m, instance, method);
        }
    }
    return result;
}

// Puts the arguments of the call in place of the parameters in a copy of the action and leaves the
// declared action as it was. The type substitution is empty because actions have no type
// parameters.
const IR::P4Action* ActionCall::specialize(const DeclarationLookup* refMap) const {
    auto* noTypes = new TypeVariableSubstitution();
    SubstituteParameters substitute(refMap, &substitution, noTypes);
    const IR::Node* result = action->apply(substitute);
    return result->checkedTo<IR::P4Action>();
}

// ---------------------------------------------------------------------------

ExternConstructorCall::ExternConstructorCall(const IR::ConstructorCallExpression* cce,
                                             const IR::Type_Extern* type,
                                             const IR::Method* constructor)
    : ConstructorCall(cce), type(type), constructor(constructor) {
    INTERNAL_CHECK(type != nullptr, "Null type");
    // resolve hands in the result of lookupConstructor directly, so arguments that fit no
    // constructor are stopped here, before the next line reads through the pointer.
    INTERNAL_CHECK(constructor != nullptr, "Null constructor");
    constructorParameters = constructor->type->parameters;
}

ContainerConstructorCall::ContainerConstructorCall(const IR::ConstructorCallExpression* cce,
                                                   const IR::IContainer* container)
    : ConstructorCall(cce), container(container) {
    constructorParameters = container->getConstructorParameters();
}

// Follows typedefs to the declaration they end in: with typedef E A and typedef A B, starting from
// B takes two steps and gives E. A declaration that is no typedef comes back unchanged. Null comes
// back when a typedef names something without a declaration to look up, such as bit<8>.
const IR::IDeclaration* throughTypedefs(const IR::IDeclaration* decl,
                                        const DeclarationLookup* lookup) {
    // A loop of typedefs cannot type-check; the bound only guards against one.
    for (int depth = 0; depth < 64 && decl != nullptr && decl->is<IR::Type_Typedef>(); ++depth) {
        const IR::Type* named = decl->to<IR::Type_Typedef>()->type;
        // A specialized type such as E<bit<8>> has no path itself; the name to look up is that of
        // the generic type under it.
        if (const auto* specialized = named->to<IR::Type_Specialized>())
            named = specialized->baseType;
        const auto* alias = named->to<IR::Type_Name>();
        decl = alias ? lookup->getDeclaration(alias->path, false) : nullptr;
    }
    return decl;
}

// The declaration behind the written type name picks the subclass. The type held in created only
// serves the message for a declaration that is neither an extern nor a container.
ConstructorCall* ConstructorCall::resolve(const IR::ConstructorCallExpression* cce,
                                          const DeclarationLookup* refMap, TypeMap* typeMap) {
    const IR::Type* created =
        typeMap ? typeMap->getTypeType(cce->constructedType, true) : cce->type;
    const IR::Type_Name* typeName = nullptr;
    const IR::Vector<IR::Type>* typeArguments = nullptr;
    if (const auto* specialized = cce->constructedType->to<IR::Type_Specialized>()) {
        typeName = specialized->baseType;
        typeArguments = specialized->arguments;
    } else {
        // What is not specialized has to be a plain type name. It gets an empty argument list, so
        // that typeArguments is not null in the result.
        typeName = cce->constructedType->to<IR::Type_Name>();
        INTERNAL_CHECK(typeName != nullptr, "Null type");
        typeArguments = new IR::Vector<IR::Type>();
    }
    if (typeMap != nullptr && created != nullptr)
        if (const auto* sc = created->to<IR::Type_SpecializedCanonical>())
            created = typeMap->getTypeType(sc->baseType, true);

    const IR::IDeclaration* decl = refMap->getDeclaration(typeName->path, true);
    // A typedef of an extern or a block type constructs what it names.
    decl = throughTypedefs(decl, refMap);
    ConstructorCall* result = nullptr;
    if (const auto* et = decl ? decl->to<IR::Type_Extern>() : nullptr) {
        result = new ExternConstructorCall(cce, et, et->lookupConstructor(cce->arguments));
    } else if (const auto* container = decl ? decl->to<IR::IContainer>() : nullptr) {
        result = new ContainerConstructorCall(cce, container);
    } else {
        INTERNAL_BUG("Unexpected constructor call %1%; type is %2%", IR::dbp(cce),
                     IR::dbp(created));
    }
    result->typeArguments = typeArguments;
    // The subclass constructor has set constructorParameters by now, so one call binds the
    // arguments for both kinds.
    result->substitution.populate(result->constructorParameters, cce->arguments);
    return result;
}

Instantiation::Instantiation(const IR::Declaration_Instance* instance,
                             const IR::Vector<IR::Type>* typeArguments)
    : instance(instance), typeArguments(typeArguments) {
    INTERNAL_CHECK(instance != nullptr, "Null instance");
    constructorArguments = instance->arguments;
}

// Must come last in a subclass constructor: it reads constructorParameters and typeParameters,
// which the base constructor does not set.
void Instantiation::bind() {
    substitution.populate(constructorParameters, constructorArguments);
    typeBindings.setBindings(instance, typeParameters, typeArguments);
}

ExternInstantiation::ExternInstantiation(const IR::Declaration_Instance* instance,
                                         const IR::Type_Extern* type,
                                         const IR::Vector<IR::Type>* typeArguments)
    : Instantiation(instance, typeArguments), type(type) {
    // An extern may have several constructors, so the arguments select the one whose parameters
    // are bound; the other kinds of instance have a single parameter list.
    const IR::Method* constructor = type->lookupConstructor(constructorArguments);
    if (constructor == nullptr) INTERNAL_BUG("%1%: could not find constructor", type);
    constructorParameters = constructor->type->parameters;
    // The type parameters are those of the extern type, not of the constructor.
    typeParameters = type->typeParameters;
    bind();
}

PackageInstantiation::PackageInstantiation(const IR::Declaration_Instance* instance,
                                           const IR::Type_Package* package,
                                           const IR::Vector<IR::Type>* typeArguments)
    : Instantiation(instance, typeArguments), package(package) {
    constructorParameters = package->getConstructorParameters();
    typeParameters = package->typeParameters;
    bind();
}

ParserInstantiation::ParserInstantiation(const IR::Declaration_Instance* instance,
                                         const IR::P4Parser* parser,
                                         const IR::Vector<IR::Type>* typeArguments)
    : Instantiation(instance, typeArguments), parser(parser) {
    typeParameters = parser->type->typeParameters;
    constructorParameters = parser->getConstructorParameters();
    bind();
}

ControlInstantiation::ControlInstantiation(const IR::Declaration_Instance* instance,
                                           const IR::P4Control* control,
                                           const IR::Vector<IR::Type>* typeArguments)
    : Instantiation(instance, typeArguments), control(control) {
    typeParameters = control->type->typeParameters;
    constructorParameters = control->getConstructorParameters();
    bind();
}

Instantiation* Instantiation::resolve(const IR::Declaration_Instance* instance,
                                      const DeclarationLookup*, TypeMap* typeMap) {
    const IR::Type* type = instance->type;
    if (typeMap != nullptr) type = typeMap->getTypeType(instance->type, true);
    INTERNAL_CHECK(type != nullptr, "Could not find type for %1%", instance);
    while (const auto* array = type->to<IR::Type_Array>()) type = array->elementType;
    // Arrays are gone at this point, so an array of instances binds as a single instance would.
    // For a type E<bit<8>>[4] the loop leaves E<bit<8>>, base becomes E and typeArguments holds
    // bit<8>.
    const IR::Type* base = type;
    const IR::Vector<IR::Type>* typeArguments = nullptr;
    if (const auto* sc = type->to<IR::Type_SpecializedCanonical>()) {
        // The generic type is taken and not the substituted one, because the subclasses need its
        // type parameters to bind the arguments to.
        base = sc->baseType;
        typeArguments = sc->arguments;
    } else {
        typeArguments = new IR::Vector<IR::Type>();
    }
    if (const auto* et = base->to<IR::Type_Extern>())
        return new ExternInstantiation(instance, et, typeArguments);
    if (const auto* package = base->to<IR::Type_Package>())
        return new PackageInstantiation(instance, package, typeArguments);
    if (const auto* parser = base->to<IR::P4Parser>())
        return new ParserInstantiation(instance, parser, typeArguments);
    if (const auto* control = base->to<IR::P4Control>())
        return new ControlInstantiation(instance, control, typeArguments);
    INTERNAL_BUG("Unexpected instantiation %1%", instance);
}

}  // namespace P4
