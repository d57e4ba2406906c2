#ifndef FRONTENDS_P4_INLINING_H_
#define FRONTENDS_P4_INLINING_H_

#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/commonInlining.h"
#include "frontends/p4/def_use.h"
#include "frontends/p4/evaluator/evaluator.h"
#include "frontends/p4/parameterSubstitution.h"
#include "frontends/p4/substituteParameters.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "frontends/p4/typeChecking/typeSubstitution.h"
#include "frontends/p4/unusedDeclarations.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "lib/ordered_map.h"
#include "lib/ordered_set.h"

namespace P4 {

/// The new internal and control-plane names of the declarations of one
/// inlined parser or control.
class SymRenameMap {
    // Looked up by declaration, never iterated.
    std::map<const IR::IDeclaration*, cstring> newNames;
    std::map<const IR::IDeclaration*, cstring> newExternalNames;

 public:
    void setNewName(const IR::IDeclaration* decl, cstring name, cstring extName);
    cstring getName(const IR::IDeclaration* decl) const;
    cstring getExtName(const IR::IDeclaration* decl) const;
    bool isRenamed(const IR::IDeclaration* decl) const { return newNames.count(decl) != 0; }
};

/// Everything substituted into the copy of one inlined instance.
class PerInstanceSubstitutions {
 public:
    ParameterSubstitution parameterSubstitution;
    TypeVariableSubstitution typeVariableSubstitution;
    SymRenameMap renames;

    PerInstanceSubstitutions() = default;
    PerInstanceSubstitutions(const PerInstanceSubstitutions&) = default;

    /// The parser or control with the three substitutions applied.
    template <class T>
    const T* rename(ReferenceMap* refMap, const IR::Node* node);
};

/// One instance of a parser in a parser, or of a control in a control.
struct CallInfo : public IHasDbPrint {
    const IR::IContainer* caller;
    const IR::IContainer* callee;
    const IR::Declaration_Instance* instantiation;
    // In discovery order, which is program order: the first one fixes the
    // bindings of the instance, so the order must not depend on addresses.
    ordered_set<const IR::MethodCallStatement*> invocations;

    CallInfo(const IR::IContainer* caller, const IR::IContainer* callee,
             const IR::Declaration_Instance* instantiation)
        : caller(caller), callee(callee), instantiation(instantiation) {}
    void addInvocation(const IR::MethodCallStatement* statement) { invocations.insert(statement); }
    void dbprint(std::ostream& out) const override;
};

struct ParserLevel;

/// For each control-plane name that the copies made for one caller's
/// instances take, the chain of instances (from the caller's down) whose
/// copy took it first, and the declaration copied.
using CopyNames = std::map<cstring, std::pair<std::vector<const IR::Declaration_Instance*>,
                                              const IR::Declaration*>>;

/// The instances inlined in one application of the inliner, by caller.
class InlineSummary : public IHasDbPrint {
 public:
    struct PerCaller {
        using key_t = std::pair<const IR::MethodCallStatement*, const IR::PathExpression*>;
        struct key_hash {
            size_t operator()(const key_t& key) const;
        };
        struct key_equal {
            bool operator()(const key_t& a, const key_t& b) const;
        };

        std::map<const IR::Declaration_Instance*, const IR::IContainer*> calleeOfInstance;
        std::map<const IR::Declaration_Instance*, PerInstanceSubstitutions*> substitutionsOfInstance;
        /// The renamed copy of each instance's callee that gave the caller its
        /// locals, for the first call to take its body from.
        std::map<const IR::Declaration_Instance*, const IR::Node*> spareCopyOfInstance;
        std::map<const IR::MethodCallStatement*, const IR::Declaration_Instance*> instanceOfCall;
        /// The keys of `instanceOfCall` in program order.
        std::vector<const IR::MethodCallStatement*> callsInOrder;
        /// The start state of the copy inlined for an invocation and its
        /// continuation, for re-use by an equivalent pair.
        using StateMap = std::unordered_map<key_t, IR::ID, key_hash, key_equal>;
        StateMap stateOfInvocation;
        /// Per instance of a parser whose own instances are inlined with it,
        /// how its copy and theirs read in the caller.
        std::map<const IR::Declaration_Instance*, ParserLevel*> levelOfInstance;

        /// Adds the instance of `info` and its calls.
        void add(const CallInfo* info);
    };
    // Looked up by caller; the inliner visits callers in program order.
    std::map<const IR::IContainer*, PerCaller> workByCaller;
    /// Per caller, the batch it belongs to among those one walk joins (see
    /// `InlineList::next`); 0 for the first.
    std::map<const IR::IContainer*, unsigned> stageOf;
    /// The callees of the joined batches: rewritten earlier in the walk as
    /// callers, they are copied again before the names are resolved anew.
    std::set<const IR::IContainer*> copiedLater;
    /// The containers rewritten so far in the walk, by their old version.
    std::map<const IR::IContainer*, const IR::IContainer*> rewritten;

