#include "frontends/p4/specializeAll.h"

#include "frontends/common/constantFolding.h"
#include "frontends/common/qzm_context.h"
#include "frontends/p4/enumInstance.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/specializeGenericFunctions.h"
#include "frontends/p4/specializeGenericTypes.h"
#include "frontends/p4/substituteParameters.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/unusedDeclarations.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

namespace {

/// A constructor-call argument becomes an instance local to the copy.
const IR::Argument* convertArgument(const IR::Argument* argument, SpecializationInfo* info,
                                    const IR::Parameter* param, NameGenerator* nameGen) {
    // A name given here is an instance declared at the top level; written
    // `.name` in the copy, no parameter or local of that name captures it.
    if (const auto* path = argument->expression->to<IR::PathExpression>())
        return new IR::Argument(
            argument->srcInfo, argument->name,
            new IR::PathExpression(path->srcInfo, path->type,
                                   new IR::Path(path->path->srcInfo, path->path->name, true)));
    const auto* call = argument->expression->to<IR::ConstructorCallExpression>();
    if (call == nullptr) return argument;
    cstring name = nameGen->newName(param->name.name.string());
    IR::ID id(param->srcInfo, name, param->name.name);
    // The control plane knows the instance by the parameter, not by the
    // fresh name a later renaming would record.
    IR::Vector<IR::Annotation> annotations;
    annotations.push_back(new IR::Annotation(IR::ID(IR::Annotation::nameAnnotation),
                                             param->externalName(), false));
    info->declarations.push_back(new IR::Declaration_Instance(
        param->srcInfo, id, annotations, call->constructedType, call->arguments));
    return new IR::Argument(argument->srcInfo, argument->name,
                            new IR::PathExpression(new IR::Path(id)));
}

/// A call of a parser or control through its type binds its arguments by
/// the type's parameters, while the implementation receives them by
/// position: named, they would go to the implementation's parameters of
/// the same names. Once the implementation stands in the type's place, the
/// arguments are named by its own parameters, and the parameters it has
/// beyond the type's get its default values, which are inserted into calls
/// only before this point.
class BindThroughType : public Transform {
    const SpecializationInfo* info;

    /// A literal stands alike wherever it is written.
    static const IR::Expression* defaultValue(const IR::Parameter* param) {
        const auto* value = param->defaultValue;
        if (const auto* constant = value ? value->to<IR::Constant>() : nullptr) {
            // Each copy is typed by itself, as a default inserted anywhere else.
            if (constant->type->is<IR::Type_InfInt>())
                return new IR::Constant(constant->srcInfo, IR::Type_InfInt::get(),
                                        constant->value, constant->base);
            if (constant->type->is<IR::Type_Bits>()) return constant->clone();
            return nullptr;
        }
        if (const auto* literal = value ? value->to<IR::BoolLiteral>() : nullptr)
            return literal->clone();
        return nullptr;
    }

 public:
    explicit BindThroughType(const SpecializationInfo* info) : info(info) {
        setName("BindThroughType");
    }

    const IR::Node* postorder(IR::MethodCallExpression* call) override {
        const auto* member = call->method->to<IR::Member>();
        if (member == nullptr || member->member.name != "apply") return call;
        const auto* path = member->expr->to<IR::PathExpression>();
        if (path == nullptr) return call;
        auto it = info->throughType.find(path->path->name.name);
        if (it == info->throughType.end()) return call;
        const auto& through = it->second;
        const auto& typeParams = through.typeParameters->parameters;
        const auto& implParams = through.implementationParameters->parameters;
        ParameterSubstitution bound;
        bound.populate(through.typeParameters, call->arguments);
        // As written, the call already says what it means.
        bool needed = implParams.size() != typeParams.size();
        for (size_t i = 0; i < typeParams.size() && i < implParams.size(); ++i) {
            const auto* arg = bound.lookup(typeParams.at(i));
            if (arg != nullptr && !arg->name.name.isNullOrEmpty() &&
                arg->name.name != implParams.at(i)->name.name)
                needed = true;
        }
        if (!needed) return call;
        auto* arguments = new IR::Vector<IR::Argument>();
        for (size_t i = 0; i < implParams.size(); ++i) {
            const auto* implParam = implParams.at(i);
            if (i < typeParams.size()) {
                // A parameter the call leaves out is left out here too.
                if (const auto* arg = bound.lookup(typeParams.at(i)))
                    arguments->push_back(
                        new IR::Argument(arg->srcInfo, implParam->name, arg->expression));
                continue;
            }
            if (implParam->defaultValue == nullptr) continue;
            const auto* value = defaultValue(implParam);
            if (value == nullptr) {
                error(ErrorType::ERR_UNSUPPORTED,
                      "%1%%2% is applied through the type %3%, which has no parameter %4%; "
                      "only a literal default value can be passed for it",
                      call->srcInfo, through.implementationName, through.typeName, implParam);
                return call;
            }
            arguments->push_back(new IR::Argument(call->srcInfo, implParam->name, value));
        }
        LOG2("Bound " << call->arguments << " by " << through.typeParameters << " as "
                      << arguments);
        call->arguments = arguments;
        return call;
    }
};

}  // namespace

