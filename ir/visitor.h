#ifndef IR_VISITOR_H_
#define IR_VISITOR_H_

// The visitor framework: the common base of every pass, the three visiting
// kinds (read, edit a working copy, replace), control-flow visiting with its
// split and join points, and the mix-ins for rewinding and for asking
// whether the visited node is written or read.
//
// This header is included from the node-definition headers, so it must not
// need the node classes complete: they are only declared here (ir-classes.h)
// and used in template bodies.

#include <map>
#include <memory>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <typeinfo>
#include <utility>
#include <vector>

#include <absl/time/time.h>

#include "ir/ir-classes.h"
#include "ir/node.h"
#include "ir/vector.h"
#include "lib/castable.h"
#include "lib/cstring.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4 {

class Inspector;
class Modifier;
class Transform;
class ControlFlowVisitor;
class SplitFlowVisit_base;

/// One record per node on the path from the root of a walk to the node
/// being visited. The walk writes the child name and index of the parent's
/// record while it hands out that parent's children.
struct Visitor_Context {
    const Visitor_Context* parent;
    /// The node being visited; for Modifier and Transform its working copy.
    const IR::Node* node;
    /// The node as the walk reached it.
    const IR::Node* original;
    mutable const char* child_name;
    mutable int child_index;
    int depth;
    /// Kept by name lookup: the nearest enclosing record past the statements
    /// that declare nothing, so that deep nesting is not walked per name.
    /// Filled on first use; it depends only on the records above.
    mutable const Visitor_Context* scopeAbove = nullptr;
    mutable bool scopeAboveKnown = false;
    /// Kept by the write-set analysis: the location this record's chain
    /// stands for, tagged with the number of the table it was interned in.
    mutable uint64_t locOwner = 0;
    mutable const void* loc = nullptr;
};

class Visitor {
 public:
    class Tracker;
    class ChangeTracker;

    /// The timing scope of one walk; its end runs `end_apply()`.
    class profile_t {
        Visitor& v;
        absl::Time start;
        explicit profile_t(Visitor& v);
        friend class Visitor;

     public:
        profile_t(const profile_t&) = delete;
        profile_t& operator=(const profile_t&) = delete;
        profile_t(profile_t&& other) noexcept;
        ~profile_t();
    };

    Visitor() = default;
    Visitor(const Visitor&) = default;
    Visitor& operator=(const Visitor&) = delete;
    virtual ~Visitor() = default;

    virtual profile_t init_apply(const IR::Node* root);
    /// Starts a walk that continues an outer one: the root's context gets
    /// `outer` as its parent.
    profile_t init_apply(const IR::Node* root, const Visitor_Context* outer);
    virtual void end_apply() {}
    virtual void end_apply(const IR::Node*) {}
    /// Visits `n` under the child name `name`; returns the node that takes
    /// its place (`n` itself for a read-only visitor).
    virtual const IR::Node* apply_visitor(const IR::Node* n, const char* name = nullptr) = 0;
    virtual Visitor* clone() const;
    /// Whether `other` is of this visitor's own class.
    virtual bool check_clone(const Visitor* other);

    // Control-flow hooks; these defaults make splits and joins free for a
    // visitor that keeps no flow state.
    virtual ControlFlowVisitor* controlFlowVisitor() { return nullptr; }
    /// Whether this is a walk of one of the three visiting kinds over the
    /// nodes (not a pass manager's run of other visitors).
    virtual bool walksNodes() const { return false; }
    virtual Visitor* flow_clone() { return this; }
    virtual void flow_merge(Visitor&) {}
    virtual void flow_merge_closure(Visitor&);
    virtual void flow_merge_global_to(cstring) {}
    virtual void flow_merge_global_from(cstring) {}
    virtual void erase_global(cstring) {}
    virtual bool check_global(cstring) { return false; }
    virtual void clear_globals() {}
    virtual bool has_flow_joins() const { return false; }

