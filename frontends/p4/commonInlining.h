#ifndef FRONTENDS_P4_COMMONINLINING_H_
#define FRONTENDS_P4_COMMONINLINING_H_

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/callGraph.h"
#include "frontends/p4/substituteParameters.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/dbprint.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

namespace Detail {
/// The debug text of a node for the inliners' log lines; "<null>" for none.
inline void printNode(std::ostream& out, const IR::INode* node) {
    if (node == nullptr)
        out << "<null>";
    else
        out << IR::dbp(node);
}
/// The context in which `callee` is declared, found outward from `ctxt`:
/// the control or parser that declares it among its locals, else the
/// program. A copy of the callee is resolved there, never at the call site,
/// whose own declarations could hide the names the callee means.
const Visitor_Context* declarationContext(const Visitor_Context* ctxt,
                                          const IR::IDeclaration* callee);
class ClosedStatements;
/// Whether a `return` stands anywhere in `body` but as its last statement;
/// the statements known to `closedStatements` hold none.
bool hasInnerReturn(const IR::BlockStatement* body,
                    const ClosedStatements* closedStatements = nullptr);
/// Statements that taking over a callee's body leaves as they are: no path
/// in them has the name of a parameter of any function, and they hold no
/// `return`, `exit` or `this`. Such a statement is typically code that an
/// earlier inlining brought in, with the parameters it used already
/// replaced by fresh variables; skipping it keeps each takeover from walking
/// all that the callee ever received. The answers hold for one run of the
/// inliner, in which no parameter is renamed; `start` and `clear` bound it.
class ClosedStatements {
    std::set<cstring> parameterNames;
    // Keyed by node identity, only looked up. Closed statements stay in the
    // program (a takeover keeps them); open ones are old versions of the
    // callee being taken over, forgotten after each takeover.
    std::unordered_set<const IR::Node*> closed;
    std::unordered_set<const IR::Node*> open;
    friend class FindOpenStatements;

 public:
    /// Learns the parameter names of every function in `program`, and of
    /// every action too when `actions`.
    void start(const IR::Node* program, bool actions = false);
    void clear();
    /// Forgets the open statements, which an inlining leaves behind.
    void forgetOpen() { open.clear(); }
    /// Whether `statement` is closed, found by a walk of what is not known.
    bool isClosed(const IR::Statement* statement);
    /// Whether `node` was found closed before.
    bool knownClosed(const IR::Node* node) const { return closed.count(node) != 0; }
};
/// The copy with every `return` of its body turned into a flag and a result
/// variable, when a `return` stands anywhere but as the last statement of
/// the body (`innerReturn`, when the caller knows); fresh names come from
/// `names`. Blocks known to `closedStatements` hold no `return` and stay as
/// they are.
const IR::Node* removeInnerReturns(const IR::Node* copy, MinimalNameGenerator* names,
                                   std::optional<bool> innerReturn = std::nullopt,
                                   const ClosedStatements* closedStatements = nullptr);
/// Substitution in a callee that no one needs after this copy: a path that
/// names no parameter stays the node it was, so the subtrees without a
/// substituted use are taken over instead of copied, and closed statements
/// are not even walked.
class SubstituteInLastUse : public SubstituteParameters {
    ClosedStatements* closedStatements;

