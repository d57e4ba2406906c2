#ifndef FRONTENDS_P4_DEF_USE_H_
#define FRONTENDS_P4_DEF_USE_H_

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "lib/alloc_trace.h"
#include "lib/castable.h"
#include "lib/cstring.h"
#include "lib/dbprint.h"
#include "lib/hvec_map.h"
#include "lib/ordered_set.h"
#include "lib/rtti.h"
#include "ir/visitor.h"

namespace P4 {

class LocationSet;

/// The storage of one value: a tree mirroring its type. Locations are
/// compared by address; the factory of a `StorageMap` owns them.
class StorageLocation : public IHasDbPrint, public virtual ICastable {
    friend class LocationSet;
    friend class StorageFactory;
    /// The set holding this location alone, once asked for.
    mutable const LocationSet *alone = nullptr;
    /// The name is kept as the part this location is of its whole (a field
    /// name, or an element's index when `part` is null) and spelled out only
    /// when asked for: a big stack has many parts, and their names are
    /// rarely read.
    const StorageLocation *whole = nullptr;
    cstring part;
    size_t index = 0;
    /// About how many leaves a canonical walk of this subtree meets: what a
    /// map of their definitions is made for at once.
    size_t leafCount = 1;

 public:
    const IR::Type *type;

    StorageLocation(const IR::Type *type, cstring name);
    ~StorageLocation() override = default;

    /// The name of the value and the path to this part of it.
    cstring name() const;
    size_t leaves() const { return leafCount; }

    /// The validity bits of the headers in this subtree.
    virtual void addValidBits(LocationSet *result) const = 0;
    /// The leaves of this subtree that belong to no header, union or stack.
    virtual void removeHeaders(LocationSet *result) const = 0;
    /// The "$last_index" locations of the stacks in this subtree.
    virtual void addLastIndexField(LocationSet *result) const = 0;

    LocationSet removeHeaders() const;
    LocationSet getValidBits() const;
    LocationSet getLastIndexField() const;

    DECLARE_TYPEINFO(StorageLocation);
};

/// A scalar, or the validity bit or last index of a header or stack.
class BaseLocation : public StorageLocation {
 public:
    BaseLocation(const IR::Type *type, cstring name);
    void addValidBits(LocationSet *) const override {}
    void removeHeaders(LocationSet *result) const override;
    void addLastIndexField(LocationSet *) const override {}
    void dbprint(std::ostream &out) const override;

    DECLARE_TYPEINFO(BaseLocation, StorageLocation);
};

/// A value with named parts; fields are kept sorted by the bytes of their
/// names, and every walk over them follows that order.
class WithFieldsLocation : public StorageLocation {
 public:
    using FieldMap = absl::InlinedVector<std::pair<cstring, const StorageLocation *>, 4>;

 protected:
    FieldMap fieldLocations;
    WithFieldsLocation(const IR::Type *type, cstring name) : StorageLocation(type, name) {}

 public:
    /// Sets the fields, given in any order; of two of one name the first
    /// is kept.
    void setFields(FieldMap fields);
    /// Inserts or replaces the field of that name.
    void replaceField(cstring name, const StorageLocation *field);
    void addField(cstring name, LocationSet *result) const;
    /// The field of that name, or null.
    const StorageLocation *getField(cstring name) const;
    const FieldMap &fields() const { return fieldLocations; }
    void removeHeaders(LocationSet *result) const override;
    void dbprint(std::ostream &out) const override;

    DECLARE_TYPEINFO(WithFieldsLocation, StorageLocation);
};

/// A struct, header or header union.
class StructLocation : public WithFieldsLocation {
 public:
    StructLocation(const IR::Type *type, cstring name);
    void addValidBits(LocationSet *result) const override;
    void addLastIndexField(LocationSet *result) const override;

    DECLARE_TYPEINFO(StructLocation, WithFieldsLocation);
};

/// A value with numbered parts.
class IndexedLocation : public StorageLocation {
 public:
    using ElementVector = absl::InlinedVector<const StorageLocation *, 8>;