SpecializationInfo::SpecializationInfo(const IR::Node* invocation, const IR::IContainer* cont,
                                       const IR::Node* insertion)
    : specialized(cont),
      constructorArguments(new IR::Vector<IR::Argument>()),
      invocation(invocation),
      insertBefore(insertion) {
    INTERNAL_CHECK(cont != nullptr, "Null cont");
    INTERNAL_CHECK(invocation != nullptr, "Null invocation");
    INTERNAL_CHECK(insertion != nullptr, "Null insertion");
}

const IR::Type_Declaration* SpecializationInfo::synthesize(const DeclarationLookup* refMap) const {
    ParameterSubstitution substitution;
    substitution.populate(specialized->getConstructorParameters(), constructorArguments);
    TypeVariableSubstitution bindings;
    bindings.setBindings(invocation, specialized->getTypeParameters(), typeArguments);
    SubstituteParameters substitute(refMap, &substitution, &bindings);
    const auto* clone = specialized->getNode()->apply(substitute);
    INTERNAL_CHECK(clone != nullptr, "Null clone");
    if (!throughType.empty()) {
        BindThroughType bind(this);
        clone = clone->apply(bind);
    }
    // The copy keeps the name the program gave the original, for messages
    // and the control-plane names made of it, and stands where it does.
    IR::ID id(Util::SourceInfo(), name, originalName);
    const IR::Type_Declaration* result = nullptr;
    if (const auto* parser = clone->to<IR::P4Parser>()) {
        const auto* type =
            new IR::Type_Parser(id, parser->type->annotations,
                                new IR::TypeParameters(), parser->type->applyParams);
        IR::IndexedVector<IR::Declaration> locals = declarations;
        for (const auto* d : parser->parserLocals) locals.push_back(d);
        result = new IR::P4Parser(parser->srcInfo, id, type,
                                  new IR::ParameterList(), locals, parser->states);
    } else if (const auto* control = clone->to<IR::P4Control>()) {
        const auto* type = new IR::Type_Control(id,
                                                control->type->annotations,
                                                new IR::TypeParameters(),
                                                control->type->applyParams);
        IR::IndexedVector<IR::Declaration> locals = declarations;
        for (const auto* d : control->controlLocals) locals.push_back(d);
        result = new IR::P4Control(control->srcInfo, id, type,
                                   new IR::ParameterList(), locals, control->body);
    } else {
        INTERNAL_BUG("%1%: unexpected type", specialized);
    }
    LOG2("Created " << result);
    return result;
}