 public:
    using SubstituteParameters::preorder;
    SubstituteInLastUse(const ParameterSubstitution* subst, const TypeVariableSubstitution* types,
                        ClosedStatements* closedStatements)
        : SubstituteParameters(nullptr, subst, types), closedStatements(closedStatements) {}
    const IR::Node* preorder(IR::Statement* statement) override {
        if (closedStatements->isClosed(getOriginal<IR::Statement>())) prune();
        return statement;
    }
    const IR::Node* postorder(IR::PathExpression* expression) override {
        if (subst->lookupByName(expression->path->name.name) == nullptr) return getOriginal();
        return SubstituteParameters::postorder(expression);
    }
};
/// The annotation that marks the block replacing a call of `callee`.
const IR::Annotation* inlinedFrom(const Util::SourceInfo& srcInfo, const IR::IDeclaration* callee);
/// The number of records at the end of `order` that one batch takes: up to
/// the first whose callee receives inlined code from the records before it.
template <class Info>
size_t batchLength(const std::vector<Info*>& order) {
    std::set<decltype(Info::caller)> callers;
    size_t length = 0;
    for (auto it = order.rbegin(); it != order.rend(); ++it, ++length) {
        if (callers.count((*it)->callee)) break;
        callers.insert((*it)->caller);
    }
    return length;
}
/// Removes the last record of `order` and returns it.
template <class Info>
Info* popRecord(std::vector<Info*>& order) {
    auto* last = order.back();
    // The slot past the end would still name the record, and through it
    // versions of its caller and callee, to the collector, which scans the
    // whole storage; a plain store before the pop may be dropped.
    *static_cast<Info* volatile*>(&order.back()) = nullptr;
    order.pop_back();
    return last;
}
/// Takes records from the end of `order` into a new batch until the next
/// record's callee receives inlined code in this batch; null when empty.
template <class Batch, class Info>
Batch* nextBatch(std::vector<Info*>& order) {
    if (order.empty()) return nullptr;
    auto* result = new Batch();
    for (size_t length = batchLength(order); length > 0; --length)
        result->addCall(popRecord(order));
    return result;
}
/// The place of each caller in the inliner's walk, in the order the walk
/// reaches them; SIZE_MAX for one not noted.
template <class Key>
class WalkPositions {
    // Looked up only, never iterated.
    absl::flat_hash_map<Key, size_t> places;

 public:
    /// `key` is the next one the walk reaches.
    void note(Key key) { places.emplace(key, places.size()); }
    size_t of(Key key) const {
        auto it = places.find(key);
        return it == places.end() ? SIZE_MAX : it->second;
    }
    /// `newKey`, the rewritten `oldKey`, stands in its place.
    void replace(Key oldKey, Key newKey) {
        auto it = places.find(oldKey);
        if (it == places.end()) return;
        size_t at = it->second;
        places.erase(it);
        places[newKey] = at;
    }
    bool empty() const { return places.empty(); }
    void clear() { places.clear(); }
};
/// Takes the batches that follow at the end of `order`, one after the
/// other, while every caller of the next comes later in the inliner's walk
/// than all callers taken so far (`last`, the place of the latest one):
/// one walk then inlines them in the order the batches would, each callee
/// done before its callers are reached. `place` gives a record's caller's
/// place in the walk (SIZE_MAX when unknown), `take` receives each record
/// with the number of its batch among the joined ones, from 1.
template <class Info, class Place, class Take>
void joinFollowing(std::vector<Info*>& order, size_t last, Place place, Take take) {
    for (unsigned stage = 1; !order.empty(); ++stage) {
        size_t length = batchLength(order);
        size_t first = SIZE_MAX, end = 0;
        for (size_t i = order.size() - length; i < order.size(); ++i) {
            size_t at = place(order[i]);
            first = std::min(first, at);
            end = std::max(end, at);
        }
        if (end == SIZE_MAX || first <= last) return;
        for (; length > 0; --length) take(popRecord(order), stage);
        last = end;
    }
}

/// Appends the statements that make every header reachable from
/// `expression` invalid: what an `out` argument holds before the callee
/// writes it. `resolve` gives the type a type name stands for, or null.
/// The statements stand at `where` (the call they are made for), if given.
void appendHeaderResets(const std::function<const IR::Type*(const IR::Type*)>& resolve,
                        const IR::Type* type, const IR::Expression* expression,
                        IR::IndexedVector<IR::StatOrDecl>& out,
                        const Util::SourceInfo& where = Util::SourceInfo());

/// Puts copies of the given assignments in front of every exit statement:
/// an exit in an inlined body ends the callee too, whose out and inout
/// parameters are copied back first. Each exit gets nodes of its own.
///
/// An exit in an action of an inlined control ends the action, then the
/// control: the action's own parameters go back before the control's. The
/// controls are inlined first, callee before caller, so their copies
/// (`ofControl`) go right before the exit, in a block marked as theirs; the
/// copies of an action, inlined or losing its parameters later, go before
/// that block, after those of the actions it called.
class CopyOutBeforeExits : public Transform {
    const IR::IndexedVector<IR::StatOrDecl>& statements;
    bool ofControl;