 protected:
    ElementVector elements;
    IndexedLocation(const IR::Type *type, cstring name);

 public:
    void createElement(unsigned index, StorageLocation *element);
    void addElement(unsigned index, LocationSet *result) const;
    const ElementVector &getElements() const { return elements; }
    size_t getSize() const { return elements.size(); }
    void removeHeaders(LocationSet *result) const override;
    void dbprint(std::ostream &out) const override;

    DECLARE_TYPEINFO(IndexedLocation, StorageLocation);
};

/// A tuple or list.
class TupleLocation : public IndexedLocation {
 public:
    TupleLocation(const IR::Type *type, cstring name) : IndexedLocation(type, name) {}
    void addValidBits(LocationSet *) const override {}
    void addLastIndexField(LocationSet *) const override {}

    DECLARE_TYPEINFO(TupleLocation, IndexedLocation);
};

/// A header stack or other array.
class ArrayLocation : public IndexedLocation {
 public:
    const StorageLocation *lastIndexField = nullptr;

    ArrayLocation(const IR::Type *type, cstring name) : IndexedLocation(type, name) {}
    void addValidBits(LocationSet *result) const override;
    void removeHeaders(LocationSet *) const override {}
    void addLastIndexField(LocationSet *result) const override;

    DECLARE_TYPEINFO(ArrayLocation, IndexedLocation);
};

/// Builds location trees and owns every location it built.
class StorageFactory {
    mutable std::vector<StorageLocation *> createdLocations;

 public:
    static const cstring validFieldName;
    static const cstring lastIndexFieldName;

    StorageFactory() = default;
    StorageFactory(const StorageFactory &) = delete;
    StorageFactory &operator=(const StorageFactory &) = delete;
    ~StorageFactory();

    /// The tree for a value of `type`; null for types the analysis does not model.
    StorageLocation *create(const IR::Type *type, cstring name) const;

    template <class T>
    T *construct(const IR::Type *type, cstring name) const {
        T *result = new T(type, name);
        createdLocations.push_back(result);
        return result;
    }

 private:
    /// The tree for the part of `whole` named `field`, or (with a null
    /// `field`) for its element `index`; with no `whole`, `field` is the
    /// name of the value.
    StorageLocation *createPart(const IR::Type *type, const StorageLocation *whole, cstring field,
                                size_t index) const;
    template <class T>
    T *constructPart(const IR::Type *type, const StorageLocation *whole, cstring field,
                     size_t index) const {
        T *result = construct<T>(type, whole ? cstring() : field);
        result->whole = whole;
        result->part = field;
        result->index = index;
        return result;
    }

 public:
    const std::vector<StorageLocation *> &created() const { return createdLocations; }
};

/// Location trees kept for several runs, so that a type is walked once
/// rather than once per parser and control: the n-th tree of one type and
/// name that a run asks for is the n-th one built, so that the trees of one
/// run are distinct while those of runs that never meet are shared.
class StorageCache {
    StorageFactory factory;
    absl::flat_hash_map<std::pair<const IR::Type *, cstring>, std::vector<StorageLocation *>>
        trees;

 public:
    /// The tree number `nth` for a value of `type` named `name`; null for
    /// types the analysis does not model.
    StorageLocation *get(const IR::Type *type, cstring name, size_t nth);
};

/// The location trees of the declarations of one analysis run.
class StorageMap : public IHasDbPrint {
    hvec_map<const IR::IDeclaration *, const StorageLocation *> storage;
    StorageFactory factory;
    /// Where the trees come from, when not from `factory`, and how many of
    /// each type and name this run took.
    StorageCache *cache;
    absl::flat_hash_map<std::pair<const IR::Type *, cstring>, size_t> taken;

 public:
    ReferenceMap *refMap;
    TypeMap *typeMap;

