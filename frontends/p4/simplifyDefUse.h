#ifndef FRONTENDS_P4_SIMPLIFYDEFUSE_H_
#define FRONTENDS_P4_SIMPLIFYDEFUSE_H_

#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

#include "frontends/p4/cloner.h"
#include "frontends/p4/def_use.h"
#include "frontends/p4/ternaryBool.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"
#include "lib/hvec_map.h"
#include "lib/ordered_set.h"

namespace P4 {

/// Sets `*found` when some `if` statement lies inside a parser; the owner
/// clears the flag before use.
class IfInParser : public Inspector {
    bool *found;
    /// The parsers open on the walk's path; counted rather than looked up
    /// per `if`, which would cost the nesting depth.
    int openParsers = 0;

 public:
    explicit IfInParser(bool *found) : found(found) {
        INTERNAL_CHECK_NULL(found);
        setName("IfInParser");
    }
    bool preorder(const IR::P4Parser *) override {
        ++openParsers;
        return true;
    }
    void postorder(const IR::P4Parser *) override { --openParsers; }
    void postorder(const IR::IfStatement *) override {
        if (openParsers > 0) *found = true;
    }
};

/// The statements whose definitions some analysed read sees.
class HasUses {
    std::unordered_set<const IR::Node *> usedNodes;
    /// The layers of point sets added whole so far.
    std::unordered_set<const ProgramPoints *> addedLayers;

    void addPoint(const ProgramPoint &point);
    /// The target slice of the assignment being read, when active.
    const IR::Slice *trackedSlice = nullptr;
    bool tracking = false;

 public:
    void add(const ProgramPoints *points);
    void trackSlice(const IR::Slice *slice);
    void stopTracking() {
        trackedSlice = nullptr;
        tracking = false;
    }
    bool isUsed(const IR::Node *node) const { return usedNodes.count(node) != 0; }
};

/// What the walk knows about the validity of headers and header unions at
/// one point: tracked on their storage locations, absent meaning Maybe.
/// Headers tested with isValid() since their last update count as valid.
/// A copy shares what it was copied from (frozen into layers) and keeps only
/// its own changes, and each copy knows its parent and the locations it
/// changed, so that meeting two related copies looks only at those.
class HeaderDefinitions : public IHasDbPrint {
    using Map = hvec_map<const StorageLocation *, TernaryBool>;
    /// A frozen part of the values, shared by the copies made over it.
    struct Layer {
        Map entries;
        const Layer *base;
    };
    /// A copy as it was when it had made `version` changes.
    struct Version {
        const HeaderDefinitions *object;
        size_t version;
    };

    ReferenceMap *refMap;
    TypeMap *typeMap;
    AllDefinitions *definitions;
    /// The values set since the last copy was made, over the frozen layers.
    mutable Map top;
    mutable const Layer *base = nullptr;
    /// Locations with a value, over all layers.
    size_t count = 0;
    ordered_set<const StorageLocation *> checkedValid;
    /// Headers valid here on every path: a test that held, with no change of
    /// their validity since. Unlike `checkedValid` (which lets either branch
    /// of a test access the fields) this may prove fields set.
    ordered_set<const StorageLocation *> provenValid;
    /// What this one was copied from, at which of its versions.
    const HeaderDefinitions *parent = nullptr;
    size_t parentVersion = 0;
    /// Every location whose value changed since the copy, in order; its size
    /// is the version.
    std::vector<const StorageLocation *> changed;
    /// Versions of others that meeting with changes nothing here; valid while
    /// this one is at `coveredAt`.
    absl::InlinedVector<Version, 4> covered;
    size_t coveredAt = 0;

    HeaderDefinitions(const HeaderDefinitions &other);
    const IR::Type *typeOf(const IR::Expression *expression) const;
    const TernaryBool *lookup(const StorageLocation *location) const;
    void set(const StorageLocation *location, TernaryBool value);
    void freeze() const;
    template <class F>
    void forEachEntry(F f) const;
    size_t version() const { return changed.size(); }
    absl::InlinedVector<Version, 16> versions() const;
    /// The locations where `other` may differ from this one, found along the
    /// copies of both, or (with `useCovered`) from a version this one covers;
    /// false when they are not related closely enough.
    bool changedSinceCommon(const HeaderDefinitions *other,
                            std::vector<const StorageLocation *> *locations,
                            bool useCovered) const;

 public:
    HeaderDefinitions(ReferenceMap *refMap, TypeMap *typeMap, AllDefinitions *definitions);
    HeaderDefinitions *clone() const { return new HeaderDefinitions(*this); }