    void addCall(const CallInfo* info, unsigned stage = 0);
    unsigned stage(const IR::IContainer* caller) const {
        auto it = stageOf.find(caller);
        return it == stageOf.end() ? 0 : it->second;
    }
    /// The version of `container` that the walk has reached.
    const IR::IContainer* latest(const IR::IContainer* container) const {
        auto it = rewritten.find(container);
        return it == rewritten.end() ? container : it->second;
    }
    void dbprint(std::ostream& out) const override;
};

/// The instances to inline, ordered so that a callee has received what it
/// instantiates before it is copied into its callers.
class InlineList {
    ordered_map<const IR::Declaration_Instance*, CallInfo*> callInfos;
    std::vector<CallInfo*> inliningOrder;
    /// Parsers instantiated other than in a parser, as the program's own.
    std::set<const IR::IContainer*> outsideParsers;
    /// The parsers whose instances are inlined into their callers' copies of
    /// them rather than into them (see `analyze`), with those instances.
    std::map<const IR::IContainer*, InlineSummary::PerCaller> expansions;
    bool multipleInvocationsAllowed;
    /// Per parser and control, its place in the program, which is the order
    /// in which the inliner's walk reaches them.
    Detail::WalkPositions<const IR::IContainer*> positions;

    size_t position(const IR::IContainer* container) const { return positions.of(container); }

 public:
    explicit InlineList(bool multipleInvocationsAllowed) : multipleInvocationsAllowed(multipleInvocationsAllowed) {}
    void addInstantiation(const IR::IContainer* caller, const IR::IContainer* callee,
                          const IR::Declaration_Instance* instantiation);
    void addInvocation(const IR::Declaration_Instance* instance,
                       const IR::MethodCallStatement* statement);
    size_t size() const { return callInfos.size(); }
    /// `container` is the next one the inliner's walk reaches.
    void notePosition(const IR::IContainer* container) { positions.note(container); }
    /// `parser` is instantiated other than in a parser.
    void noteOutsideParsers(const IR::IContainer* parser) { outsideParsers.insert(parser); }
    void analyze();
    /// The instances to inline into each copy of `parser`, or null when
    /// `parser` is rewritten itself or has none.
    const InlineSummary::PerCaller* expansionOf(const IR::IContainer* parser) const {
        auto it = expansions.find(parser);
        return it == expansions.end() ? nullptr : &it->second;
    }
    /// The parsers that `expansionOf` knows; they are forgotten after.
    std::vector<const IR::IContainer*> takeExpanded();
    InlineSummary* next();
    void replace(const IR::IContainer* container, const IR::IContainer* replacement);
};

/// Finds the parser and control instances to inline from the evaluated
/// program, with the statements that apply them.
class DiscoverInlining : public Inspector {
    InlineList* list;
    ReferenceMap* refMap;
    TypeMap* typeMap;
    IHasBlock* evaluator;
    const IR::ToplevelBlock* toplevel = nullptr;

 public:
    bool inlineControls = true;

    DiscoverInlining(InlineList* list, ReferenceMap* refMap, TypeMap* typeMap,
                     IHasBlock* evaluator);
    profile_t init_apply(const IR::Node* node) override;
    void visit_all(const IR::Block* block);
    bool declaredInstance(const IR::Block* block);
    bool preorder(const IR::P4Program*) override;
    bool preorder(const IR::Block* block) override;
    bool preorder(const IR::ControlBlock* block) override;
    bool preorder(const IR::ParserBlock* block) override;
    void postorder(const IR::MethodCallStatement* statement) override;
};

/// Inlines the parser and control instances of the current batch.
class GeneralInliner : public AbstractInliner<InlineList, InlineSummary> {
    ReferenceMap* refMap;
    TypeMap* typeMap;
    InlineSummary::PerCaller* currentWork = nullptr;
    bool reuseParserStates;
    /// Resolves the names of a rewritten container that a joined batch
    /// copies later in the walk; kept for the walk, which keeps its memos.
    ResolveReferences* addedNames = nullptr;
    /// The variables and constants of the parser's states that are split
    /// at an inlined call: they become the parser's locals.
    IR::IndexedVector<IR::Declaration> stateLocals;
    /// Moves a variable or constant of a state that is split to
    /// `stateLocals`, its initializer to `current`; false for a statement.
    bool hoistStateLocal(const IR::StatOrDecl* component,
                         IR::IndexedVector<IR::StatOrDecl>& current);

    /// Whether the walk inlines into `orig`, and if so the work, its callees
    /// brought up to date.
    bool startCaller(const IR::IContainer* orig);
    /// `orig` has become `caller`.
    void endCaller(const IR::IContainer* orig, const IR::IContainer* caller);