    StorageMap(ReferenceMap *refMap, TypeMap *typeMap, StorageCache *cache = nullptr);
    /// Builds a new tree for `decl`; null (and nothing recorded) when its
    /// type is not modelled.
    StorageLocation *add(const IR::IDeclaration *decl);
    const StorageLocation *getStorage(const IR::IDeclaration *decl) const;
    const StorageFactory &getFactory() const { return factory; }
    void dbprint(std::ostream &out) const override;
};

/// A set of storage locations, in insertion order. Most sets hold one
/// location: they are kept inline, and a location's one-element set is made
/// once (`of`). Membership is a scan until the set grows big enough for an
/// index.
class LocationSet : public IHasDbPrint {
    absl::InlinedVector<const StorageLocation *, 2> locations;
    absl::flat_hash_set<const StorageLocation *> index;
    static constexpr size_t indexFrom = 8;

    bool contains(const StorageLocation *location) const;
    /// The set built in `built`, as a shared one when it holds one location.
    static const LocationSet *finish(LocationSet *built);

 public:
    static const LocationSet *empty;

    LocationSet() = default;
    explicit LocationSet(const StorageLocation *location);
    /// The one-element set of `location`, made once per location.
    static const LocationSet *of(const StorageLocation *location);

    void add(const StorageLocation *location);
    bool isEmpty() const { return locations.empty(); }
    size_t size() const { return locations.size(); }
    auto begin() const { return locations.begin(); }
    auto end() const { return locations.end(); }

    const LocationSet *join(const LocationSet *other) const;
    bool overlaps(const LocationSet *other) const;
    bool operator==(const LocationSet &other) const;
    bool operator!=(const LocationSet &other) const { return !(*this == other); }

    const LocationSet *getField(cstring field) const;
    const LocationSet *getValidField() const;
    /// The validity bits of the unions whose members these are: a write to
    /// one member invalidates the others, and writes that bit.
    const LocationSet *getUnionValidFields() const;
    const LocationSet *getIndex(unsigned index) const;
    const LocationSet *allElements() const;
    const LocationSet *getArrayLastIndex() const;

    /// The leaves the members cover, each once.
    const LocationSet *canonicalize() const;
    void addCanonical(const StorageLocation *location);

    /// Depth-first walk over the leaves covered by a set; a leaf covered by
    /// two members is visited twice.
    class canonical_iterator {
        absl::InlinedVector<const StorageLocation *, 8> stack;
        void unwrap();

     public:
        canonical_iterator() = default;
        explicit canonical_iterator(const LocationSet &set);
        const BaseLocation *operator*() const;
        canonical_iterator &operator++();
        bool operator==(const canonical_iterator &other) const { return stack == other.stack; }
        bool operator!=(const canonical_iterator &other) const { return !(*this == other); }
    };
    struct CanonicalRange {
        canonical_iterator b, e;
        canonical_iterator begin() const { return b; }
        canonical_iterator end() const { return e; }
    };
    CanonicalRange canonical() const { return {canonical_iterator(*this), canonical_iterator()}; }

    void dbprint(std::ostream &out) const override;
};

namespace DefUse {
/// The combining step of the def-use hashes.
uint64_t mix(uint64_t h, uint64_t x);
}  // namespace DefUse

/// A point of the analysed code, seen through the calls that led to it:
/// call sites outermost first, then the node of the point itself. A null
/// last entry is the end of the code the preceding entries reach.
///
/// A point is its last entry over the point it extends, so that extending
/// a point, copying it and hashing it cost the same however deep the calls
/// go: in a chain of actions, each calling the next, the points of the last
/// one have the whole chain under them.
class ProgramPoint : public IHasDbPrint {
    struct Frame {
        const Frame *parent;
        const IR::Node *node;
        size_t hash;
        size_t depth;
    };
    /// Null before the start.
    const Frame *top = nullptr;

    static const Frame *frame(const Frame *parent, const IR::Node *node);

 public:
    static const ProgramPoint beforeStart;

