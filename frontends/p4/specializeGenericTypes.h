/*
 * Three passes work through one TypeSpecializationMap, which SpecializeGenericTypes owns and lends
 * to them by pointer. An entry grows as they run: the finder creates it with a name and type
 * arguments, CreateSpecializedTypes sets its replacement and completes the names it must follow,
 * nextAvailable marks it inserted, and ReplaceTypeUses acts only on marked entries. The map lives
 * through all rounds, so a signature keeps its entry and its name from one round to the next.
 */
#ifndef FRONTENDS_P4_SPECIALIZEGENERICTYPES_H_
#define FRONTENDS_P4_SPECIALIZEGENERICTYPES_H_

#include <optional>
#include <set>
#include <vector>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"
#include "lib/dbprint.h"
#include "lib/ordered_map.h"

namespace P4 {

/// One specialization: the generic type's name and the text of each type
/// argument.
struct SpecSignature {
    cstring name;
    // In source order, as text; the length takes part in the comparison.
    std::vector<cstring> arguments;

    /// Absent when an argument contains a type variable.
    static std::optional<SpecSignature> get(const IR::Type_Specialized* use);
    /// The candidate name of the new type, such as S_bit8.
    std::string candidateName() const;
    // Needed because signatures are the keys of TypeSpecializationMap.
    bool operator<(const SpecSignature& other) const;
};

std::string toString(const SpecSignature& signature);

struct TypeSpecialization : public IHasDbPrint {
    cstring name;
    // The first use met with this signature; later ones share the entry.
    const IR::Type_Specialized* specialized;
    const IR::Type_StructLike* declaration;
    // Null between the finder's run and CreateSpecializedTypes, so code that reads it has to allow
    // for that or check.
    const IR::Type_StructLike* replacement = nullptr;
    /// Top-level declarations that must come first.
    std::set<cstring> insertion;
    // Must not be null, which the constructor checks; the type parameters are bound to these.
    const IR::Vector<IR::Type>* argTypes;
    // Once set it stays set, which keeps later rounds from placing the type again.
    bool inserted = false;

    TypeSpecialization(cstring name, const IR::Type_Specialized* specialized,
                       const IR::Type_StructLike* declaration, std::set<cstring> insertion,
                       const IR::Vector<IR::Type>* argTypes);
    void dbprint(std::ostream& out) const override;
};

struct TypeSpecializationMap : public IHasDbPrint {
    TypeMap* typeMap = nullptr;
    ordered_map<SpecSignature, TypeSpecialization*> map;

    void add(const IR::Type_Specialized* use, const IR::Type_StructLike* decl,
             NameGenerator* nameGen);
    TypeSpecialization* get(const IR::Type_Specialized* use) const;
    void fillInsertionSet(const IR::Type_StructLike* decl, std::set<cstring>& insertion);
    // Has to be called for each type declaration in program order, placed copies included, or
    // entries that wait for it are never released.
    void markDefined(const IR::Type_Declaration* declaration);
    // Changes the entry it returns, so a result that is not used is lost; null means that none is
    // ready now, though some may still be waiting.
    const IR::Type_StructLike* nextAvailable();
    void dbprint(std::ostream& out) const override;
};

class FindTypeSpecializations : public Inspector, public ResolutionContext {
    TypeSpecializationMap* specMap;
    MinimalNameGenerator nameGen;

 public:
    explicit FindTypeSpecializations(TypeSpecializationMap* specMap) : specMap(specMap) {
        setName("FindTypeSpecializations");
    }
    profile_t init_apply(const IR::Node* root) override;
    void postorder(const IR::Type_Specialized* type) override;
};

// Does two jobs in one walk: copies are built at the uses, then placed when the walk gets back to
// the program node.
class CreateSpecializedTypes : public Modifier, public ResolutionContext {
    TypeSpecializationMap* specMap;

 public:
    explicit CreateSpecializedTypes(TypeSpecializationMap* specMap) : specMap(specMap) {
        setName("CreateSpecializedTypes");
    }
    void postorder(IR::Type_Specialized* type) override;
    void postorder(IR::P4Program* program) override;
};

class ReplaceTypeUses : public Transform {
    TypeSpecializationMap* specMap;

 public:
    explicit ReplaceTypeUses(TypeSpecializationMap* specMap) : specMap(specMap) {
        setName("ReplaceTypeUses");
    }
    const IR::Node* postorder(IR::Type_Specialized* type) override;
    const IR::Node* postorder(IR::StructExpression* expression) override;
};

/// Replaces the uses of generic struct, header and header-union types with
/// concrete arguments by non-generic copies, one per signature.
class SpecializeGenericTypes : public PassRepeated {
    // A member, since the passes built in the constructor keep its address.
    TypeSpecializationMap specMap;

 public:
    explicit SpecializeGenericTypes(TypeMap* typeMap);
};

}  // namespace P4

#endif  // FRONTENDS_P4_SPECIALIZEGENERICTYPES_H_