    template <class T, class TT>
    void inline_subst(T* caller, IR::IndexedVector<IR::Declaration> T::*locals,
                      const TT* T::*type);
    /// A renamed copy of the callee of `instance` for one of its calls: the
    /// one made for the caller's locals, which nothing else uses, the first
    /// time; a new one after.
    template <class T>
    const T* spareCopy(const IR::Declaration_Instance* instance, PerInstanceSubstitutions* substs,
                       const T* callee);
    /// Adds the locals of an inlined control's copy to `into`, its actions
    /// copying the parameters' copies back before their exits.
    void copyOutBeforeActionExits(const IR::Declaration_Instance* instance,
                                  const IR::P4Control* callee, const MethodInstance* mi,
                                  const PerInstanceSubstitutions* substs, bool allCallsEqual,
                                  const IR::IndexedVector<IR::Declaration>& locals,
                                  IR::IndexedVector<IR::Declaration>& into) const;
    /// The statements in front of a call of the parser `callee`: its `out`
    /// parameters' copies reset, its `in` and `inout` ones given the call's
    /// arguments; `decided` holds what its caller decided for its parameters
    /// (a directionless one's argument is checked against it), `bound` the
    /// same as the walk's caller reads it, and `place` gives an argument as
    /// that caller reads it.
    void parserCallEntry(const IR::P4Parser* callee, const MethodInstance* mi,
                         const ParameterSubstitution& decided, const ParameterSubstitution& bound,
                         const std::function<const IR::Expression*(const IR::Expression*)>& place,
                         IR::IndexedVector<IR::StatOrDecl>& current);
    /// The statements after it: the `out` and `inout` arguments given back.
    void parserCallExit(const IR::P4Parser* callee, const MethodInstance* mi,
                        const ParameterSubstitution& decided, const ParameterSubstitution& bound,
                        const std::function<const IR::Expression*(const IR::Expression*)>& place,
                        IR::IndexedVector<IR::StatOrDecl>& current) const;
    /// Parameters of the callee whose arguments overlap another's storage.
    std::set<const IR::Parameter*> aliasedParameters(const MethodInstance* mi) const;

    /// `node` of the parser that `level` copies, as it reads in the caller.
    const IR::Node* substitute(const ParserLevel* level, const IR::Node* node) const;
    /// The locals of `renamed`, the copy of `level`'s parser, with each of its
    /// instances replaced by the temporaries of its parameters and its own
    /// locals, in turn expanded; their annotations join `annotations`.
    void expandLocals(ParserLevel* level, const IR::P4Parser* renamed,
                      IR::IndexedVector<IR::Declaration>& locals,
                      IR::Vector<IR::Annotation>& annotations, CopyNames& copyNames);
    /// The states of `renamed`, a copy of `level`'s parser for one call, with
    /// accept becoming `next` and the calls of its instances expanded; the
    /// result is the name of its start state.
    IR::ID expandStates(ParserLevel* level, const IR::P4Parser* renamed, cstring next,
                        IR::IndexedVector<IR::ParserState>& states);
    /// Appends `copy`, the copy of `declared` (a state of `level`'s parser), to
    /// `states`, split at each call of an instance of that parser; `reused`
    /// holds the calls inlined in this copy of the parser so far.
    void splitState(ParserLevel* level, const IR::ParserState* declared,
                    const IR::ParserState* copy, InlineSummary::PerCaller::StateMap& reused,
                    IR::IndexedVector<IR::ParserState>& states);

 public:
    GeneralInliner(ReferenceMap* refMap, bool reuseParserStates);
    profile_t init_apply(const IR::Node* node) override;
    using AbstractInliner::end_apply;
    void end_apply(const IR::Node* node) override;
    const IR::Node* finishRun(const IR::Node* program) override;
    const IR::Node* preorder(IR::MethodCallStatement* statement) override;
    const IR::Node* preorder(IR::P4Control* caller) override;
    const IR::Node* preorder(IR::P4Parser* caller) override;
    const IR::Node* preorder(IR::ParserState* state) override;
};

/// Type checking, discovery, the instance inliner and the removal of what
/// is no longer used.
class InlinePass : public PassManager {
    InlineList instanceList;

 public:
    InlinePass(ReferenceMap* refMap, TypeMap* typeMap, EvaluatorPass* evaluator,
               const RemoveUnusedPolicy& policy, bool reuseParserStates);
};

/// Inlines parser and control instances until none is left, evaluating the
/// program after every round.
class Inline : public PassManager {
    ReferenceMap refMap;

 public:
    /// The annotations an inlined body never passes on to its caller.
    static std::set<cstring> noPropagateAnnotations;

    Inline(TypeMap* typeMap, const RemoveUnusedPolicy& policy, bool reuseParserStates,
           EvaluatorPass* evaluator = nullptr);
};

}  // namespace P4

#endif  // FRONTENDS_P4_INLINING_H_