    /// While one is alive, equal points made meanwhile share one frame, so
    /// that comparing them is one test; otherwise the comparison walks their
    /// entries. Open one around an analysis, whose points go with it.
    class Sharing {
     public:
        struct Table;

     private:
        Table *table;
        Table *previous;

     public:
        Sharing();
        ~Sharing();
        Sharing(const Sharing &) = delete;
        Sharing &operator=(const Sharing &) = delete;
    };

    ProgramPoint() = default;
    ProgramPoint(const ProgramPoint &) = default;
    ProgramPoint &operator=(const ProgramPoint &) = default;
    explicit ProgramPoint(const IR::Node *node);
    ProgramPoint(const ProgramPoint &context, const IR::Node *node);
    void assign(const ProgramPoint &context, const IR::Node *node);

    bool operator==(const ProgramPoint &other) const;
    bool operator!=(const ProgramPoint &other) const { return !(*this == other); }
    size_t hash() const { return top == nullptr ? 0 : top->hash; }
    bool isBeforeStart() const { return top == nullptr; }
    /// The number of entries.
    size_t depth() const { return top == nullptr ? 0 : top->depth; }
    const IR::Node *last() const { return top == nullptr ? nullptr : top->node; }
    void dbprint(std::ostream &out) const override;

    struct Hash {
        size_t operator()(const ProgramPoint &p) const { return p.hash(); }
    };
};

/// The points that may have written one location. A set is a stack of
/// disjoint layers: its own points over a shared, never changed base set,
/// so that adding a few points to a big set neither copies nor changes it.
/// A layer at least as big as the one below absorbs it, which keeps the
/// layers few (each smaller than the one below).
class ProgramPoints : public IHasDbPrint {
 public:
    /// Distinct points. Most sets hold one, kept inline; membership is a
    /// scan until the set grows big enough for an index.
    class Set {
        absl::InlinedVector<ProgramPoint, 1> items;
        absl::flat_hash_set<ProgramPoint, ProgramPoint::Hash> index;
        static constexpr size_t indexFrom = 8;

     public:
        using const_iterator = absl::InlinedVector<ProgramPoint, 1>::const_iterator;
        size_t count(const ProgramPoint &point) const;
        /// Adds a point known to be absent.
        void insertNew(const ProgramPoint &point);
        size_t size() const { return items.size(); }
        bool empty() const { return items.empty(); }
        const_iterator begin() const { return items.begin(); }
        const_iterator end() const { return items.end(); }
    };

 private:
    Set points;
    const ProgramPoints *base = nullptr;
    size_t total = 0;

    bool insert(const ProgramPoint &point);
    void absorbBases();

 public:
    ProgramPoints() = default;
    explicit ProgramPoints(const ProgramPoint &point) : total(1) { points.insertNew(point); }
    void add(const ProgramPoints *from);
    const ProgramPoints *merge(const ProgramPoints *with) const;
    bool operator==(const ProgramPoints &other) const;
    bool operator!=(const ProgramPoints &other) const { return !(*this == other); }
    bool containsBeforeStart() const { return contains(ProgramPoint::beforeStart); }
    bool contains(const ProgramPoint &point) const;
    size_t size() const { return total; }
    bool isEmpty() const { return total == 0; }
    /// The points of this layer alone, and the layers below it.
    const Set &ownPoints() const { return points; }
    const ProgramPoints *below() const { return base; }
    /// Walks the points of every layer. Unordered: never let this order
    /// reach diagnostics.
    class const_iterator {
        const ProgramPoints *layer = nullptr;
        Set::const_iterator it;
        void skipEmpty() {
            while (layer != nullptr && it == layer->points.end()) {
                layer = layer->base;
                if (layer != nullptr) it = layer->points.begin();
            }
        }

