/*
 * Gives each call of a generic function with concrete type arguments its own copy of that
 * function, free of type variables. The finder records such calls by node, choosing for each a
 * fresh name and the declaration its copy must precede. The rewriter then walks the same tree:
 * leaving a generic function builds its copies, reaching a recorded declaration places the
 * finished ones before it, and leaving a call redirects it if its copy was placed. Both passes
 * share one map keyed by node pointers, so nothing may change the tree between them.
 */
#include "frontends/p4/specializeGenericFunctions.h"

#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

TypeSubstitutionVisitor::TypeSubstitutionVisitor(const TypeMap* typeMap,
                                                 TypeVariableSubstitution* bindings)
    : TypeVariableSubstitutionVisitor(bindings, false, false), typeMap(typeMap) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    setName("TypeSubstitutionVisitor");
}

// The new node carries no type, so a type worked out for the generic body, which may mention a
// type variable, is not taken over into the copy.
const IR::Node* TypeSubstitutionVisitor::postorder(IR::PathExpression* path) {
    return new IR::PathExpression(path->srcInfo, IR::Type_Unknown::get(),
                                  path->path->clone()->to<IR::Path>());
}

const IR::Node* TypeSubstitutionVisitor::postorder(IR::Type_Name* type) {
    // The type map knows the node as it stood before this walk cloned it, so the lookup needs the
    // original, not `type`.
    const IR::Type* t = typeMap->getTypeType(getOriginal<IR::Type_Name>(), true);
    if (const auto* var = t->to<IR::ITypeVar>()) {
        LOG3("Replacing " << var);
        return replacement(var, type);
    }
    return type;
}

IR::Vector<IR::Node>* FunctionSpecializationMap::getInsertions(const IR::Node* node) {
    IR::Vector<IR::Node>* result = nullptr;
    for (const auto& [call, spec] : map) {
        // Recording the entry in `inserted` below keeps a copy from being placed twice and is also
        // what lets the call be redirected.
        if (inserted.count(spec) != 0 || spec->insertBefore != node) continue;
        // A copy not made yet stays for a later walk.
        if (spec->specialized == nullptr) continue;
        LOG2("Will insert " << IR::dbp(spec->specialized) << " before " << IR::dbp(node));
        if (result == nullptr) result = new IR::Vector<IR::Node>();
        result->push_back(spec->specialized);
        inserted.insert(spec);
    }
    return result;
}

Visitor::profile_t FindFunctionSpecializations::init_apply(const IR::Node* root) {
    auto result = Inspector::init_apply(root);
    // The generator must see the names in the program before it is asked for new ones.
    root->apply(nameGen);
    return result;
}

// Always goes on into the arguments: a generic call may stand inside any
// other call, `g(id(x))`.
bool FindFunctionSpecializations::preorder(const IR::MethodCallExpression* call) {
    if (call->typeArguments->empty()) return true;
    for (const auto* t : *call->typeArguments) {
        // With a type variable as argument, as in `g<T>(x)` inside a generic `f<T>`, there is
        // nothing concrete to copy for yet; once `f` is copied at bit<8>, the call there reads
        // `g<bit<8>>(x)`.
        const IR::Type* type = specMap->typeMap->getTypeType(t, true);
        if (type->is<IR::ITypeVar>()) return true;
    }
    const IR::Node* insert = findContext<IR::P4Parser>();
    // An abstract method stands in its instance's initializer, which holds
    // no other functions: the copy goes before the control or the instance.
    if (insert == nullptr && findContext<IR::Declaration_Instance>() == nullptr)
        insert = findContext<IR::Function>();
    // The outermost holder wins: for a call in an action of a control the copy goes before the
    // control, and the action is used only when nothing else encloses the call.
    if (insert == nullptr) insert = findContext<IR::P4Control>();
    if (insert == nullptr) insert = findContext<IR::Declaration_Constant>();
    if (insert == nullptr) insert = findContext<IR::Declaration_Instance>();
    if (insert == nullptr) insert = findContext<IR::P4Action>();
    INTERNAL_CHECK(insert != nullptr, "Null insert");
    const MethodInstance* mi = MethodInstance::resolve(call, this, specMap->typeMap);
    const auto* fc = mi->to<FunctionCall>();
    if (fc == nullptr) return true;
    LOG3("Will specialize " << call);
    cstring name = nameGen.newName(fc->function->name.name.string());
    // The key is the call node, so two separate calls of `id<bit<8>>` get two copies with
    // different names.
    if (specMap->map.count(call) == 0)
        specMap->map.emplace(call, new FunctionSpecialization(name, fc->function, call, insert));
    return true;
}

