/*
 * Gives generic struct-like types used with concrete arguments a non-generic copy, places the copy
 * in the program and then points uses at it. FindTypeSpecializations records one entry per
 * signature in the shared TypeSpecializationMap, CreateSpecializedTypes builds the copy and adds
 * it to the top-level objects, and ReplaceTypeUses reads the entries that were placed. A copy must
 * follow the declarations it names, so an entry carries a set of names still awaited, which
 * shrinks as the program's objects are walked in order. The finder reads the type map, so type
 * checking comes before it in every round.
 */
#include "frontends/p4/specializeGenericTypes.h"

#include "frontends/p4/specializeGenericFunctions.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

namespace {

class ContainsTypeVariable : public Inspector {
 public:
    // Not reset between runs, so each query needs a fresh visitor, as containsTypeVariable makes.
    bool contains = false;
    // A parameter list only declares variables; with it skipped, just a variable used elsewhere in
    // the type counts.
    bool preorder(const IR::TypeParameters*) override { return false; }
    bool preorder(const IR::Type_Var*) override {
        contains = true;
        return false;
    }
};

bool containsTypeVariable(const IR::Node* node) {
    ContainsTypeVariable ctv;
    node->apply(ctv);
    return ctv.contains;
}

}  // namespace

std::optional<SpecSignature> SpecSignature::get(const IR::Type_Specialized* use) {
    SpecSignature result;
    for (const auto* a : *use->arguments) {
        // One open argument is enough to give up the whole signature: S<bit<8>, T> with T a type
        // variable names no single concrete type.
        if (containsTypeVariable(a)) return std::nullopt;
        result.arguments.push_back(a->toString());
    }
    result.name = use->baseType->path->name.name;
    return result;
}

// Flattens the signature into one word: the name S with the argument text "G<A,B>" gives S_GA_B.
// Different signatures can flatten alike (an argument named GA_B gives the same word), so the
// result is only a proposal for the name generator.
std::string SpecSignature::candidateName() const {
    std::string result = name.isNull() ? "<null>" : name.string();
    for (cstring a : arguments) {
        result += "_";
        for (char c : a.string()) {
            if (c == '<' || c == '>' || c == ' ') continue;
            result += (c == ',' || c == '.') ? '_' : c;
        }
    }
    return result;
}

// Orders by name, then by the first argument that differs, then by length, so S<A> comes before
// S<A,B>. Arguments compare as text, not as numbers: "bit<16>" sorts before "bit<8>".
bool SpecSignature::operator<(const SpecSignature& other) const {
    if (name != other.name) return name.string() < other.name.string();
    size_t n = std::min(arguments.size(), other.arguments.size());
    for (size_t i = 0; i < n; i++) {
        if (arguments[i] == other.arguments[i]) continue;
        return arguments[i].string() < other.arguments[i].string();
    }
    return arguments.size() < other.arguments.size();
}

std::string toString(const SpecSignature& signature) {
    std::string result = signature.name.string() + "<";
    for (size_t i = 0; i < signature.arguments.size(); i++) {
        if (i > 0) result += ",";
        result += signature.arguments[i].string();
    }
    return result + ">";
}

TypeSpecialization::TypeSpecialization(cstring name, const IR::Type_Specialized* specialized,
                                       const IR::Type_StructLike* declaration,
                                       std::set<cstring> insertion,
                                       const IR::Vector<IR::Type>* argTypes)
    : name(name),
      specialized(specialized),
      declaration(declaration),
      insertion(std::move(insertion)),
      argTypes(argTypes) {
    INTERNAL_CHECK(argTypes != nullptr, "Null argTypes");
}

void TypeSpecialization::dbprint(std::ostream& out) const {
    out << "Specializing:" << IR::dbp(specialized) << " from " << IR::dbp(declaration) << " as "
        << IR::dbp(replacement) << " inserted at (";
    // Two names print as "( A, B )" and an empty set as "()".
    const char* separator = " ";
    for (cstring n : insertion) {
        out << separator << n;
        separator = ", ";
    }
    if (!insertion.empty()) out << " ";
    out << ")";
}

void TypeSpecializationMap::add(const IR::Type_Specialized* use, const IR::Type_StructLike* decl,
                                NameGenerator* nameGen) {
    auto signature = SpecSignature::get(use);
    // The first use with a signature decides the entry. This test comes before newName, so a
    // repeated use takes up no further name.
    if (!signature || map.count(*signature) != 0) return;
    cstring name = nameGen->newName(signature->candidateName());
    LOG3("Found to specialize: " << IR::dbp(use) << " with name " << name << " insert after "
                                 << IR::dbp(decl));
    // The awaited set starts with the generic type's own name, which keeps the copy from being
    // placed ahead of the declaration it is made from.
    map.emplace(*signature, new TypeSpecialization(name, use, decl, {decl->name.name},
                                                   use->arguments));
}