     public:
        const_iterator() = default;
        explicit const_iterator(const ProgramPoints *top) : layer(top) {
            if (layer != nullptr) it = layer->points.begin();
            skipEmpty();
        }
        const ProgramPoint &operator*() const { return *it; }
        const ProgramPoint *operator->() const { return &*it; }
        const_iterator &operator++() {
            ++it;
            skipEmpty();
            return *this;
        }
        bool operator==(const const_iterator &other) const {
            return layer == other.layer && (layer == nullptr || it == other.it);
        }
        bool operator!=(const const_iterator &other) const { return !(*this == other); }
    };
    const_iterator begin() const { return const_iterator(this); }
    const_iterator end() const { return const_iterator(); }
    template <class F>
    void forEach(F f) const {
        for (const auto *layer = this; layer != nullptr; layer = layer->base)
            for (const auto &point : layer->points) f(point);
    }
    void dbprint(std::ostream &out) const override;
};

/// The reaching definitions at one point: the writers of each leaf.
/// Like `ProgramPoints`, a stack of layers: the leaves this snapshot
/// changed over the never changed snapshot it was derived from, so that a
/// statement costs the leaves it writes, not every leaf of the program. A
/// null writer set in a layer hides the leaf of the layers below. A layer at
/// least as big as the one below absorbs it, which keeps the layers few.
class Definitions : public IHasDbPrint {
    using Map = hvec_map<const BaseLocation *, const ProgramPoints *>;
    Map definitions;
    const Definitions *base = nullptr;
    /// The leaves with writers, over all layers.
    size_t total = 0;
    bool unreachable = false;
    /// Some snapshot is layered over this one, which must not change any more.
    mutable bool shared = false;
    /// The snapshot this one was copied from, and how many leaves it had
    /// changed then: a later change there breaks the link.
    const Definitions *parent = nullptr;
    size_t parentVersion = 0;
    /// Every leaf changed since the copy, in order; its size is the version.
    absl::InlinedVector<const BaseLocation *, 2> changed;
    /// Snapshots whose writers of every leaf are among this one's (the sides
    /// of the join that made it), with their versions; valid while this one
    /// is at `coveredAt`.
    struct Covered {
        const Definitions *snapshot;
        size_t version;
    };
    absl::InlinedVector<Covered, 4> covered;
    size_t coveredAt = 0;

    void set(const BaseLocation *leaf, const ProgramPoints *points);
    void absorbBases();
    size_t version() const { return changed.size(); }
    void addCovered(const Definitions *first, const Definitions *second);
    /// This snapshot and the ones it was copied from, nearest first, while
    /// the links hold, at most `limit`.
    absl::InlinedVector<const Definitions *, 16> copies(int limit) const;
    /// The leaves outside which this snapshot holds every writer `other`
    /// holds, found along the copies of both and the snapshots the copies
    /// cover; false when they are not related closely enough.
    bool coversExcept(const Definitions *other, std::vector<const BaseLocation *> *leaves) const;
    /// Calls f(leaf, points) once for every leaf with writers.
    template <class F>
    void forEach(F f) const;
    absl::InlinedVector<const Definitions *, 16> layers() const;

 public:
    /// The leaves this layer alone changes.
    const Map &entries() const { return definitions; }
    Definitions() = default;
    /// A snapshot layered over `other`, which is frozen from now on.
    Definitions(const Definitions &other);

    void setDefinition(const LocationSet &locations, const ProgramPoints *points);
    void setDefinition(const StorageLocation *location, const ProgramPoints *points);
    const ProgramPoints *getPoints(const LocationSet &locations) const;
    Definitions *writes(ProgramPoint point, const LocationSet &locations) const;
    void removeLocation(const StorageLocation *location);
    Definitions *joinDefinitions(const Definitions *other) const;
    /// A snapshot over this one in which a leaf that `known` says is
    /// written loses the writer before-start; its other writers stay.
    Definitions *writtenWhere(const Definitions *known) const;
    bool operator==(const Definitions &other) const;
    bool operator!=(const Definitions &other) const { return !(*this == other); }