bool SpecializeFunctions::atTopLevel() const {
    const Visitor_Context* c = getContext();
    return c != nullptr && c->node->is<IR::P4Program>();
}

// The returned vector ends with `node` itself, which the walk then visits again as an element.
// `wrapped` recognises it on that second visit, so it is not expanded again, and leads back to the
// node the finder recorded.
const IR::Node* SpecializeFunctions::insert(const IR::Node* node) {
    const IR::Node* original = getOriginal();
    auto it = wrapped.find(original);
    if (it != wrapped.end()) return node;
    auto* copies = specMap->getInsertions(original);
    if (copies == nullptr) return node;
    LOG2(copies->size() << " instantiations before " << IR::dbp(node));
    copies->push_back(node);
    wrapped.emplace(node, original);
    return copies;
}

const IR::Node* SpecializeFunctions::preorder(IR::Function* function) { return insert(function); }

// Calls at top level outside every parser, control and function have their
// copies placed before the declaration that holds them too.
const IR::Node* SpecializeFunctions::preorder(IR::P4Action* action) {
    return atTopLevel() ? insert(action) : action;
}

const IR::Node* SpecializeFunctions::preorder(IR::Declaration_Constant* constant) {
    return atTopLevel() ? insert(constant) : constant;
}

const IR::Node* SpecializeFunctions::preorder(IR::Declaration_Instance* instance) {
    return atTopLevel() ? insert(instance) : instance;
}

const IR::Node* SpecializeFunctions::postorder(IR::Function* function) {
    const IR::Node* original = getOriginal();
    // A function that had copies placed before it is visited here under its clone, while
    // `spec->function` still points to the recorded node.
    if (auto it = wrapped.find(original); it != wrapped.end()) original = it->second;
    for (auto& [call, spec] : specMap->map) {
        // One generic function may serve several calls, so the whole map is searched and each
        // match gets a copy with its own bindings.
        if (spec->function != original) continue;
        auto* bindings = new TypeVariableSubstitution();
        bindings->setBindings(function, spec->function->type->typeParameters,
                              spec->invocation->typeArguments);
        LOG3("Substitution " << bindings);
        TypeSubstitutionVisitor substitute(specMap->typeMap, bindings);
        substitute.setCalledBy(this);
        const auto* result = spec->function->apply(substitute)->to<IR::Function>();
        // Messages name the copy as the program wrote the function, and where.
        const IR::ID& written = spec->function->name;
        spec->specialized = new IR::Function(result->srcInfo,
                                             IR::ID(written.srcInfo, spec->name, written.toString()),
                                             result->annotations, result->type, result->body);
        LOG3("Specializing " << spec->function << " as " << spec->specialized);
    }
    return function;
}

const IR::Node* SpecializeFunctions::postorder(IR::MethodCallExpression* call) {
    const auto* original = getOriginal<IR::MethodCallExpression>();
    auto it = specMap->map.find(original);
    // Only a call whose copy was placed before it is redirected; the others
    // stay generic for a later round.
    if (it == specMap->map.end() || specMap->inserted.count(it->second) == 0) return call;
    cstring name = it->second->name;
    cstring written = it->second->function->name.toString();
    LOG3("Substituting call to " << call->method << " with " << name);
    call->method = new IR::PathExpression(
        call->srcInfo, IR::Type_Unknown::get(),
        new IR::Path(call->srcInfo, IR::ID(Util::SourceInfo(), name, written)));
    // The copy takes no type arguments, and with the list empty the finder passes over this call
    // in a later round.
    call->typeArguments = new IR::Vector<IR::Type>();
    return call;
}

SpecializeGenericFunctions::SpecializeGenericFunctions(TypeMap* typeMap) {
    setName("SpecializeGenericFunctions");
    specMap.typeMap = typeMap;
    // The finder resolves calls and type arguments through the type map, so type checking has to
    // come first.
    addPasses({new TypeChecking(nullptr, typeMap, false), new FindFunctionSpecializations(&specMap),
               new SpecializeFunctions(&specMap)});
}

}  // namespace P4
