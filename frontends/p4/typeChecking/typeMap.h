#ifndef FRONTENDS_P4_TYPECHECKING_TYPEMAP_H_
#define FRONTENDS_P4_TYPECHECKING_TYPEMAP_H_

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"
#include "frontends/common/resolveReferences/programMap.h"
#include "frontends/p4/typeChecking/typeSubstitution.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/hvec_map.h"

namespace P4 {

/// The types found for the nodes of one program, their left-value and
/// constant marks, the type-variable bindings found so far and the canonical
/// instances of the structural types.
class TypeMap final : public ProgramMap {
    /// Canonical instances of one kind (tuple, list, P4 list, array), in the
    /// order they were first seen, and grouped by `structuralHash`, each group
    /// in the same order: equivalent types share a hash, so the first
    /// equivalent instance is found without comparing against all of them.
    struct CanonicalInstances {
        std::vector<const IR::Type*> all;
        absl::flat_hash_map<size_t, std::vector<const IR::Type*>> byHash;
    };
    CanonicalInstances tupleInstances;
    CanonicalInstances arrayInstances;
    CanonicalInstances p4ListInstances;
    CanonicalInstances listInstances;
    /// Hashes of the composite types seen; types never change once built.
    absl::flat_hash_map<const IR::Type*, size_t> hashes;
    TypeVariableSubstitution bindings;
    // Asked for at every call by every pass that looks at calls, and built
    // anew at each ask otherwise: per applicable object the signature of its
    // `apply`, per generic method type and type arguments its typed
    // specialization. Emptied with the map.
    absl::flat_hash_map<const IR::IApply*, const IR::Type_Method*> applyMethodTypes;
    std::map<std::pair<const IR::Node*, const IR::Node*>, const IR::Type*> specializations;
    /// The copies with canonical field types of declared struct-like types,
    /// kept across `clear`: every full type inference would otherwise copy
    /// every field of every such type again. A copy answers for its
    /// declared type (nodes never change) only while the field types still
    /// canonicalize to the copy's; one not asked for between two clears is
    /// dropped at the second.
    struct FieldsCopy {
        const IR::Type_StructLike* copy;
        uint32_t generation;
    };
    absl::flat_hash_map<const IR::Type_StructLike*, FieldsCopy> fieldsCopies;
    uint32_t generation = 0;
    /// The canonical forms found since the last `clear` for tuple, list, P4
    /// list and array types, each canonical form also standing for itself:
    /// canonicalizing one again would walk every level below it, and in a
    /// deeply nested type every level asks for the one below. Emptied with
    /// the map, as the forms depend on the types the map holds.
    absl::flat_hash_map<const IR::Type*, const IR::Type*> canonicalForms;

 public:
    /// How a name read while typing a subtree was looked up, so that the
    /// lookup can be made again where the subtree stands; or a node of the
    /// subtree whose entry was made before the subtree was typed.
    enum class Reading : uint8_t { Value, Type, MatchKind, TypedBefore };
    struct Read {
        const IR::Node* node;  // the declaration found, or the node typed before
        const IR::Path* path;
        Reading how;
    };
    /// One binding of a substitution found.
    using Binding = std::pair<const IR::ITypeVar*, const IR::Type*>;
    /// What typing one node's subtree added to the map: ranges of entries in
    /// insertion order, of the reads and of the bindings found.
    struct Checkpoint {
        uint32_t types[2], leftValues[2], constants[2], reads[2], substitutions[2];
        /// Where the node stood: what the rules that look at enclosing nodes saw.
        size_t context;
        bool indicesChecked;
        /// The expressions of the subtree hold the types recorded for them.
        bool typesApplied;
        /// Type variables were bound, and the substitutions not kept.
        bool bindingsDropped;
    };
    /// Typings of one generation: what the map held between two clears.
    /// Insertion-ordered, so that the debug print never depends on addresses.
    struct Typings {
        hvec_map<const IR::Node*, const IR::Type*> nodeTypes;
        hvec_map<const IR::Expression*, bool> leftValueMarks;
        hvec_map<const IR::Expression*, bool> constantMarks;
        std::vector<Read> reads;
        std::vector<Binding> substitutions;
        absl::flat_hash_map<const IR::Node*, Checkpoint> checkpoints;
        /// Nodes, other than checkpoints, made to hold the recorded types of
        /// their subtrees (by giving an expression its type from the map).
        absl::flat_hash_set<const IR::Node*> applied;
        void clear();
    };