    size_t size() const { return total; }
    bool isUnreachable() const { return unreachable; }
    void setUnreachable() { unreachable = true; }
    void setUnreachable(bool value) { unreachable = value; }
    /// The writers of a leaf, or null.
    const ProgramPoints *getDefinition(const BaseLocation *location) const;
    void dbprint(std::ostream &out) const override;
};

/// The definitions at every point of one run, with the run's storage.
class AllDefinitions : public IHasDbPrint {
    hvec_map<ProgramPoint, Definitions *, ProgramPoint::Hash> atPoint;

 public:
    StorageMap storageMap;

    AllDefinitions(ReferenceMap *refMap, TypeMap *typeMap, StorageCache *cache = nullptr)
        : storageMap(refMap, typeMap, cache) {}
    Definitions *getDefinitions(ProgramPoint point, bool emptyIfNotFound = false);
    void setDefinitionsAt(ProgramPoint point, Definitions *defs, bool overwrite);
    bool hasDefinitionsAt(const ProgramPoint &point) const { return atPoint.count(point) != 0; }
    /// What holds where a statement of `parser` may fail and end it, joined
    /// over those statements; null when none may.
    Definitions *getFailureDefinitions(const IR::P4Parser *parser) const {
        auto found = atFailures.find(parser);
        return found == atFailures.end() ? nullptr : found->second;
    }
    void setFailureDefinitions(const IR::P4Parser *parser, Definitions *defs) {
        atFailures[parser] = defs;
    }
    /// The head a three-part loop's fixpoint last reached at `point`, when
    /// the entry it started from is covered by `entry`; null otherwise.
    Definitions *getLoopHead(const ProgramPoint &point, const Definitions *entry) const;
    void setLoopHead(const ProgramPoint &point, Definitions *entry, Definitions *head) {
        loopHeads[point] = {entry, head};
    }
    void dbprint(std::ostream &out) const override;

 private:
    hvec_map<const IR::P4Parser *, Definitions *> atFailures;
    /// For each three-part loop walked: the entry and the head it reached.
    hvec_map<ProgramPoint, std::pair<Definitions *, Definitions *>, ProgramPoint::Hash> loopHeads;
};

/// The states after the actions that a case of a switch on a table's
/// action_run may follow, from `perAction` (the state after each action of
/// the table, in its order): for each of the case's labels, its own
/// action's; for the default label, those of the actions no label of the
/// switch names. Nothing when a label names no action of the list: then the
/// case may follow any. Made once per switch, so that a switch over all the
/// actions of a large table does not scan them per case.
template <class State>
class ActionRunCases {
    const std::vector<std::pair<const IR::IDeclaration *, State *>> &perAction;
    ReferenceMap *refMap;
    // Looked up by declaration, never iterated.
    std::unordered_map<const IR::IDeclaration *, State *> stateOf;
    std::unordered_set<const IR::IDeclaration *> labelled;

    const IR::IDeclaration *actionOf(const IR::Expression *label) const {
        const auto *path = label->to<IR::PathExpression>();
        return path ? refMap->getDeclaration(path->path) : nullptr;
    }