namespace {

SpecializationInfo* newInfo(const IR::Node* invocation, const IR::IContainer* container,
                            const IR::Node* insertion, NameGenerator* nameGen) {
    LOG2("Will specialize " << IR::dbp(invocation) << " of " << IR::dbp(container->getNode())
                            << " inserted after " << IR::dbp(insertion));
    auto* info = new SpecializationInfo(invocation, container, insertion);
    const auto* decl = container->getNode()->to<IR::IDeclaration>();
    INTERNAL_CHECK(decl != nullptr, "Null declaration");
    info->name = nameGen->newName(decl->getName().name.string());
    info->originalName = decl->getName().toString();
    return info;
}

/// A parser or control made for a parameter of a parser or control type
/// is recorded with that type's apply parameters.
void recordThroughType(SpecializationInfo* info, const IR::Argument* argument,
                       const IR::Argument* converted, const IR::Parameter* param,
                       DeclarationLookup* lookup, TypeMap* typeMap) {
    const auto* call = argument->expression->to<IR::ConstructorCallExpression>();
    const auto* path = converted->expression->to<IR::PathExpression>();
    if (call == nullptr || path == nullptr) return;
    const auto* ccc =
        ConstructorCall::resolve(call, lookup, typeMap)->to<ContainerConstructorCall>();
    const auto* implementation = ccc ? ccc->container->getNode()->to<IR::IApply>() : nullptr;
    if (implementation == nullptr) return;
    const IR::Type* type = typeMap->getType(param, false);
    if (const auto* canonical = type ? type->to<IR::Type_SpecializedCanonical>() : nullptr)
        type = canonical->substituted;
    const auto* apply = type ? type->to<IR::IApply>() : nullptr;
    if (apply == nullptr) return;
    cstring typeName = param->type->toString();
    if (const auto* declaration = type->to<IR::Type_Declaration>())
        typeName = declaration->getName().toString();
    info->throughType[path->path->name.name] = {typeName, apply->getApplyParameters(),
                                                implementation->getApplyParameters(),
                                                ccc->container->getName().toString()};
}

void bindArguments(SpecializationInfo* info, const IR::Vector<IR::Argument>* arguments,
                   const ParameterSubstitution& substitution, DeclarationLookup* lookup,
                   TypeMap* typeMap, NameGenerator* nameGen) {
    for (const auto* a : *arguments) {
        const IR::Parameter* param = nullptr;
        for (const auto* p : substitution.getParametersInArgumentOrder())
            if (substitution.lookup(p) == a) param = p;
        INTERNAL_CHECK(param != nullptr, "Null param");
        const auto* converted = convertArgument(a, info, param, nameGen);
        recordThroughType(info, a, converted, param, lookup, typeMap);
        info->constructorArguments->push_back(converted);
    }
}

}  // namespace

void SpecializationMap::addSpecialization(const IR::ConstructorCallExpression* invocation,
                                          const IR::IContainer* container,
                                          const IR::Node* insertion, DeclarationLookup* lookup,
                                          NameGenerator* nameGen) {
    auto* info = newInfo(invocation, container, insertion, nameGen);
    const auto* ccc = ConstructorCall::resolve(invocation, lookup, typeMap)
                          ->to<ContainerConstructorCall>();
    INTERNAL_CHECK(ccc != nullptr, "Null ccc");
    info->typeArguments = ccc->typeArguments;
    bindArguments(info, invocation->arguments, ccc->substitution, lookup, typeMap, nameGen);
    if (specializations.count(invocation) == 0) specializations.emplace(invocation, info);
}

void SpecializationMap::addSpecialization(const IR::Declaration_Instance* invocation,
                                          const IR::IContainer* container,
                                          const IR::Node* insertion, DeclarationLookup* lookup,
                                          NameGenerator* nameGen) {
    auto* info = newInfo(invocation, container, insertion, nameGen);
    if (const auto* ts = invocation->type->to<IR::Type_Specialized>()) {
        info->typeArguments = ts->arguments;
    } else {
        info->typeArguments = new IR::Vector<IR::Type>();
        INTERNAL_CHECK(invocation->type->is<IR::Type_Name>(), "Null type");
    }
    const Instantiation* inst = Instantiation::resolve(invocation, lookup, typeMap);
    bindArguments(info, invocation->arguments, inst->substitution, lookup, typeMap, nameGen);
    if (specializations.count(invocation) == 0) specializations.emplace(invocation, info);
}

IR::Vector<IR::Node>* SpecializationMap::getSpecializations(
    const IR::Node* node, const DeclarationLookup* refMap) const {
    IR::Vector<IR::Node>* result = nullptr;
    for (const auto& [invocation, info] : specializations) {
        if (info->insertBefore != node) continue;
        const auto* copy = info->synthesize(refMap);
        LOG2("Will insert " << IR::dbp(copy) << " before " << IR::dbp(node));
        if (result == nullptr) result = new IR::Vector<IR::Node>();
        result->push_back(copy);
    }
    return result;
}

namespace {

/// Type or constructor parameters: the container is the source of copies.
bool hasParameters(const IR::IContainer* container) {
    return !container->getTypeParameters()->parameters.empty() ||
           !container->getConstructorParameters()->parameters.empty();
}

}  // namespace

Visitor::profile_t FindSpecializations::init_apply(const IR::Node* root) {
    auto result = Inspector::init_apply(root);
    specMap->specializations.clear();
    root->apply(nameGen);
    return result;
}

bool FindSpecializations::noParameters(const IR::IContainer* container) const {
    return !hasParameters(container);
}