    /// The name the pass gave itself, else its demangled class name.
    virtual const char* name() const;
    virtual void init_join_flows(const IR::Node* root);
    /// True defers the node to a later arrival.
    virtual bool join_flows(const IR::Node*) { return false; }
    virtual void post_join_flows(const IR::Node*, const IR::Node*) {}
    /// Decide for the node being visited alone whether a later arrival at it
    /// gets `revisit` (visitOnce) or a new visit (visitAgain).
    virtual void visitOnce() const;
    virtual void visitAgain() const;
    virtual void visitor_const_error();

    void setName(const char* name) { visitorName = cstring(name); }
    void setCalledBy(const Visitor* visitor) { calledBy = visitor; }

    /// The readable form of a run-time type name, interned.
    static cstring demangle(const char* name);
    /// Whether a warning of `kind` may be reported where `visitor` is: no
    /// enclosing node (of it or of the visitors it runs for) silences it
    /// with a "noWarn" annotation.
    static bool warning_enabled(const Visitor* visitor, int kind);
    bool warning_enabled(int kind) const { return warning_enabled(this, kind); }
    /// Whether `node` (a parameter, for example, which no walk of the body
    /// has in its context) silences warnings of `kind` with a "noWarn"
    /// annotation of its own.
    static bool silences(const IR::Node* node, int kind);
    template <typename... Args>
    void warn(int kind, const char* format, const Args&... args) const {
        if (warning_enabled(kind)) ::P4::warning(kind, format, args...);
    }

    // Questions a handler asks during a walk.
    /// The context of the node being visited.
    const Visitor_Context* getChildContext() const { return ctxt; }
    /// The context of the node's parent (null at the root of a walk).
    const Visitor_Context* getContext() const { return ctxt ? ctxt->parent : nullptr; }
    int getContextDepth() const { return ctxt ? ctxt->depth - 1 : 0; }
    /// The node being visited as the walk reached it.
    const IR::Node* getOriginal() const { return ctxt ? ctxt->original : nullptr; }
    template <class T>
    const T* getOriginal() const;
    /// The nearest enclosing node of class T, moving `c` outward; `c` null
    /// starts at the node being visited. Null, with `c` null, when none.
    template <class T>
    const T* findContext(const Visitor_Context*& c) const {
        if (c == nullptr) c = ctxt;
        if (c == nullptr) return nullptr;
        while ((c = c->parent) != nullptr)
            if (c->node != nullptr)
                if (const T* result = c->node->to<T>()) return result;
        return nullptr;
    }
    template <class T>
    const T* findContext() const {
        const Visitor_Context* c = ctxt;
        return findContext<T>(c);
    }
    /// Names the child about to be visited through a container's own visit.
    void setChildName(const char* name) const {
        if (ctxt != nullptr) ctxt->child_name = name;
    }
    void print_context() const;

    // Typed entry points, one pair per node class and vector instance
    // (defined by the generator). The first form stores the result back (a
    // result of another class is an internal failure); the second requires
    // the very node back.
    void visit(const IR::Node*& n, const char* name = nullptr);
    void visit(const IR::Node* const& n, const char* name = nullptr);
#define IRNODE_VISIT_ENTRY(T)                            \
    void visit(const T*& n, const char* name = nullptr); \
    void visit(const T* const& n, const char* name = nullptr);
    IRNODE_ALL_TYPES(IRNODE_VISIT_ENTRY)
#undef IRNODE_VISIT_ENTRY
    /// The same, first setting the child index of the current context.
    template <class T>
    void visit(const T*& n, const char* name, int childIndex) {
        if (ctxt != nullptr) ctxt->child_index = childIndex;
        visit(n, name);
    }
    template <class T>
    void visit(const T* const& n, const char* name, int childIndex) {
        if (ctxt != nullptr) ctxt->child_index = childIndex;
        visit(n, name);
    }

    /// A walk under an outer context counts its root as a child of that
    /// context, which belongs to the caller, whose own walk of its node
    /// goes on: the caller's place in it is put back at the end.
    class KeepOuterContext {
        const Visitor_Context* outer;
        int childIndex;
        const char* childName;