 public:
    ActionRunCases(const IR::SwitchStatement *statement,
                   const std::vector<std::pair<const IR::IDeclaration *, State *>> &perAction,
                   ReferenceMap *refMap)
        : perAction(perAction), refMap(refMap) {
        // The first entry of an action stands for it.
        for (const auto &entry : perAction) stateOf.emplace(entry.first, entry.second);
        for (const auto *switchCase : statement->cases)
            labelled.insert(actionOf(switchCase->label));
    }
    std::optional<std::vector<State *>> states(
        const std::vector<const IR::Expression *> &labels) const {
        std::vector<State *> result;
        for (const auto *label : labels) {
            if (label->is<IR::DefaultExpression>()) {
                for (const auto &entry : perAction)
                    if (!labelled.count(entry.first)) result.push_back(entry.second);
                continue;
            }
            const IR::IDeclaration *action = actionOf(label);
            if (action == nullptr) return std::nullopt;
            auto found = stateOf.find(action);
            if (found == stateOf.end()) return std::nullopt;
            result.push_back(found->second);
        }
        return result;
    }
};

/// Computes the definitions that reach every program point of one parser,
/// control or function; actions, tables and abstract-method
/// implementations are analysed at each call that may invoke them.
class ComputeWriteSet : public Inspector, public IHasDbPrint {
    AllDefinitions *allDefinitions;
    ReferenceMap *refMap;
    TypeMap *typeMap;
    Definitions *reachingDefs = nullptr;
    Definitions *returnDefs = nullptr;
    Definitions *exitDefs = nullptr;
    Definitions *breakDefs = nullptr;
    Definitions *continueDefs = nullptr;
    ProgramPoint callPrefix;
    /// Whether applying each control met so far may exit; shared with the
    /// nested walks.
    std::shared_ptr<std::map<const IR::P4Control *, bool>> exitingControls;
    bool asLeftValue = false;
    /// The locations each expression visited may write, read by its parent.
    hvec_map<const IR::Expression *, const LocationSet *> writeSets;
    bool inVirtualImpl = false;
    /// Analysing code that is analysed more than once (a parser state, or a
    /// callee of a call in one or in a loop body): its records may be replaced.
    bool revisited = false;
    AllocTrace allocRecord;
    bool tracing = false;
    /// Walks in progress, nested ones included: memory is traced around the
    /// outermost only.
    static int nest_count;
    /// The definitions after each action of the table the last call applied,
    /// in the table's order: a case of a switch on its action_run starts
    /// from those of its own actions.
    std::vector<std::pair<const IR::IDeclaration *, Definitions *>> actionDefs;

    /// A nested walk for the callees of one call, or for one parser state.
    ComputeWriteSet(const ComputeWriteSet *source, ProgramPoint context, Definitions *definitions);

    void expressionWrites(const IR::Expression *expression, const LocationSet *set);
    const LocationSet *getWrites(const IR::Expression *expression) const;
    void visitLeft(const IR::Node *node, bool left);

    ProgramPoint getProgramPoint(const IR::Node *node = nullptr) const;
    bool setDefinitions(Definitions *defs, const IR::Node *node = nullptr,
                        bool overwrite = false);
    bool handleJump(const char *token, Definitions *&target);
    void enterScope(const IR::ParameterList *parameters,
                    const IR::IndexedVector<IR::Declaration> *locals, ProgramPoint entryPoint,
                    bool fresh);
    void exitScope(const IR::ParameterList *parameters,
                   const IR::IndexedVector<IR::Declaration> *locals, ProgramPoint point);
    void visitVirtualMethods(const IR::IndexedVector<IR::Declaration> &declarations);
    Definitions *getDefinitionsAfter(const IR::ParserState *state);
    /// What holds before the statements of `state` that may fail, joined;
    /// null when none may.
    Definitions *getDefinitionsAtFailures(const IR::ParserState *state);
    bool unreachableStatement(bool overwrite = false);

 public:
    /// Whether applying each control may exit, known from earlier walks of
    /// the same program; answers found here are added to it.
    using ExitingControls = std::map<const IR::P4Control *, bool>;
    ComputeWriteSet(AllDefinitions *allDefinitions, ReferenceMap *refMap, TypeMap *typeMap,
                    std::shared_ptr<ExitingControls> exitingControls = nullptr);