 private:
    /// The typings since the last clear.
    Typings current;
    /// The typings up to the last clear, kept until the next walk of a whole
    /// program has taken over what still holds of them: a subtree no pass
    /// has changed, whose names denote the same declarations of the same
    /// types, has the types it had.
    Typings previous;
    struct Open {
        const IR::Node* node;
        Checkpoint checkpoint;
        unsigned diagnostics;
        bool keep;  // false once it read what cannot be checked again
    };
    /// The checkpoints being typed, innermost last.
    std::vector<Open> open;
    /// The size of the map when the walk under way began.
    size_t walkStart = 0;
    /// Whether the walk under way keeps the substitutions it finds.
    bool keepBindings = true;
    Checkpoint startCheckpoint(size_t context, bool indicesChecked) const;
    /// Closes the ranges of `checkpoint` here and records it for `node`.
    void endCheckpoint(const IR::Node* node, Checkpoint* checkpoint);

    void checkPrecondition(const IR::Node* element, const IR::Type* type) const;
    /// Equal for any two types that `equivalent` (strictly or not) accepts.
    size_t structuralHash(const IR::Type* type);

 public:
    /// Struct-like types of different names are different types.
    bool strictStruct = false;

    TypeMap() : ProgramMap("TypeMap"_cs) {}
    void dbprint(std::ostream& out) const override;
    ~TypeMap() override = default;

    void setType(const IR::Node* element, const IR::Type* type);
    /// Records `earlier` for `element`, which has a type, in place of it:
    /// `earlier` is to say all that the recorded type says.
    void replaceType(const IR::Node* element, const IR::Type* earlier);
    const IR::Type* getType(const IR::Node* element, bool notNull = false) const;
    /// The type a type-denoting node stands for (unwrapping its Type_Type).
    const IR::Type* getTypeType(const IR::Node* element, bool notNull = false) const;
    bool contains(const IR::Node* element) const { return current.nodeTypes.count(element) != 0; }
    void setLeftValue(const IR::Expression* expression);
    bool isLeftValue(const IR::Expression* expression) const;
    void setCompileTimeConstant(const IR::Expression* expression);
    bool isCompileTimeConstant(const IR::Expression* expression) const;
    void cloneExpressionProperties(const IR::Expression* to, const IR::Expression* from);
    void addSubstitutions(const TypeVariableSubstitution* substitution);
    const TypeVariableSubstitution* getBindings() const { return &bindings; }
    void clear();
    /// `applier->getApplyMethodType()`, built once while the map holds.
    const IR::Type_Method* applyMethodType(const IR::IApply* applier);
    /// The specialization of `type` by `arguments` recorded, or null.
    const IR::Type* getSpecialization(const IR::Type* type,
                                      const IR::Vector<IR::Type>* arguments) const;
    void setSpecialization(const IR::Type* type, const IR::Vector<IR::Type>* arguments,
                           const IR::Type* specialized);
    size_t size() const { return current.nodeTypes.size(); }

    bool equivalent(const IR::Type* left, const IR::Type* right, bool strict = false) const;
    bool implicitlyConvertibleTo(const IR::Type* from, const IR::Type* to) const;
    /// The width in bits of values of `type`; negative after an error.
    int widthBits(const IR::Type* type, const IR::Node* errorPosition, bool max) const;
    bool typeIsEmpty(const IR::Type* type) const;
    /// The first equivalent instance of a tuple, list, P4 list or array type.
    const IR::Type* getCanonical(const IR::Type* type);
    /// The canonical form recorded for `type` since the last `clear`, or null.
    const IR::Type* canonicalForm(const IR::Type* type) const {
        auto it = canonicalForms.find(type);
        return it == canonicalForms.end() ? nullptr : it->second;
    }
    /// Records that `type` canonicalizes to `canon`, an instance `getCanonical` returned.
    void setCanonicalForm(const IR::Type* type, const IR::Type* canon) {
        canonicalForms.emplace(type, canon);
        canonicalForms.emplace(canon, canon);
    }
    /// The copy of `declared` whose fields have the canonical types
    /// `fieldTypes`, one per field, if one was recorded; or null.
    const IR::Type_StructLike* fieldsCopy(const IR::Type_StructLike* declared,
                                          const std::vector<const IR::Type*>& fieldTypes);
    void setFieldsCopy(const IR::Type_StructLike* declared, const IR::Type_StructLike* copy);