     public:
        explicit KeepOuterContext(const Visitor_Context* outer)
            : outer(outer),
              childIndex(outer != nullptr ? outer->child_index : 0),
              childName(outer != nullptr ? outer->child_name : nullptr) {}
        ~KeepOuterContext() {
            if (outer == nullptr) return;
            outer->child_index = childIndex;
            outer->child_name = childName;
        }
        KeepOuterContext(const KeepOuterContext&) = delete;
        KeepOuterContext& operator=(const KeepOuterContext&) = delete;
    };

    /// The run of a visitor over `root` through the typed entry of class
    /// T: the body of the typed `apply` of the node classes that have one.
    template <class T>
    static const T* apply_typed(const T* root, Visitor& v, const Visitor_Context* outer) {
        KeepOuterContext keep(outer);
        auto profile = v.init_apply(root, outer);
        const T* result = root;
        v.visit(result, nullptr);
        v.end_apply(result);
        return result;
    }

    // The visitor's data; a copy (clone()) copies all of it.
    mutable cstring visitorName;
    /// The visitor on whose behalf this one runs (warning suppression looks
    /// at its context too).
    const Visitor* calledBy = nullptr;

 private:
    SplitFlowVisit_base* splitLinkStorage = nullptr;

 protected:
    /// The innermost running split of this visitor; copies keep referring
    /// to the slot of the visitor they were copied from, so a visitor and
    /// its flow clones see one chain.
    SplitFlowVisit_base*& splitLink = splitLinkStorage;
    friend class SplitFlowVisit_base;

 public:
    /// Whether a walk of this visitor passes by a subtree in which none of
    /// its class's handlers would run: 0 not yet asked, -1 never, else one
    /// more than the visitor class's number (ir/visitor.cpp).
    int plainSubtreeClass = 0;
    /// Set by a visitor class whose own apply_visitor only answers for some
    /// subtrees as leftAsIs does before handing the node to the framework's:
    /// its walks still pass by the subtrees no handler sees.
    bool ownApplyOnlyLeavesAsIs = false;
    bool visitSharedOnce = true;
    bool noForwardBeforePreorder = false;
    bool joinFlows = false;
    const Visitor_Context* ctxt = nullptr;
};

// The handler table of one kind: four handlers per visitable type, IR::Node
// first. The defaults for a type hand the node on to its parent type's
// handler (generated, ir-visitor-defaults-*.cpp).

class Inspector : public virtual Visitor {
    std::shared_ptr<Tracker> visited;

 public:
    Inspector() = default;
    Inspector(const Inspector&) = default;
    bool check_clone(const Visitor* other) override;
    using Visitor::init_apply;
    profile_t init_apply(const IR::Node* root) override;
    const IR::Node* apply_visitor(const IR::Node* n, const char* name = nullptr) override;
    bool walksNodes() const override { return true; }

    virtual bool preorder(const IR::Node*) { return true; }
    virtual void postorder(const IR::Node*) {}
    virtual void revisit(const IR::Node*) {}
    virtual void loop_revisit(const IR::Node*);
#define IRNODE_INSPECTOR_HANDLERS(T)      \
    virtual bool preorder(const T* n);    \
    virtual void postorder(const T* n);   \
    virtual void revisit(const T* n);     \
    virtual void loop_revisit(const T* n);
    IRNODE_ALL_TYPES(IRNODE_INSPECTOR_HANDLERS)
#undef IRNODE_INSPECTOR_HANDLERS

    void visitOnce() const override;
    void visitAgain() const override;
    ~Inspector() override = default;

    /// Forgets every finished node, so that it is visited again when met.
    void revisit_visited();
    bool visit_in_progress(const IR::Node* n) const;

 protected:
    /// For an apply_visitor of a subclass that answers for `n` without
    /// walking it: tells the walk above what a walk of `n` would have.
    const IR::Node* leftAsIs(const IR::Node* n, const char* name);
};

class Modifier : public virtual Visitor {
    std::shared_ptr<ChangeTracker> visited;

 public:
    /// Every visited node counts as changed: the walk copies the whole tree.
    bool alwaysClone = false;