// Null means either that an argument contains a type variable or that no use with this signature
// was recorded; callers leave the use alone in both cases.
TypeSpecialization* TypeSpecializationMap::get(const IR::Type_Specialized* use) const {
    auto signature = SpecSignature::get(use);
    if (!signature) return nullptr;
    auto it = map.find(*signature);
    return it == map.end() ? nullptr : it->second;
}

// Expects the copy, after substitution, so that it finds the names of the actual arguments: for
// S<H> with a field of type T the set gains H. A name that no top-level type declaration bears
// stays in the set and keeps the copy out of the program.
void TypeSpecializationMap::fillInsertionSet(const IR::Type_StructLike* decl,
                                             std::set<cstring>& insertion) {
    forAllMatching<IR::Type_Name>(decl, [&](const IR::Type_Name* tn) {
        LOG4("TSM: " << decl->toString() << " to be inserted after " << tn->path->name.name);
        insertion.insert(tn->path->name.name);
    });
    forAllMatching<IR::Type_Specialized>(decl, [&](const IR::Type_Specialized* ts) {
        // A nested generic use that has an entry of its own makes this copy wait for that entry's
        // copy too.
        if (const auto* entry = get(ts)) {
            LOG4("TSM: " << decl->toString() << " to be inserted after " << entry->name);
            insertion.insert(entry->name);
        }
    });
}

void TypeSpecializationMap::markDefined(const IR::Type_Declaration* declaration) {
    for (auto& [signature, entry] : map)
        if (!entry->inserted) entry->insertion.erase(declaration->name.name);
}

const IR::Type_StructLike* TypeSpecializationMap::nextAvailable() {
    for (auto& [signature, entry] : map) {
        if (entry->inserted || !entry->insertion.empty()) continue;
        // Marked before it is handed out, so no entry is returned twice, in this round or a later
        // one, and the loop that places copies comes to an end.
        entry->inserted = true;
        return entry->replacement;
    }
    return nullptr;
}

void TypeSpecializationMap::dbprint(std::ostream& out) const {
    for (const auto& [signature, entry] : map) {
        out << toString(signature) << " => ";
        entry->dbprint(out);
        out << std::endl;
    }
}

Visitor::profile_t FindTypeSpecializations::init_apply(const IR::Node* root) {
    auto result = Inspector::init_apply(root);
    // The generator walks the whole program before the first use is visited, so that the names add
    // asks for can avoid those already taken.
    root->apply(nameGen);
    return result;
}

void FindTypeSpecializations::postorder(const IR::Type_Specialized* type) {
    // With true, a failed lookup is not reported by a null result, hence no null check on decl.
    const IR::IDeclaration* decl = getDeclaration(type->baseType->path, true);
    const auto* st = decl->to<IR::Type_StructLike>();
    if (st == nullptr || st->typeParameters->parameters.empty()) return;
    for (const auto* a : *type->arguments) {
        // The argument's type comes from the type map because a variable written T is only a name
        // in the source; its type there shows that S<T> inside another generic declaration is
        // still open.
        const IR::Type* argType = specMap->typeMap->getTypeType(a, true);
        if (containsTypeVariable(argType)) return;
    }
    specMap->add(type, st, &nameGen);
}

void CreateSpecializedTypes::postorder(IR::Type_Specialized*) {
    const auto* original = getOriginal<IR::Type_Specialized>();
    TypeSpecialization* entry = specMap->get(original);
    if (entry == nullptr) return;
    const IR::IDeclaration* found = getDeclaration(original->baseType->path, false);
    const auto* decl = found == nullptr ? nullptr : found->to<IR::Type_Declaration>();
    INTERNAL_CHECK(decl != nullptr, "Could not get declaration for %1%", original);
    const auto* generic = decl->to<IR::IMayBeGenericType>();
    INTERNAL_CHECK(generic != nullptr, "Not a generic declaration: %1%", decl);
    TypeVariableSubstitution bindings;
    // Parameters and arguments pair up by position: for S<T> used as S<bit<8>>, T is bound to
    // bit<8>.
    bindings.setBindings(decl, generic->getTypeParameters(), entry->argTypes);
    INTERNAL_CHECK(specMap->typeMap != nullptr, "Null typeMap");
    TypeSubstitutionVisitor substitute(specMap->typeMap, &bindings);
    substitute.setCalledBy(this);
    const auto* result = decl->apply(substitute)->to<IR::Type_StructLike>();
    // IR nodes are shared and const, so the renaming below is done on a clone.
    auto* replacement = static_cast<IR::Type_StructLike*>(result->clone());
    // Name and original name are both the new one, so the copy's identifier keeps no trace of the
    // generic type's.
    replacement->name = IR::ID(Util::SourceInfo(), entry->name, entry->name);
    // An empty list makes the copy non-generic, and the finder passes over types without
    // parameters.
    replacement->typeParameters = new IR::TypeParameters();
    entry->replacement = replacement;
    // The program node's postorder runs after those of its children, so the sets are filled by the
    // time copies are placed.
    specMap->fillInsertionSet(replacement, entry->insertion);
    LOG3("CST: Specializing " << IR::dbp(decl) << " with [" << &bindings << "] as "
                              << IR::dbp(replacement));
}