    // Taking over the types of unchanged subtrees across a clear.
    /// A walk begins, which keeps the substitutions it finds for checkpoints
    /// when `keepBindings` (one inside a checkpoint changes nothing).
    void beginWalk(bool keepBindings) {
        if (!open.empty()) return;
        walkStart = current.nodeTypes.size();
        this->keepBindings = keepBindings;
    }
    /// Whether `node` is typed; while checkpoints are open, an entry made
    /// before the innermost one is recorded as read by it.
    bool typedBefore(const IR::Node* node);
    /// Records that `path`, looked up `how`, denoted `decl` (null: not found).
    void noteLookup(const IR::Path* path, Reading how, const IR::IDeclaration* decl);
    /// The open checkpoints read what no lookup can repeat.
    void spoilOpen();
    void openCheckpoint(const IR::Node* node, size_t context, bool indicesChecked);
    /// Ends the innermost checkpoint; it is kept when the walk gave back
    /// `node` unchanged and nothing was reported meanwhile.
    void closeCheckpoint(const IR::Node* node, const IR::Node* result);
    /// The checkpoint recorded for `node` in this generation (`*fromCurrent`
    /// set) or the last one, or null.
    const Checkpoint* findCheckpoint(const IR::Node* node, bool* fromCurrent) const;
    /// Whether every read of `checkpoint` outside its own subtree still
    /// holds: `denotes` says whether a name's lookup now finds the same
    /// declaration, and for the last generation the declaration and the
    /// nodes typed before have the types they had.
    using Denotes = std::function<bool(const IR::Path*, Reading, const IR::Node*)>;
    bool readsHold(const Checkpoint& checkpoint, bool fromCurrent, const Denotes& denotes) const;
    /// Takes over the entries of the last generation's `checkpoint` for `node`.
    void adopt(const IR::Node* node, const Checkpoint& checkpoint);
    /// Whether the expressions under `node`, whose typing stands since, were
    /// found to hold the types recorded for them.
    bool typesApplied(const IR::Node* node) const {
        auto it = current.checkpoints.find(node);
        if (it != current.checkpoints.end() && it->second.typesApplied) return true;
        return current.applied.contains(node);
    }
    void setTypesApplied(const IR::Node* node) {
        auto it = current.checkpoints.find(node);
        if (it != current.checkpoints.end()) it->second.typesApplied = true;
    }
    /// Records that the subtree of `node`, new to the map, holds the types
    /// the map records for it: within a generation no entry changes but to
    /// the type its expression holds.
    void setTypesAppliedToNew(const IR::Node* node) { current.applied.insert(node); }
    /// `node` is about to be typed again.
    void forgetTypesApplied(const IR::Node* node) {
        if (!current.applied.empty()) current.applied.erase(node);
    }
    /// Lets go of the last generation, once a walk of the program is over.
    void forgetPrevious() { previous.clear(); }
    /// Starts this map, which has typed nothing yet, as if `other`'s
    /// typings had been made here and then cleared: the next walk of the
    /// program `other` typed takes over what still holds of them instead of
    /// typing it all anew, and the types it finds are the very objects the
    /// program's expressions already hold. `other` is left empty.
    void takeOver(TypeMap& other);
};

/// Empties a type map when the program it was computed for has changed
/// (always, with `clearAlways`).
class ClearTypeMap : public Inspector {
    TypeMap* typeMap;
    bool clearAlways;

 public:
    explicit ClearTypeMap(TypeMap* typeMap, bool clearAlways = false);
    bool preorder(const IR::P4Program* program) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_TYPECHECKING_TYPEMAP_H_