    void appendCopies(IR::BlockStatement* block) const;

 public:
    explicit CopyOutBeforeExits(const IR::IndexedVector<IR::StatOrDecl>& statements,
                                bool ofControl = false)
        : statements(statements), ofControl(ofControl) {
        setName("CopyOutBeforeExits");
    }
    const IR::Node* preorder(IR::BlockStatement* block) override;
    const IR::Node* postorder(IR::ExitStatement* exit) override;
};

/// Whether `block` holds the copies an inlined control makes before an exit
/// in one of its actions, and the exit.
bool isControlCopyBack(const IR::BlockStatement* block);

/// Drops the marks of the controls' copies before exits, once no more
/// copies of actions can come before them.
class DropControlCopyBackMarks : public Transform {
 public:
    DropControlCopyBackMarks() { setName("DropControlCopyBackMarks"); }
    const IR::Node* postorder(IR::BlockStatement* block) override;
};
}  // namespace Detail

/// One call to inline: `callee` is copied into `caller` in place of `call`.
template <class Callable, class CallStatement, class CallExpression>
class SimpleCallInfo : public IHasDbPrint {
 public:
    const Callable* caller;
    const Callable* callee;
    const CallStatement* call;
    const CallExpression* callExpr;

    SimpleCallInfo(const Callable* caller, const Callable* callee, const CallStatement* call,
                   const CallExpression* callExpr)
        : caller(caller), callee(callee), call(call), callExpr(callExpr) {
        INTERNAL_CHECK(callee != nullptr, "Null callee");
        INTERNAL_CHECK(call != nullptr, "Null call");
        INTERNAL_CHECK(callExpr != nullptr, "Null callExpr");
    }
    void dbprint(std::ostream& out) const override {
        Detail::printNode(out, callee);
        out << " into ";
        Detail::printNode(out, caller);
        out << " at ";
        Detail::printNode(out, call);
        out << " via ";
        Detail::printNode(out, callExpr);
    }
};

/// The calls one inliner application rewrites, by caller, then by statement.
template <class CallInfo>
class SimpleInlineWorkList : public IHasDbPrint {
 public:
    using Callable = std::remove_const_t<std::remove_pointer_t<decltype(CallInfo::caller)>>;
    using Statement = std::remove_const_t<std::remove_pointer_t<decltype(CallInfo::call)>>;
    using Expression = std::remove_const_t<std::remove_pointer_t<decltype(CallInfo::callExpr)>>;
    using ReplacementMap =
        std::map<const Statement*, std::pair<const Callable*, const Expression*>>;

    // Looked up by node, never iterated into output.
    std::map<const Callable*, ReplacementMap> callsByCaller;
    /// Per caller, the batch it belongs to among those one walk joins (see
    /// `SimpleInlineList::next`); 0 for the first.
    std::map<const Callable*, unsigned> stageOf;

