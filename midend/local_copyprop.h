#ifndef MIDEND_LOCAL_COPYPROP_H_
#define MIDEND_LOCAL_COPYPROP_H_

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "ir/visitor.h"
#include "lib/persistent_map.h"

namespace P4 {

/// Whether `value` may take the place of a use of the variable that holds
/// it, asked at the use.
using CopyPropPolicy = std::function<bool(const Visitor_Context *, const IR::Expression *,
                                          const DeclarationLookup *)>;

/// The access path of `e` (h.f, stack.2.f), or null when it has none (a
/// computed index, a stack's next, last or lastIndex).
cstring expr_name(const IR::Expression *e);
/// The variable under members, indexes and slices of `e`.
const IR::Expression *lvalue_out(const IR::Expression *e);
/// Whether a call of `callee` may run apart from `caller` (no
/// `synchronous` annotation naming `caller`).
bool isAsync(IR::Vector<IR::Method> methods, cstring callee, cstring caller);

/// Remembers, in each control, parser state, action and function, the value
/// last assigned to every named variable and puts it in place of later
/// reads where the policy allows; then removes the local variables and
/// assignments that became dead. The state follows the control flow: the
/// branches of an if or switch start from one copy and are merged after it.
class DoLocalCopyPropagation : public ControlFlowVisitor,
                               public Transform,
                               public P4WriteContext,
                               public ResolutionContext {
 public:
    struct VarInfo {
        bool isLocal = false;
        bool isUsed = false;
        const IR::Expression *value = nullptr;
        /// The names `value` reads through paths and primitives, found once
        /// when the value is saved: most values read none of the names each
        /// later assignment writes, and walking every value at every
        /// assignment costs the square of their size.
        const std::vector<cstring> *reads = nullptr;
        bool operator==(const VarInfo &other) const {
            return isLocal == other.isLocal && isUsed == other.isUsed && value == other.value &&
                   reads == other.reads;
        }
        bool operator!=(const VarInfo &other) const { return !(*this == other); }
    };
    struct FuncInfo {
        std::set<cstring> reads, writes;
        int applyCount = 0;
        bool lastWriteWasNew = false;
    };
    struct TableInfo {
        std::set<cstring> reads, actions;
        /// The reads of selector elements: a selector hashes whole fields.
        std::set<cstring> selectorReads;
        /// The reads inside a key element's expression (under a mask): a
        /// slice in their place would be a slice under a mask, which the
        /// target does not take.
        std::set<cstring> maskedReads;
        /// The reads of lpm elements, with where the key is written: the
        /// target counts a field's bits above a slice in the prefix, so a
        /// slice in their place takes fewer prefix lengths than the key the
        /// program declared, unless the key was written as that slice.
        std::map<cstring, Util::SourceInfo> lpmReads;
        /// The table runs a direct meter: the target writes the meter's
        /// colour around the table, so a key may not be moved onto a field
        /// the table's actions write.
        bool directMeter = false;
        /// The table's selector may serve other tables too: it hashes one
        /// list of fields, the one its tables' selector keys name.
        bool sharedSelector = false;
        int applyCount = 0;
        std::map<cstring, const IR::Expression *> keyRewrites;
    };

    class LoopPrepass;
    class ElimDead;
    class RewriteTableKeys;

 private:
    TypeMap *typeMap;
    bool inBody = false;
    /// The shape of the maps below follows the text of the names, not their
    /// addresses, so that it is the same from run to run.
    struct NameHash {
        size_t operator()(cstring name) const {
            return std::hash<std::string_view>()(name.string_view());
        }
    };
    /// The flow state is copied at every branch and merged after it, and a
    /// branch changes a few names of many: the maps share what a copy did
    /// not change, and a merge walks only what differs.
    template <class V>
    using NameMap = PersistentMap<cstring, V, std::less<cstring>, NameHash>;
    using NameSet = NameMap<bool>;
    NameMap<VarInfo> tracked;
    /// The entries of `tracked` that hold a value, each with the value and
    /// the names it reads. A write looks only at these;
    /// most of a big control's variables hold none, and walking all of them
    /// at every write costs the square of their number. The saved copy spares
    /// a lookup of `tracked` per entry and write: only a dropped one is looked up.
    struct SavedValue {
        const IR::Expression *value;
        const std::vector<cstring> *reads;
        /// What the value reads, member chains named whole: a write can
        /// change it only through a name that overlaps one of these.
        const std::vector<cstring> *accesses;
    };
    /// The saved values by variable, and by the accesses they read: a write
    /// looks only at the values it may change, not at all of them (a long
    /// straight-line body keeps thousands, and a copied struct thousands
    /// that read one variable's fields).
    class SavedValues {
        NameMap<SavedValue> byName;
        NameMap<NameSet> byRead;
        /// Variables whose values read names not known.
        NameSet readsUnknown;

        void unindex(cstring name, const SavedValue &saved);

     public:
        void assign(cstring name, SavedValue saved);
        void erase(cstring name);
        void clear();
        const SavedValue *find(cstring name) const;
        /// In name order, the variables whose name overlaps `name`, or
        /// whose value may read it: those a write of `name` may change.
        std::vector<cstring> affectedBy(cstring name) const;
    };
    SavedValues valued;
    std::shared_ptr<std::map<cstring, TableInfo>> tableSummaries;
    std::shared_ptr<std::map<cstring, FuncInfo>> actionSummaries;
    std::shared_ptr<std::map<cstring, FuncInfo>> methodSummaries;
    std::shared_ptr<std::map<cstring, FuncInfo>> stateSummaries;
    /// The names each expression met by saveValue reads; looked up by node
    /// only. What it knows of a node holds wherever the node stands, so the
    /// flow copies share it.
    using NamesMemo = std::unordered_map<const IR::Expression *, const std::vector<cstring> *>;
    std::shared_ptr<NamesMemo> namesMemo;
    /// The same for the accesses of SavedValue.
    std::shared_ptr<NamesMemo> accessesMemo;
    /// The expressions found to hold no call: none has a side effect.
    /// Looked up by node only; shared like `namesMemo`.
    std::shared_ptr<std::unordered_set<const IR::Expression *>> callFree;
    /// By name, whether expressions read it, as far as no member or index
    /// around them can change the answer; shared like `namesMemo`.
    using UsesMemo = std::map<cstring, std::unordered_map<const IR::Expression *, bool>>;
    std::shared_ptr<UsesMemo> usesMemo;
    /// The local variables of the control being walked that hold headers
    /// nothing in the control can make valid. A key is not moved onto such a
    /// header: the target reads a key field of an invalid header as 0 either
    /// way, but wants an instance that a key reads, and that nothing extracts
    /// or adds, to be metadata, which a header cannot be.
    std::shared_ptr<const std::set<cstring>> neverValid;
    TableInfo *currentTable = nullptr;
    FuncInfo *currentSummary = nullptr;
    bool rewriteKeys = false;
    CopyPropPolicy policy;
    bool removeUnusedTables;
    int uid = -1;
    static int uid_ctr;

    DoLocalCopyPropagation *clone() const override;
    void flow_merge(Visitor &) override;
    void flow_copy(ControlFlowVisitor &) override;
    bool operator==(const ControlFlowVisitor &) const override;

    /// Changes the record of `name`, if tracked, by `change(VarInfo &)`.
    template <class F>
    void updateVar(cstring name, F change) {
        const VarInfo *old = tracked.find(name);
        if (old == nullptr) return;
        VarInfo var = *old;
        change(var);
        if (var != *old) tracked.set(name, var);
    }
    /// `name` holds no saved value any more.
    void forgetValue(cstring name) {
        updateVar(name, [](VarInfo &var) { var.value = nullptr; });
        valued.erase(name);
    }
    /// No variable is tracked any more: a unit of code ends.
    void forgetAll() {
        tracked.clear();
        valued.clear();
    }
    /// The tracked names that overlap `name`, in name order.
    std::vector<cstring> overlapping(cstring name) const;
    /// Calls `fn` on the record of each of them, and keeps what it changes.
    void forOverlapAvail(cstring name, const std::function<void(cstring, VarInfo *)> &fn);
    void markUsed(cstring name);
    /// Saves `value` as the value of `name`, tracked from now on if not yet.
    void saveValue(cstring name, const IR::Expression *value);
    /// Whether `value`, whose names are `reads`, reads `name` or a part or
    /// container of it.
    bool valueReads(const IR::Expression *value, const std::vector<cstring> *reads, cstring name);
    void dropValuesUsing(cstring name);
    void dropNonLocal(bool record);
    const IR::Expression *copyprop_name(cstring name, const Util::SourceInfo &position);
    void visit_local_decl(const IR::Declaration_Variable *decl);
    bool isHeaderUnionIsValid(const IR::Expression *e);
    bool isUnionMember(const IR::Expression *header) const;
    /// The name of the union whose member `header` is, or null.
    cstring unionOfMember(const IR::Expression *header) const;
    /// Whether `index`, whose operand values were propagated into, now names
    /// an element out of its stack at a compile-time constant.
    bool outOfRangeIndex(const IR::ArrayIndex *index) const;
    /// Whether `e` reads a stack element at an index known only at run time,
    /// or bits of a value from a place known only at run time.
    static bool hasRunTimeIndex(const IR::Expression *e);
    void apply_function(FuncInfo *f);
    void apply_table(TableInfo *t);
    bool writtenByActions(const TableInfo &t, const IR::Expression *value) const;
    /// Whether `value` reads a header of a variable in `neverValid`.
    bool readsNeverValidHeader(const IR::Expression *value) const;
    void checkFresh() const;
    const IR::Node *wholeAccess(IR::Expression *e);

    /// What a call calls, as far as the summaries tell.
    struct CallTarget {
        enum Kind { Table, Summaries, IsValid, SetValidity, PushPop, Unknown } kind = Unknown;
        cstring obj, method;
        TableInfo *table = nullptr;
        std::vector<FuncInfo *> summaries;
        /// A method of the extern `obj` that may change its state, and so
        /// what its "noSideEffects" methods return.
        bool changesObject = false;
    };
    /// Logs the kind of call, each line after `prefix`.
    CallTarget classify(const IR::MethodCallExpression *call, const char *prefix,
                        const DeclarationLookup *lookup);
    /// The summary key of `function` where it is being visited.
    cstring functionKey(const IR::Function *function) const;

    const IR::Node *postorder(IR::Declaration_Variable *) override;
    const IR::Node *preorder(IR::Expression *) override;
    const IR::Node *postorder(IR::PathExpression *) override;
    const IR::Node *preorder(IR::Member *) override;
    const IR::Node *preorder(IR::ArrayIndex *) override;
    const IR::Node *postorder(IR::ArrayIndex *) override;
    const IR::Node *preorder(IR::Statement *) override;
    const IR::Node *preorder(IR::BaseAssignmentStatement *) override;
    const IR::Node *postorder(IR::AssignmentStatement *) override;
    const IR::Node *postorder(IR::IfStatement *) override;
    const IR::Node *postorder(IR::BlockStatement *) override;
    const IR::Node *preorder(IR::ForStatement *) override;
    const IR::Node *preorder(IR::ForInStatement *) override;
    const IR::Node *postorder(IR::MethodCallExpression *) override;
    const IR::Node *preorder(IR::P4Action *) override;
    const IR::Node *postorder(IR::P4Action *) override;
    const IR::Node *preorder(IR::Function *) override;
    const IR::Node *postorder(IR::Function *) override;
    const IR::Node *preorder(IR::P4Control *) override;
    const IR::Node *preorder(IR::P4Table *) override;
    const IR::Node *postorder(IR::P4Table *) override;
    const IR::Node *postorder(IR::P4Parser *) override;
    const IR::Node *preorder(IR::ParserState *) override;
    const IR::Node *postorder(IR::ParserState *) override;
    using Transform::end_apply;
    void end_apply(const IR::Node *) override;

 public:
    DoLocalCopyPropagation(TypeMap *typeMap, CopyPropPolicy policy, bool removeUnusedTables);
    /// Whether `a` and `b` name the same storage or one holds the other.
    static bool name_overlap(cstring a, cstring b);
};

/// Type checking, then the propagation.
class LocalCopyPropagation : public PassManager {
 public:
    LocalCopyPropagation(TypeMap *typeMap, TypeChecking *typeChecking, CopyPropPolicy policy,
                         bool removeUnusedTables);
};

}  // namespace P4

#endif  // MIDEND_LOCAL_COPYPROP_H_