bool FindSpecializations::isSimpleConstant(const IR::Expression* expression,
                                           bool topLevel) const {
    INTERNAL_CHECK(expression != nullptr, "Null expr");
    if (expression->is<IR::Constant>() || expression->is<IR::BoolLiteral>()) return true;
    if (const auto* list = expression->to<IR::ListExpression>()) {
        for (const auto* c : list->components)
            if (!isSimpleConstant(c, topLevel)) return false;
        return true;
    }
    if (const auto* se = topLevel ? expression->to<IR::StructExpression>() : nullptr) {
        for (const auto* c : se->components)
            if (!isSimpleConstant(c->expression, topLevel)) return false;
        return true;
    }
    if (EnumInstance::resolve(expression, specMap->typeMap) != nullptr) return true;
    if (const auto* cce = expression->to<IR::ConstructorCallExpression>()) {
        for (const auto* a : *cce->arguments)
            if (!isSimpleConstant(a->expression, topLevel)) return false;
        return true;
    }
    // A block of the package is never inlined: a value left a parameter of
    // it would reach the back end unbound. Constant folding keeps a cast to
    // a new type (`(PortId_t) 3`), an error member and a constant of such a
    // type as written, and each of them means the same in the copy.
    if (!topLevel) return false;
    if (const auto* cast = expression->to<IR::Cast>()) return isSimpleConstant(cast->expr, true);
    if (const auto* member = expression->to<IR::Member>()) {
        const auto* type = specMap->typeMap->getType(expression, false);
        return member->expr->is<IR::TypeNameExpression>() && type != nullptr &&
               type->is<IR::Type_Error>();
    }
    if (const auto* path = expression->to<IR::PathExpression>()) {
        const auto* decl = getDeclaration(path->path, false);
        return decl != nullptr && decl->is<IR::Declaration_Constant>();
    }
    return false;
}

bool FindSpecializations::isTopLevelExtern(const IR::Expression* expression) const {
    const auto* path = expression->to<IR::PathExpression>();
    if (path == nullptr) return false;
    const auto* decl = getDeclaration(path->path, false);
    const auto* instance = decl != nullptr ? decl->to<IR::Declaration_Instance>() : nullptr;
    if (instance == nullptr) return false;
    const auto* type = specMap->typeMap->getType(instance, false);
    if (const auto* canonical = type ? type->to<IR::Type_SpecializedCanonical>() : nullptr)
        type = canonical->baseType;
    return type != nullptr && type->is<IR::Type_Extern>();
}

bool FindSpecializations::isTopLevel() const {
    return findContext<IR::P4Parser>() == nullptr && findContext<IR::P4Control>() == nullptr;
}

const IR::Node* FindSpecializations::findInsertionPoint() const {
    if (const auto* p = findContext<IR::P4Parser>()) return p;
    if (const auto* c = findContext<IR::P4Control>()) return c;
    if (const auto* d = findContext<IR::Declaration_Instance>()) return d;
    return nullptr;
}

void FindSpecializations::postorder(const IR::ConstructorCallExpression* expression) {
    if (expression->arguments->empty() && !expression->constructedType->is<IR::Type_Specialized>())
        return;
    const auto* ccc = ConstructorCall::resolve(expression, this, specMap->typeMap)
                          ->to<ContainerConstructorCall>();
    if (ccc == nullptr) return;
    // A block instantiated at the top level is never inlined, so an extern
    // instance or a struct value passed to it would stay a parameter, which
    // the back end does not see through; its copy names the instance and
    // holds the value instead.
    bool topLevel = isTopLevel();
    for (const auto* a : *expression->arguments)
        if (!isSimpleConstant(a->expression, topLevel) &&
            !(topLevel && isTopLevelExtern(a->expression)))
            return;
    const IR::Node* insertion = findInsertionPoint();
    if (ccc->container->is<IR::Type_Package>()) return;
    specMap->addSpecialization(expression, ccc->container, insertion, this, &nameGen);
}