    Modifier() = default;
    Modifier(const Modifier&) = default;
    void visitor_const_error() override;
    bool check_clone(const Visitor* other) override;
    using Visitor::init_apply;
    profile_t init_apply(const IR::Node* root) override;
    const IR::Node* apply_visitor(const IR::Node* n, const char* name = nullptr) override;
    bool walksNodes() const override { return true; }

    virtual bool preorder(IR::Node*) { return true; }
    virtual void postorder(IR::Node*) {}
    virtual void revisit(const IR::Node*, const IR::Node*) {}
    virtual void loop_revisit(const IR::Node*);
#define IRNODE_MODIFIER_HANDLERS(T)                     \
    virtual bool preorder(T* n);                        \
    virtual void postorder(T* n);                       \
    virtual void revisit(const T* n, const T* result);  \
    virtual void loop_revisit(const T* n);
    IRNODE_ALL_TYPES(IRNODE_MODIFIER_HANDLERS)
#undef IRNODE_MODIFIER_HANDLERS

    void visitOnce() const override;
    void visitAgain() const override;
    ~Modifier() override = default;

    void revisit_visited();
    bool visit_in_progress(const IR::Node* n) const;
};

class Transform : public virtual Visitor {
    std::shared_ptr<ChangeTracker> visited;
    bool pruned = false;

 public:
    bool alwaysClone = false;

    Transform() = default;
    Transform(const Transform&) = default;
    void visitor_const_error() override;
    bool check_clone(const Visitor* other) override;
    using Visitor::init_apply;
    profile_t init_apply(const IR::Node* root) override;
    const IR::Node* apply_visitor(const IR::Node* n, const char* name = nullptr) override;
    bool walksNodes() const override { return true; }

    virtual const IR::Node* preorder(IR::Node* n) { return n; }
    virtual const IR::Node* postorder(IR::Node* n) { return n; }
    virtual void revisit(const IR::Node*, const IR::Node*) {}
    virtual void loop_revisit(const IR::Node*);
#define IRNODE_TRANSFORM_HANDLERS(T)                              \
    virtual const IR::Node* preorder(T* n);                       \
    virtual const IR::Node* postorder(T* n);                      \
    virtual void revisit(const T* n, const IR::Node* result);     \
    virtual void loop_revisit(const T* n);
    IRNODE_ALL_TYPES(IRNODE_TRANSFORM_HANDLERS)
#undef IRNODE_TRANSFORM_HANDLERS

    void visitOnce() const override;
    void visitAgain() const override;
    ~Transform() override = default;

    /// Asked from a preorder handler: the children of the node it returns
    /// are not visited and its postorder is not called.
    void prune() { pruned = true; }
    void revisit_visited();
    bool visit_in_progress(const IR::Node* n) const;

 protected:
    /// For an apply_visitor of a subclass that answers for `n` without
    /// walking it: tells the walk above that `n` stays, as a walk that left
    /// it unchanged would. A node walked without a copy learns its
    /// children's results only this way, in their order.
    const IR::Node* leftAsIs(const IR::Node* n, const char* name);
};

/// The mix-in of passes whose state follows the program's control flow:
/// each branch of a split is visited by a flow clone, the clones are merged
/// where the branches meet, loops are iterated to a fixed point, and named
/// global states carry `break` and `continue` to their targets.
class ControlFlowVisitor : public virtual Visitor {
 public:
    struct flow_join_info_t {
        /// The state of the early arrivals; after the node's visit, the
        /// state after it.
        ControlFlowVisitor* flow = nullptr;
        /// Arrivals still expected, less one.
        int count = 0;
        bool done = false;
    };
    using flow_join_points_t = std::map<const IR::Node*, flow_join_info_t>;
    class SetupJoinPoints;

    /// Sets aside two named global states for its lifetime (one loop);
    /// whatever was entered under the names meanwhile is dropped.
    class SaveGlobal {
        ControlFlowVisitor& self;
        std::vector<std::pair<cstring, ControlFlowVisitor*>> saved;