    /// The locations an expression denotes, from the expression alone.
    LocationSet getStorageLocation(const IR::Expression *expression) const;
    /// An element of a stack that may be any of them.
    bool isNonConstIndexing(const IR::Expression *expression) const;
    TernaryBool find(const StorageLocation *location) const;
    /// The validity the program gave the header, leaving out its tests with
    /// isValid(): a test says nothing of whether its fields were set.
    TernaryBool given(const StorageLocation *location) const;
    TernaryBool find(const IR::Expression *expression) const;
    void update(const StorageLocation *location, TernaryBool value);
    void update(const IR::Expression *expression, TernaryBool value);
    /// Every header of a storage tree.
    void setValueToStorage(const StorageLocation *location, TernaryBool value);
    /// The headers of an expression were tested with isValid().
    void addChecked(const IR::Expression *expression);
    /// The header of an expression is surely valid: a test of it held.
    /// Only a header that is no union member and that the expression names
    /// alone (no run-time index) counts.
    void addProven(const IR::Expression *expression);
    const ordered_set<const StorageLocation *> &proven() const { return provenValid; }
    /// Drops the proofs not in `kept`: those made inside a part of an
    /// expression hold there only.
    void keepProven(const ordered_set<const StorageLocation *> &kept);
    HeaderDefinitions *intersect(const HeaderDefinitions *other) const;
    void clearValidity();
    void setChecked(const HeaderDefinitions *from) { checkedValid = from->checkedValid; }
    bool operator==(const HeaderDefinitions &other) const;
    void dbprint(std::ostream &out) const override;
};

/// Replaces assignments and call statements whose definitions nobody reads;
/// a call with effects stays.
class RemoveUnused : public Transform {
    const HasUses *hasUses;
    ReferenceMap *refMap;
    TypeMap *typeMap;

 public:
    RemoveUnused(const HasUses *hasUses, ReferenceMap *refMap, TypeMap *typeMap);
    const IR::Node *preorder(IR::BaseAssignmentStatement *statement) override;
    const IR::Node *preorder(IR::MethodCallStatement *statement) override;
};

/// Reads the definitions that ComputeWriteSet recorded for one control or
/// function and reports reads that may see no write, out parameters that
/// may be left unset, and functions that may end without returning a value.
/// Actions and tables are analysed at each call; fields of headers that
/// may be invalid are reported where they are accessed.
class FindUninitialized : public Inspector {
    AllDefinitions *definitions;
    ReferenceMap *refMap;
    TypeMap *typeMap;
    HasUses *hasUses;
    ProgramPoint currentPoint;
    ProgramPoint callContext;
    /// The walk whose call this nested walk analyses; null for the unit's.
    const FindUninitialized *caller = nullptr;
    hvec_map<const IR::Expression *, const LocationSet *> readSets;
    bool unreachable = false;
    bool asLeftValue = false;
    bool inVirtualImpl = false;
    /// Inside the guard that the removal of returns puts around what follows
    /// a return on some paths.
    unsigned inReturnGuard = 0;
    HeaderDefinitions *headerDefs;
    /// The header validity at the entry of the parser being walked: the
    /// headers passed in are only taken as valid there.
    const HeaderDefinitions *parserEntry = nullptr;
    /// The locations whose validity the parser being walked may change (an
    /// extract, setValid, setInvalid, or a header used whole): a header passed
    /// in that it never changes is the one only taken as valid.
    std::unordered_set<const StorageLocation *> parserChanges;
    bool reportInvalidHeaders = true;
    /// The warnings about reads of a parser state, kept while the parser's
    /// fixpoint visits it (again and again with validity that changes):
    /// given after it, each at the place of its read in the state, so that
    /// their order is not that of the fixpoint's visits.
    struct StateWarnings {
        /// The reads registered so far in the current visit of the state.
        size_t reads = 0;
        std::vector<std::pair<size_t, std::function<void()>>> warnings;
    };
    StateWarnings *stateWarnings = nullptr;
    hvec_map<const IR::Declaration *, const IR::PathExpression *> declarationPaths;
    /// The header validity after each action of the table the last call
    /// applied, in the table's order, for a switch on its action_run.
    std::vector<std::pair<const IR::IDeclaration *, HeaderDefinitions *>> actionHeaderDefs;
    /// The header validity where the jumps of the action or function, or of
    /// the loop, being walked leave, joined; null where none was met (and
    /// for returns, where no action or function is walked: a return from a
    /// control ends it). Branches that jump bring nothing to the joins
    /// inside: their validity arrives here instead.
    HeaderDefinitions *returnHeaders = nullptr;
    HeaderDefinitions *breakHeaders = nullptr;
    HeaderDefinitions *continueHeaders = nullptr;
    bool collectReturns = false;
    /// Whether the action the last call ran ends on no path: every path exits.
    bool callEndsUnreachable = false;
    /// The fields that the statements right after each setValid() call
    /// write, and the blocks and states already searched for them; shared
    /// with the nested walks.
    struct FilledHeaders {
        std::unordered_map<const IR::Node *, std::set<cstring>> calls;
        std::unordered_set<const IR::Node *> searched;
    };
    FilledHeaders *filledHeaders;