void FindSpecializations::postorder(const IR::Declaration_Instance* instance) {
    if (instance->arguments->empty() && !instance->type->is<IR::Type_Specialized>()) return;
    specMap->typeMap->getType(instance, true);
    bool topLevel = isTopLevel();
    for (const auto* a : *instance->arguments)
        if (!isSimpleConstant(a->expression, topLevel)) return;
    // An array holds extern instances: no parser or control to specialize.
    if (instance->type->is<IR::Type_Array>()) return;
    const IR::Path* path = nullptr;
    if (const auto* tn = instance->type->to<IR::Type_Name>())
        path = tn->path;
    else if (const auto* ts = instance->type->to<IR::Type_Specialized>())
        path = ts->baseType->path;
    else
        INTERNAL_BUG("%1%: unexpected type", instance->type);
    const IR::IDeclaration* decl = getDeclaration(path, true);
    if (!decl->is<IR::P4Parser>() && !decl->is<IR::P4Control>()) return;
    const IR::Node* insertion = findInsertionPoint();
    if (insertion == nullptr) insertion = instance;
    specMap->addSpecialization(instance, decl->to<IR::IContainer>(), insertion, this, &nameGen);
}

Visitor::profile_t Specialize::init_apply(const IR::Node* root) {
    auto result = Transform::init_apply(root);
    refMap.clear();
    // A converted P4_14 program keeps its P4_14 positions, which say
    // nothing of declaration order.
    refMap.setIsV1(QZMContext::inputIsP4_14());
    ResolveReferences resolve(&refMap);
    root->apply(resolve);
    return result;
}

// The copies of a container share the nodes that no argument changed, so
// an instance in a copy can be an instance of the original too; rewritten
// there, it would name a copy declared after the original.
const IR::Node* Specialize::preorder(IR::P4Parser* parser) {
    if (hasParameters(parser)) prune();
    return parser;
}

const IR::Node* Specialize::preorder(IR::P4Control* control) {
    if (hasParameters(control)) prune();
    return control;
}

const IR::Node* Specialize::postorder(IR::ConstructorCallExpression* expression) {
    auto it = specMap->specializations.find(getOriginal());
    if (it == specMap->specializations.end() || it->second->name.isNullOrEmpty())
        return expression;
    const auto* type = new IR::Type_Name(IR::ID(it->second->name));
    auto* result = new IR::ConstructorCallExpression(expression->srcInfo, type,
                                                     new IR::Vector<IR::Argument>());
    LOG2("Replaced " << expression << " with " << result);
    return result;
}

const IR::Node* Specialize::postorder(IR::Declaration_Instance* instance) {
    const IR::Node* result = instance;
    auto it = specMap->specializations.find(getOriginal());
    if (it != specMap->specializations.end() && !it->second->name.isNullOrEmpty()) {
        auto* replaced = new IR::Declaration_Instance(
            instance->srcInfo, instance->name, instance->annotations,
            new IR::Type_Name(IR::ID(it->second->name)), new IR::Vector<IR::Argument>(),
            instance->initializer);
        LOG2("Replaced " << instance << " with " << replaced);
        result = replaced;
    }
    return instantiate(result);
}

const IR::Node* Specialize::instantiate(const IR::Node* node) {
    auto* copies = specMap->getSpecializations(getOriginal(), &refMap);
    if (copies == nullptr) return node;
    LOG2(copies->size() << " instantiations before " << IR::dbp(node));
    copies->push_back(node);
    return copies;
}

SpecializeAll::SpecializeAll(TypeMap* typeMap, FrontEndPolicy* policy, bool keepUnused) {
    setName("SpecializeAll");
    setStopOnError(true);
    specMap.typeMap = typeMap;
    // The removal is silent: what goes here became unused through the
    // simplifications before it (a table applied only in a dead branch), not
    // as the program was written. Copying always leaves the originals behind.
    addPasses({new ConstantFolding(typeMap, true, nullptr, policy->getConstantFoldingPolicy()),
               new TypeChecking(nullptr, typeMap, false), new FindSpecializations(&specMap),
               new Specialize(&specMap), new TypeInference(typeMap, false, true, false),
               // A copy made for type arguments can name generic structs at
               // them (Pair<T> at T = bit<8>), and call generic functions at
               // them, which the front end specialised only as written; a
               // function's copy can name such structs in turn.
               new PassIf([this] { return !specMap.specializations.empty(); },
                          {new PassRepeated({new SpecializeGenericTypes(typeMap),
                                             new TypeInference(typeMap, false, true, false),
                                             new SpecializeGenericFunctions(typeMap)})}),
               new PassIf(
                   [this, keepUnused] { return !keepUnused || !specMap.specializations.empty(); },
                   {new RemoveAllUnusedDeclarations(*policy, false)})});
}

}  // namespace P4