     public:
        SaveGlobal(ControlFlowVisitor& self, cstring first, cstring second);
        SaveGlobal(const SaveGlobal&) = delete;
        SaveGlobal& operator=(const SaveGlobal&) = delete;
        ~SaveGlobal();
    };

 protected:
    /// Named global flow states, shared by a visitor and all its clones.
    std::shared_ptr<std::map<cstring, ControlFlowVisitor*>> globals;
    /// The join points of the current walk, shared by clones.
    flow_join_points_t* flow_join_points = nullptr;
    /// An early arrival at a join point records its state and skips the
    /// node at once instead of running pending branches.
    bool joinDeferOnly = false;

 public:
    /// The flow has passed a break or continue; the pass's merge, copy and
    /// comparison carry it.
    bool unreachable = false;

    ControlFlowVisitor();
    ControlFlowVisitor(const ControlFlowVisitor&) = default;
    ~ControlFlowVisitor() override = default;

    ControlFlowVisitor* clone() const override = 0;
    virtual void applySetupJoinPoints(const IR::Node* root);
    void init_join_flows(const IR::Node* root) override;
    bool join_flows(const IR::Node* n) override;
    void post_join_flows(const IR::Node* n, const IR::Node* result) override;
    /// True exempts a node from joining.
    virtual bool filter_join_point(const IR::Node*) { return false; }
    ControlFlowVisitor* controlFlowVisitor() override { return this; }
    /// `clone()`, checked to be of this visitor's class.
    ControlFlowVisitor* flow_clone() override;
    void flow_merge(Visitor& other) override = 0;
    virtual void flow_copy(ControlFlowVisitor& other) = 0;
    /// The fixed-point test of loops; a pass that visits loops overrides it.
    virtual bool operator==(const ControlFlowVisitor& other) const;
    bool operator!=(const ControlFlowVisitor& other) const { return !(*this == other); }
    void flow_merge_global_to(cstring name) override;
    void flow_merge_global_from(cstring name) override;
    void erase_global(cstring name) override;
    bool check_global(cstring name) override;
    void clear_globals() override;
    bool has_flow_joins() const override { return flow_join_points != nullptr; }
};

std::ostream& operator<<(std::ostream& out, const ControlFlowVisitor::flow_join_info_t& info);
std::ostream& operator<<(std::ostream& out, const ControlFlowVisitor::flow_join_points_t& points);
void dump(const ControlFlowVisitor::flow_join_info_t& info);
void dump(const ControlFlowVisitor::flow_join_info_t* info);
void dump(const ControlFlowVisitor::flow_join_points_t& points);
void dump(const ControlFlowVisitor::flow_join_points_t* points);

/// One split of control flow under way: each branch is visited by its own
/// visitor (the first by the visitor itself, the others by flow clones made
/// when the branches are added) and the branch visitors are merged back into
/// the visitor afterwards. While it exists it heads the visitor's chain of
/// splits, which the join-point handling uses to run pending branches.
class SplitFlowVisit_base {
 public:
    Visitor& visitor;
    SplitFlowVisit_base* prev;
    std::vector<Visitor*> visitors;
    int visit_next = 0;
    int start_index = 0;
    bool paused = false;

    explicit SplitFlowVisit_base(Visitor& v) : visitor(v), prev(v.splitLink) { v.splitLink = this; }
    SplitFlowVisit_base(const SplitFlowVisit_base&) = delete;
    SplitFlowVisit_base& operator=(const SplitFlowVisit_base&) = delete;

    virtual bool ready() const {
        return visit_next < static_cast<int>(visitors.size()) && !paused;
    }
    virtual void do_visit() = 0;
    virtual void run_visit();
    virtual void dbprint(std::ostream& out) const = 0;

 protected:
    // Splits live on the stack and are destroyed as their own class.
    ~SplitFlowVisit_base() { visitor.splitLink = prev; }
    void addVisitor() {
        visitors.push_back(visitors.empty() ? &visitor : visitor.flow_clone());
    }
};

std::ostream& operator<<(std::ostream& out, const SplitFlowVisit_base& split);
/// Prints the split and the splits enclosing it, one per line.
void dump(const SplitFlowVisit_base* split);