    using Inspector::init_apply;
    profile_t init_apply(const IR::Node *root) override;
    void end_apply() override;
    bool preorder(const IR::Expression *expression) override;
    bool preorder(const IR::Operation_Unary *expression) override;
    bool preorder(const IR::Operation_Binary *expression) override;
    bool preorder(const IR::BaseAssignmentStatement *statement) override;
    bool preorder(const IR::Literal *expression) override;
    bool preorder(const IR::PathExpression *expression) override;
    bool preorder(const IR::TypeNameExpression *expression) override;
    bool preorder(const IR::AbstractSlice *expression) override;
    bool preorder(const IR::Member *expression) override;
    bool preorder(const IR::ArrayIndex *expression) override;
    bool preorder(const IR::Mux *expression) override;
    bool preorder(const IR::DefaultExpression *expression) override;
    bool preorder(const IR::SelectExpression *expression) override;
    bool preorder(const IR::MethodCallExpression *expression) override;
    bool preorder(const IR::ListExpression *expression) override;
    bool preorder(const IR::P4ListExpression *expression) override;
    bool preorder(const IR::StructExpression *expression) override;
    bool preorder(const IR::InvalidHeader *expression) override;
    bool preorder(const IR::InvalidHeaderUnion *expression) override;
    bool preorder(const IR::HeaderStackExpression *expression) override;
    bool preorder(const IR::P4Parser *parser) override;
    bool preorder(const IR::P4Control *control) override;
    bool preorder(const IR::P4Action *action) override;
    bool preorder(const IR::P4Table *table) override;
    bool preorder(const IR::ExitStatement *statement) override;
    bool preorder(const IR::ReturnStatement *statement) override;
    bool preorder(const IR::EmptyStatement *statement) override;
    /// The definitions at the start of each branch of an if on a flag the
    /// statement before decided; left null when no such flag decides them.
    void decidedBranches(const IR::IfStatement *statement, Definitions *&whenTrue,
                         Definitions *&whenFalse) const;
    bool preorder(const IR::IfStatement *statement) override;
    bool preorder(const IR::BreakStatement *statement) override;
    bool preorder(const IR::ContinueStatement *statement) override;
    bool preorder(const IR::BlockStatement *statement) override;
    bool preorder(const IR::MethodCallStatement *statement) override;
    bool preorder(const IR::SwitchStatement *statement) override;
    bool preorder(const IR::ForStatement *statement) override;
    bool preorder(const IR::ForInStatement *statement) override;
    bool preorder(const IR::Function *function) override;
    bool preorder(const IR::Declaration_Variable *decl) override;
    void dbprint(std::ostream &out) const override;
};

class MethodInstance;
/// The code a call runs that the analysis follows: the action of an action
/// call, the table of a table apply, the abstract methods an extern method
/// may invoke.
std::vector<const IR::Node *> calleesOf(const MethodInstance *mi);
/// The method of a call of a header's, union's or stack's own method
/// (setValid, setInvalid, isValid, push_front, pop_front): the method's
/// name and what it applies to, found without resolving the call. Null for
/// any other call.
const IR::Member *builtInMethodOf(const IR::MethodCallExpression *call, const TypeMap *typeMap);
/// Whether some case of a switch always runs: it has a default label, it is
/// on a table's action_run and its labels name every action of the table,
/// or its labels name every value the switched-on value can take (of a
/// narrow bit type, bool, an enum, or a serializable enum over a narrow bit
/// type).
/// The write-set walk and the reads walk must agree on it: past a switch
/// whose cases all jump no definitions are recorded, and nothing is read.
bool someSwitchCaseRuns(const IR::SwitchStatement *statement, const DeclarationLookup *refMap,
                        TypeMap *typeMap);
/// Where the definitions that hold at the start of a branch of an if are
/// recorded when they are fewer than those after its condition.
ProgramPoint branchStart(const ProgramPoint &context, const IR::IfStatement *statement,
                         const IR::Statement *branch);

// For use from a debugger.
void dump(const StorageLocation *location);
void dump(const StorageMap *map);
void dump(const LocationSet *set);
void dump(const ProgramPoint *point);
void dump(const ProgramPoint &point);
void dump(const ProgramPoints *points);
void dump(const ProgramPoints &points);
void dump(const Definitions *definitions);
void dump(const AllDefinitions *definitions);

}  // namespace P4

#endif  // FRONTENDS_P4_DEF_USE_H_