// Rebuilds the object list with each copy at the first point where nothing it awaits is left. With
// objects S, H, main and a use S<H>, the copy awaits S and H; S leaves only H, H empties the set,
// and the copy lands between H and main.
void CreateSpecializedTypes::postorder(IR::P4Program* program) {
    IR::Vector<IR::Node> objects;
    for (const auto* node : program->objects) {
        objects.push_back(node);
        const auto* decl = node->to<IR::Type_Declaration>();
        if (decl == nullptr) continue;
        specMap->markDefined(decl);
        // A placed copy may be what another one waits for, so the search is repeated until no
        // entry is ready.
        while (const auto* next = specMap->nextAvailable()) {
            LOG2("CST: Will insert " << IR::dbp(next) << " after "
                                     << IR::dbp(objects.at(objects.size() - 1)));
            objects.push_back(next);
            specMap->markDefined(next);
        }
    }
    program->objects = objects;
}

// Only a type that was placed in the program replaces its uses; the others
// keep naming the generic type, which type checking can still see.
const IR::Node* ReplaceTypeUses::postorder(IR::Type_Specialized* type) {
    const TypeSpecialization* entry = specMap->get(type);
    if (entry == nullptr || !entry->inserted) return type;
    INTERNAL_CHECK(entry->replacement != nullptr, "Missing replacement %1% -> %2%", type,
                   entry->name);
    LOG3("RTU Replacing " << IR::dbp(type) << " with " << IR::dbp(entry->replacement));
    // The use becomes a reference to the new type by name, not a second declaration of it.
    return entry->replacement->getP4Type();
}

const IR::Node* ReplaceTypeUses::postorder(IR::StructExpression* expression) {
    // Must come before the check for a missing type: expressions in an unstructured annotation may
    // have none, and that is no error.
    if (const auto* annotation = findContext<IR::Annotation>()) {
        if (!annotation->structured) return expression;
    }
    // Children are rewritten before this runs, so the clone's structType may already name the new
    // type; the original still shows the generic use.
    const auto* original = getOriginal<IR::StructExpression>();
    if (original->structType == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%: could not infer a type for expression; please specify it explicitly",
              expression);
        return expression;
    }
    const auto* ts = original->structType->to<IR::Type_Specialized>();
    if (ts == nullptr) return expression;
    const TypeSpecialization* entry = specMap->get(ts);
    if (entry == nullptr || !entry->inserted || entry->replacement == nullptr) return expression;
    LOG3("RTU Replacing " << IR::dbp(expression->structType) << " with "
                          << IR::dbp(entry->replacement));
    expression->structType = entry->replacement->getP4Type();
    return expression;
}

// One round may not be enough: if S<T> has a field of type G<T>, the copy for S<bit<8>> brings in
// the use G<bit<8>>, which only the next round's finder can meet. ReplaceTypeUses runs once, after
// the rounds have settled.
SpecializeGenericTypes::SpecializeGenericTypes(TypeMap* typeMap) {
    setName("SpecializeGenericTypes");
    specMap.typeMap = typeMap;
    // The map is emptied only when a step changed the program: a program
    // without generic types keeps the types it came with.
    addPasses({new PassRepeated({new TypeChecking(nullptr, typeMap, false),
                                 new FindTypeSpecializations(&specMap),
                                 new CreateSpecializedTypes(&specMap),
                                 new ClearTypeMap(typeMap)}),
               new TypeChecking(nullptr, typeMap, false), new ReplaceTypeUses(&specMap),
               new ClearTypeMap(typeMap)});
}

}  // namespace P4