    void addCall(const CallInfo* info, unsigned stage = 0) {
        INTERNAL_CHECK(info != nullptr, "Null info");
        LOG3(info);
        callsByCaller[info->caller][info->call] = {info->callee, info->callExpr};
        if (stage != 0) stageOf[info->caller] = stage;
    }
    unsigned stage(const Callable* caller) const {
        auto it = stageOf.find(caller);
        return it == stageOf.end() ? 0 : it->second;
    }
    bool empty() const { return callsByCaller.empty(); }
    void dbprint(std::ostream& out) const override {
        for (const auto& [caller, sites] : callsByCaller) {
            Detail::printNode(out, caller);
            for (const auto& [statement, target] : sites) {
                out << "\n\t";
                Detail::printNode(out, statement);
                out << " => ";
                Detail::printNode(out, target.first);
                out << " via ";
                Detail::printNode(out, target.second);
            }
        }
    }
};

/// The calls of action or function inlining, ordered so that a callee has
/// received everything it calls before it is copied into its callers.
template <class Callable, class CallInfo, class WorkList>
class SimpleInlineList {
    std::vector<CallInfo*> callInfos;
    std::vector<CallInfo*> inliningOrder;
    /// Per caller, its place in the inliner's walk, when the inliner visits
    /// callers in an order that `notePosition` gave.
    Detail::WalkPositions<const Callable*> positions;

    /// Adds to `batch` the following batches that one walk can take (see
    /// `Detail::joinFollowing`): in a chain of calls every batch holds one
    /// call, and a walk per batch copies the whole container each time.
    void joinFollowing(WorkList* batch) {
        size_t last = 0;
        for (const auto& entry : batch->callsByCaller) last = std::max(last, position(entry.first));
        Detail::joinFollowing(
            inliningOrder, last, [this](const CallInfo* info) { return position(info->caller); },
            [batch](const CallInfo* info, unsigned stage) { batch->addCall(info, stage); });
    }
    size_t position(const Callable* caller) const { return positions.of(caller); }

 public:
    void addCallInfo(CallInfo* info) { callInfos.push_back(info); }
    /// `callable` is the next the inliner's walk reaches.
    void notePosition(const Callable* callable) { positions.note(callable); }
    void clear() {
        callInfos.clear();
        inliningOrder.clear();
        positions.clear();
    }
    size_t size() const { return callInfos.size(); }

    void analyze() {
        CallGraph<const Callable*> cg(cstring("Call-graph"));
        for (auto* info : callInfos) cg.calls(info->caller, info->callee);
        std::vector<const Callable*> order;
        cg.sort(order);
        for (const Callable* c : order)
            for (auto* info : callInfos)
                if (info->caller == c) inliningOrder.push_back(info);
        std::reverse(inliningOrder.begin(), inliningOrder.end());
        // Each record names a version of its caller and callee: kept past
        // its batch, it would hold every inlined copy until the next run.
        callInfos.clear();
        callInfos.shrink_to_fit();
    }

    /// The next batch: calls that can be inlined in one walk, or null.
    WorkList* next() {
        auto* result = Detail::nextBatch<WorkList>(inliningOrder);
        if (result == nullptr) {
            // Each key is a version of a caller: kept, it would hold them all.
            positions.clear();
            return nullptr;
        }
        if (result->empty()) INTERNAL_BUG("Empty list of methods to inline");
        if (!positions.empty()) joinFollowing(result);
        return result;
    }

    /// The waiting records name the rewritten `newNode` from now on.
    void replace(const Callable* oldNode, const Callable* newNode) {
        LOG2("Substituting " << IR::dbp(oldNode) << " with " << IR::dbp(newNode));
        for (auto* info : inliningOrder) {
            if (info->callee == oldNode) info->callee = newNode;
            if (info->caller == oldNode) info->caller = newNode;
        }
        positions.replace(oldNode, newNode);
    }
};

/// The base of every inliner: the driver hands it the list and the batch
/// before each application.
template <class List, class WorkList>
class AbstractInliner : public Transform, public ResolutionContext {
 protected:
    List* list = nullptr;
    WorkList* workList = nullptr;
    /// Fresh names for the whole life of the inliner: it knows every name of
    /// the program it first saw and every name it handed out since.
    std::unique_ptr<MinimalNameGenerator> nameGen;
    Detail::ClosedStatements closedStatements;
    /// The callees are actions, whose parameters a closed statement names none of.
    bool inlinesActions = false;