namespace Detail {
[[noreturn]] void splitFlowError(const char* message);
[[noreturn]] void splitFlowInvalidType(const char* container, cstring got, cstring element);
}  // namespace Detail

/// A split over branch fields of type `const N*`, registered one by one.
template <class N>
class SplitFlowVisit : public SplitFlowVisit_base {
    std::vector<const N**> nodes;
    std::vector<const N* const*> const_nodes;

 public:
    explicit SplitFlowVisit(Visitor& v) : SplitFlowVisit_base(v) {}
    SplitFlowVisit(Visitor& v, const N*& first, const N*& second) : SplitFlowVisit_base(v) {
        addNode(first);
        addNode(second);
    }
    SplitFlowVisit(Visitor& v, const N* const& first, const N* const& second)
        : SplitFlowVisit_base(v) {
        addNode(first);
        addNode(second);
    }

    void addNode(const N*& node) {
        if (!const_nodes.empty())
            Detail::splitFlowError("Mixing const and non-const in SplitFlowVisit");
        if (nodes.size() != visitors.size())
            Detail::splitFlowError("size mismatch in SplitFlowVisit");
        if (visit_next != 0)
            Detail::splitFlowError("Can't addNode to SplitFlowVisit after visiting started");
        addVisitor();
        nodes.push_back(&node);
    }
    void addNode(const N* const& node) {
        if (!nodes.empty()) Detail::splitFlowError("Mixing const and non-const in SplitFlowVisit");
        if (const_nodes.size() != visitors.size())
            Detail::splitFlowError("size mismatch in SplitFlowVisit");
        if (visit_next != 0)
            Detail::splitFlowError("Can't addNode to SplitFlowVisit after visiting started");
        addVisitor();
        const_nodes.push_back(&node);
    }

    void do_visit() override {
        if (visit_next >= static_cast<int>(visitors.size())) return;
        if (paused) Detail::splitFlowError("trying to visit paused split_flow_visitor");
        int k = visit_next++;
        if (!nodes.empty())
            visitors.at(k)->visit(*nodes.at(k), nullptr, start_index + k);
        else
            visitors.at(k)->visit(*const_nodes.at(k), nullptr, start_index + k);
    }
    void dbprint(std::ostream& out) const override {
        out << "SplitFlowVisit processed " << visit_next << " of " << visitors.size();
    }
};

/// A split over the elements of one vector; in a rewriting walk the results
/// are applied to the vector only after every element was visited.
template <class N>
class SplitFlowVisitVector : public SplitFlowVisit_base {
    IR::Vector<N>* vec = nullptr;
    const IR::Vector<N>* const_vec = nullptr;
    std::vector<const IR::Node*> result;

    void addVisitors(std::size_t count) {
        while (visitors.size() < count) addVisitor();
    }

 public:
    SplitFlowVisitVector(Visitor& v, IR::Vector<N>& vector) : SplitFlowVisit_base(v), vec(&vector) {
        result.resize(vector.size());
        addVisitors(vector.size());
    }
    SplitFlowVisitVector(Visitor& v, const IR::Vector<N>& vector)
        : SplitFlowVisit_base(v), const_vec(&vector) {
        addVisitors(vector.size());
    }

    void do_visit() override {
        if (visit_next >= static_cast<int>(visitors.size())) return;
        if (paused) Detail::splitFlowError("trying to visit paused split_flow_visitor");
        int k = visit_next++;
        if (vec != nullptr)
            result.at(k) = visitors.at(k)->apply_visitor(vec->vec.at(k), nullptr);
        else
            visitors.at(k)->visit(const_vec->vec.at(k), nullptr, start_index + k);
    }
    void run_visit() override;
    void dbprint(std::ostream& out) const override {
        out << "SplitFlowVisitVector processed " << visit_next << " of " << visitors.size();
    }
};