    const IR::PathExpression *getExpression(const IR::Declaration *declaration);
    void processHeadersInAssignment(const IR::Expression *dst, const IR::Expression *src,
                                    const IR::Type *dstType, const IR::Type *srcType);
    const LocationSet *checkHeaderFieldWrite(const IR::Expression *expression,
                                             const IR::Expression *target);
    /// `access` is the field access of `header` being read or written.
    void checkValidity(const IR::Expression *header, const IR::Expression *access);
    /// Moves `call`, the call `direct` that passes the header to `parameter`,
    /// out to the call of each calling action that passes it on from a
    /// parameter of its own; the calls left behind go to `passedOn`.
    void outerActionCall(const IR::MethodCallExpression *direct, const IR::Parameter *parameter,
                         Util::SourceInfo &call, std::vector<Util::SourceInfo> &passedOn) const;
    /// Joins the validity of the paths that meet after a statement; the
    /// tests made inside the statement do not survive it.
    void joinHeaders(HeaderDefinitions *merged, const HeaderDefinitions *before);
    /// Adds the validity here to what reaches the target of a jump.
    void addJump(HeaderDefinitions *&target);
    /// The validity after a construct whose jumps `jumped` reach its end:
    /// the end of its body, where reached, joined with them.
    void joinJumps(const HeaderDefinitions *jumped, const HeaderDefinitions *before);

    /// Adds the headers that `condition` having `value` proves valid.
    void addProvenTests(const IR::Expression *condition, bool value);
    /// Visits an operand evaluated only where `condition` has `value`.
    void visitWhere(const IR::Expression *condition, bool value, const IR::Expression *expression,
                    const char *name);
    /// An && or ||, whose right side runs where the left one is `rightWhen`.
    bool visitShortCircuit(const IR::Operation_Binary *expression, bool rightWhen);
    /// The condition of a call of verify, or null for any other call.
    const IR::Expression *verifiedCondition(const IR::MethodCallExpression *call) const;
    /// Whether each location of `read` that a read may find unset is a
    /// field of a header proven valid here that can only have become valid
    /// along with all its fields.
    bool setWhereValid(const LocationSet *read, const Definitions *defs) const;
    /// Whether `field` of `header` was written wherever it became valid.
    bool fieldsCameWithValidity(const StructLocation *header, cstring field,
                                const Definitions *defs) const;
    void visitVirtualMethods(const IR::IndexedVector<IR::Declaration> &declarations);
    void reads(const IR::Expression *expression, const LocationSet *locations);
    const LocationSet *getReads(const IR::Expression *expression, bool required) const;
    void registerUses(const IR::Expression *expression, bool reportUninitialized = true);
    /// The stack of `expression` when it is the stack's `next` or `last`.
    const IR::Expression *stackOfNextOrLast(const IR::Expression *expression) const;
    void reportUninitialized(const IR::Expression *expression, const IR::Type *type,
                             const LocationSet *read, const Definitions *defs);
    template <typename... Args>
    void warnUninitialized(int kind, const char *format, const Args &...args);
    /// Whether a read of these locations may see a value nobody wrote. The
    /// fields of a header that may be invalid do not count when the header
    /// is read whole: copying an invalid header is well defined.
    bool mayBeUnset(const LocationSet *read, const Definitions *defs) const;
    bool mayBeUnset(const StorageLocation *location, const Definitions *defs) const;
    Definitions *getCurrentDefinitions();
    /// Calls `f(parameter, location)` for each out and inout parameter with
    /// a storage location.
    template <class F>
    void forEachOutParameter(const IR::ParameterList *parameters, F f) const;
    void checkOutParameters(const IR::IDeclaration *block, const IR::ParameterList *parameters,
                            Definitions *defs);
    void setParameters(const IR::ParameterList *parameters);
    void afterStatement();
    void visitLeft(const IR::Node *node, bool left);
    /// The header validity with which a state's transition leaves for next.
    HeaderDefinitions *validityOnTransition(const IR::ParserState *state,
                                            const IR::ParserState *next,
                                            HeaderDefinitions *defs) const;
    /// A nested walk over the callees of one call, in its context.
    FindUninitialized(const FindUninitialized *parent, ProgramPoint context);