    void knowNames(const IR::Node* root) {
        if (nameGen) return;
        nameGen = std::make_unique<MinimalNameGenerator>();
        root->apply(*nameGen);
    }

    /// The callee with `subst` applied, its names resolved where it is
    /// declared and its returns ending the copy only; null once an error
    /// has been reported. A callee that leaves the program with this call
    /// (`lastUse`) gives up its own nodes wherever no parameter is used.
    /// `declared`, when given, is the version of the callee its container
    /// holds, the callee itself being a newer one.
    /// `types`, when given, binds the callee's type parameters.
    const IR::Node* substitutedCopy(const IR::Declaration* callee,
                                    const ParameterSubstitution& subst, bool lastUse = false,
                                    std::optional<bool> innerReturn = std::nullopt,
                                    const IR::Declaration* declared = nullptr,
                                    const TypeVariableSubstitution* types = nullptr) {
        TypeVariableSubstitution noTypes;
        const TypeVariableSubstitution* bindings = types ? types : &noTypes;
        SubstituteParameters copier(nullptr, &subst, bindings);
        Detail::SubstituteInLastUse mover(&subst, bindings, &closedStatements);
        SubstituteParameters& substitute = lastUse ? mover : copier;
        substitute.setCalledBy(this);
        const IR::Node* clone = callee->apply(
            substitute, Detail::declarationContext(getContext(), declared ? declared : callee));
        closedStatements.forgetOpen();
        if (errorCount() > 0) return nullptr;
        INTERNAL_CHECK(clone != nullptr, "Null clone");
        return Detail::removeInnerReturns(clone, nameGen.get(), innerReturn, &closedStatements);
    }

 public:
    /// One run of the driver over `program` begins.
    void startRun(const IR::Node* program) { closedStatements.start(program, inlinesActions); }
    /// The run is over: what was learnt about its nodes goes.
    void endRun() { closedStatements.clear(); }
    /// The program after the run's last batch (or the batch that reported
    /// an error), with what the inliner does once at the end of its run.
    virtual const IR::Node* finishRun(const IR::Node* program) { return program; }
    void prepare(List* list, WorkList* workList) {
        INTERNAL_CHECK(list != nullptr, "Null list");
        this->list = list;
        this->workList = workList;
    }
    profile_t init_apply(const IR::Node* node) override {
        if (workList == nullptr) {
            LOG2("AbstractInliner <null>");
        } else {
            LOG2("AbstractInliner " << workList);
        }
        return Transform::init_apply(node);
    }
};

/// Runs an inliner batch by batch over the program until its list is
/// exhausted or an error was reported.
template <class List, class WorkList>
class InlineDriver : public Visitor {
    List* list;
    AbstractInliner<List, WorkList>* inliner;

 public:
    InlineDriver(List* list, AbstractInliner<List, WorkList>* inliner)
        : list(list), inliner(inliner) {
        INTERNAL_CHECK(inliner != nullptr, "Null inliner");
        setName((std::string("InlineDriver_") + inliner->name()).c_str());
    }
    const IR::Node* apply_visitor(const IR::Node* program, const char* = nullptr) override {
        LOG2("InlineDriver");
        INTERNAL_CHECK(list != nullptr, "Null list");
        LOG3("InlineList size " << list->size());
        list->analyze();
        inliner->startRun(program);
        while (auto* todo = list->next()) {
            LOG2("Processing " << todo);
            inliner->prepare(list, todo);
            program = program->apply(*inliner);
            if (errorCount() > 0) break;
        }
        program = inliner->finishRun(program);
        inliner->endRun();
        // The last batch names callees that may be gone from the program.
        inliner->prepare(list, nullptr);
        return program;
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_COMMONINLINING_H_