template <class N>
void SplitFlowVisitVector<N>::run_visit() {
    SplitFlowVisit_base::run_visit();
    if (vec == nullptr || result.empty()) return;
    auto& elements = vec->vec;
    auto it = elements.begin();
    for (const IR::Node* r : result) {
        const IR::Node* e = *it;
        if (r == e) {
            ++it;
        } else if (r == nullptr) {
            it = elements.erase(it);
        } else if (const auto* same = r->to<IR::Vector<N>>()) {
            it = elements.erase(it);
            it = elements.insert(it, same->vec.begin(), same->vec.end());
            it += same->vec.size();
        } else if (const auto* other = r->to<IR::VectorBase>()) {
            it = elements.erase(it);
            if (other->empty()) continue;
            const auto* first = static_cast<const IR::Node* const*>(other->VectorBase_begin());
            const auto* last = static_cast<const IR::Node* const*>(other->VectorBase_end());
            for (; first != last; ++first) {
                if (*first == nullptr) Detail::splitFlowError("Null el");
                const N* x = (*first)->template to<N>();
                if (x == nullptr)
                    Detail::splitFlowInvalidType("Vector", (*first)->node_type_name(),
                                                 N::static_type_name());
                it = elements.insert(it, x);
                ++it;
            }
        } else if (const N* x = r->to<N>()) {
            *it = x;
            ++it;
        } else {
            Detail::splitFlowInvalidType("Vector", r->node_type_name(), N::static_type_name());
        }
    }
}

/// A rewinding request; pass managers offer it to earlier passes of their
/// list that implement `Backtrack`.
class Backtrack : public virtual Visitor {
 public:
    class trigger : public ICastable {
     public:
        enum type_t : int32_t { OK, OTHER };
        type_t type;
        explicit trigger(type_t t) : type(t) {}
        ~trigger() override;
        static constexpr RTTI::TypeId static_typeId() noexcept { return 0xfffa7d02b43093d3ULL; }
        RTTI::TypeId typeId() const noexcept override { return static_typeId(); }
        bool isA(RTTI::TypeId id) const noexcept override { return id == static_typeId(); }
        const void* toImpl(RTTI::TypeId id) const noexcept override {
            return id == static_typeId() ? this : nullptr;
        }
        virtual void dbprint(std::ostream& out) const;
        /// Makes the trigger's storage a root of the collector when it lies
        /// outside the collected heap.
        void register_for_gc(std::size_t size);
    };
    /// True when the pass takes the request and can be run again.
    virtual bool backtrack(trigger& trig) = 0;
    virtual bool never_backtracks() { return false; }
    ~Backtrack() override = default;
};

std::ostream& operator<<(std::ostream& out, const Backtrack::trigger& trig);

/// Whether the node being visited is written or read at its place, read
/// from the visiting context alone.
class P4WriteContext : public virtual Visitor {
 public:
    bool isWrite(bool root_value = false);
    bool isRead(bool root_value = false);
};

namespace Detail {
/// The steps of running a visitor over a tree (`IR::Node::apply`):
/// init_apply, the walk, end_apply with the result, the end of the timing.
const IR::Node* runVisitor(Visitor& v, const IR::Node* root, const Visitor_Context* outer);
[[noreturn]] void getOriginalFailed(const IR::Node* node, cstring expected, int line,
                                    const char* file);
}  // namespace Detail

template <class T>
const T* Visitor::getOriginal() const {
    const IR::Node* original = ctxt ? ctxt->original : nullptr;
    if (original == nullptr) Detail::getOriginalFailed(nullptr, cstring(), __LINE__, __FILE__);
    const T* result = original->to<T>();
    if (result == nullptr)
        Detail::getOriginalFailed(original, demangle(typeid(T).name()), __LINE__, __FILE__);
    return result;
}

namespace IR {
/// Whether the subtree of `node` (the nodes a walk visits from it, `node`
/// included) holds a node of one of the classes `ids`: those very classes,
/// not classes derived from them. Found once per node and kept.
bool subtreeHolds(const Node* node, std::initializer_list<RTTI::TypeId> ids);
}  // namespace IR

}  // namespace P4

#endif  // IR_VISITOR_H_