 public:
    FindUninitialized(AllDefinitions *definitions, ReferenceMap *refMap, TypeMap *typeMap,
                      HasUses *hasUses, HeaderDefinitions *headerDefs);

    using Inspector::init_apply;
    profile_t init_apply(const IR::Node *root) override;

    bool preorder(const IR::PathExpression *expression) override;
    bool preorder(const IR::Member *expression) override;
    bool preorder(const IR::ArrayIndex *expression) override;
    bool preorder(const IR::AbstractSlice *expression) override;
    bool preorder(const IR::Literal *expression) override;
    bool preorder(const IR::TypeNameExpression *expression) override;
    bool preorder(const IR::MethodCallExpression *expression) override;
    void postorder(const IR::Operation_Unary *expression) override;
    void postorder(const IR::Operation_Binary *expression) override;
    bool preorder(const IR::Mux *expression) override;
    bool preorder(const IR::LAnd *expression) override {
        return visitShortCircuit(expression, true);
    }
    bool preorder(const IR::LOr *expression) override {
        return visitShortCircuit(expression, false);
    }

    bool preorder(const IR::BaseAssignmentStatement *statement) override;
    bool preorder(const IR::MethodCallStatement *statement) override;
    bool preorder(const IR::BlockStatement *statement) override;
    bool preorder(const IR::ReturnStatement *statement) override;
    bool preorder(const IR::ExitStatement *statement) override;
    bool preorder(const IR::BreakStatement *) override;
    bool preorder(const IR::ContinueStatement *) override;
    bool preorder(const IR::EmptyStatement *statement) override;
    bool preorder(const IR::Declaration_Variable *decl) override;
    bool preorder(const IR::IfStatement *statement) override;
    bool preorder(const IR::SwitchStatement *statement) override;
    bool preorder(const IR::ForStatement *statement) override;
    bool preorder(const IR::ForInStatement *statement) override;

    bool preorder(const IR::P4Control *control) override;
    bool preorder(const IR::Function *function) override;
    bool preorder(const IR::P4Parser *parser) override;
    bool preorder(const IR::ParserState *state) override;
    bool preorder(const IR::P4Action *action) override;
    bool preorder(const IR::P4Table *table) override;
};

/// The def-use simplification over the whole program: names resolve into a
/// map of its own, and every expression and statement occurrence is made a
/// node of its own first, since the analysis keys its facts by identity.
class SimplifyDefUse : public PassManager {
    ReferenceMap refMap;

 public:
    /// Gives every empty statement and empty block a node of its own, and
    /// every name met again.
    class Cloner : public CloneSharedExpressions {
     public:
        using CloneSharedExpressions::postorder;
        Cloner() { setName("Cloner"); }
        const IR::Node *postorder(IR::EmptyStatement *statement) override;
        const IR::Node *postorder(IR::BlockStatement *block) override;
    };

    explicit SimplifyDefUse(TypeMap *typeMap, TypeChecking *typeChecking = nullptr);
};

/// Analyses every parser, control and top-level function: reports what
/// FindUninitialized finds and, when it reported no error, removes the
/// writes nobody reads. Actions and tables are analysed at their calls; an
/// abstract-method implementation with its instance's container.
class DoSimplifyDefUse : public Transform {
    ReferenceMap *refMap;
    TypeMap *typeMap;
    /// The location trees of the units of one walk of the program: the
    /// headers every parser and control takes are built once. Dropped when
    /// the walk ends, the types being those of this walk.
    std::unique_ptr<StorageCache> storage;
    /// Whether applying each control may exit, for all the units of one
    /// walk: each one that applies a chain of controls would search it anew.
    std::shared_ptr<ComputeWriteSet::ExitingControls> exitingControls;

 public:
    DoSimplifyDefUse(ReferenceMap *refMap, TypeMap *typeMap);
    profile_t init_apply(const IR::Node *root) override;
    void end_apply() override;
    const IR::Node *process(const IR::Node *node);
    /// Each unit is analysed whole by walks of its own: the walk of the
    /// program stops at it, and passes over everything else, which would
    /// only be copied.
    const IR::Node *preorder(IR::Type *type) override {
        prune();
        return type;
    }
    const IR::Node *preorder(IR::Declaration *declaration) override {
        prune();
        return declaration;
    }
    const IR::Node *preorder(IR::P4Control *control) override;
    const IR::Node *preorder(IR::P4Parser *parser) override;
    const IR::Node *preorder(IR::Function *function) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_SIMPLIFYDEFUSE_H_
