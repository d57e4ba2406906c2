#include "ir/visitor.h"

#include <cxxabi.h>

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <new>
#include <iostream>
#include <memory>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>
#include <variant>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>
#if QZM_GC
#include <gc/gc.h>
#endif

#include "ir/dbprint.h"
#include "ir/ir.h"
#include "lib/error_catalog.h"
#include "lib/indent.h"
#include "lib/log.h"

namespace P4 {

// -- timing of walks ----------------------------------------------------------

namespace {
// The nesting depth of running walks, and the start of the first logged one.
int profile_indent = 0;
absl::Time first_start = absl::InfinitePast();
}  // namespace

namespace {
void nodeWalkStarts(Visitor& v);
void nodeWalkEnds(Visitor& v);
}  // namespace

Visitor::profile_t::profile_t(Visitor& v) : v(v), start(absl::Now()) {
    nodeWalkStarts(v);
    if (LOGGING(3)) {
        if (first_start == absl::InfinitePast()) first_start = start;
        LOG3(std::string(profile_indent * indent_t::tabsz, ' ')
             << v.name() << " statrting at +" << absl::FormatDuration(start - first_start));
    }
    ++profile_indent;
}

Visitor::profile_t::profile_t(profile_t&& other) noexcept : v(other.v), start(other.start) {
    other.start = absl::InfinitePast();
}

Visitor::profile_t::~profile_t() {
    if (start == absl::InfinitePast()) return;
    v.end_apply();
    nodeWalkEnds(v);
    --profile_indent;
    LOG1(std::string(profile_indent * indent_t::tabsz, ' ')
         << v.name() << " " << absl::FormatDuration(absl::Now() - start));
}

// -- the base -----------------------------------------------------------------

cstring Visitor::demangle(const char* name) {
    if (name == nullptr) return cstring();
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || readable == nullptr) return cstring(name);
    cstring result(readable);
    std::free(readable);
    return result;
}

const char* Visitor::name() const {
    if (visitorName.isNull()) {
        const char* raw = typeid(*this).name();
        // Classes private to one source file carry a marker.
        if (*raw == '*') ++raw;
        visitorName = demangle(raw);
    }
    return visitorName.c_str();
}

Visitor::profile_t Visitor::init_apply(const IR::Node* root) {
    ctxt = nullptr;
    if (joinFlows) init_join_flows(root);
    return profile_t(*this);
}

Visitor::profile_t Visitor::init_apply(const IR::Node* root, const Visitor_Context* outer) {
    auto profile = init_apply(root);
    ctxt = outer;
    return profile;
}

Visitor* Visitor::clone() const { INTERNAL_BUG("need %s::clone method", name()); }

bool Visitor::check_clone(const Visitor* other) { return typeid(*this) == typeid(*other); }

void Visitor::flow_merge_closure(Visitor&) {
    INTERNAL_BUG("%s pass does not support loops", name());
}

void Visitor::init_join_flows(const IR::Node*) {
    INTERNAL_BUG("joinFlows only supported in ControlFlowVisitor currently");
}

void Visitor::visitOnce() const { INTERNAL_BUG("do not know how to handle request"); }
void Visitor::visitAgain() const { INTERNAL_BUG("do not know how to handle request"); }

void Visitor::visitor_const_error() { INTERNAL_BUG("const Visitor wants to change IR"); }

// A child declared as a plain node takes any result.
void Visitor::visit(const IR::Node*& n, const char* name) { n = apply_visitor(n, name); }

void Visitor::visit(const IR::Node* const& n, const char* name) {
    if (apply_visitor(n, name) != n) visitor_const_error();
}

namespace {

bool hasAnnotation(const IR::Node* node, cstring name) {
    const auto* annotated = node->to<IR::IAnnotated>();
    if (annotated == nullptr) return false;
    for (const IR::Annotation* a : annotated->getAnnotations())
        if (a->name.name == name) return true;
    return false;
}

const cstring noWarnAnnotation = "noWarn"_cs;
const cstring debugLoggingAnnotation = "__debug"_cs;

}  // namespace

namespace {

bool silencesNamed(const IR::Node* node, cstring wanted) {
    const auto* annotated = node ? node->to<IR::IAnnotated>() : nullptr;
    if (annotated == nullptr) return false;
    for (const IR::Annotation* a : annotated->getAnnotations()) {
        // Raw tokens are not parsed yet; any other argument than one
        // string is the program's error, and matches nothing.
        if (a->name.name != noWarnAnnotation || a->body.index() != 1) continue;
        if (a->getSingleString(true) == wanted) return true;
    }
    return false;
}

}  // namespace

bool Visitor::silences(const IR::Node* node, int kind) {
    return silencesNamed(node, ErrorCatalog::getCatalog().getName(kind));
}

bool Visitor::warning_enabled(const Visitor* visitor, int kind) {
    if (visitor == nullptr) return true;
    cstring wanted = ErrorCatalog::getCatalog().getName(kind);
    for (; visitor != nullptr; visitor = visitor->calledBy)
        for (const Visitor_Context* c = visitor->ctxt; c != nullptr; c = c->parent)
            if (silencesNamed(c->node, wanted)) return false;
    return true;
}

void Visitor::print_context() const {
    std::ostream& out = std::cout;
    out << "Context:" << std::endl;
    if (ctxt == nullptr || ctxt->parent == nullptr) {
        out << "<nullptr>" << std::endl;
        return;
    }
    for (const Visitor_Context* c = ctxt->parent; c != nullptr; c = c->parent) {
        if (c->node) out << static_cast<const IHasDbPrint*>(c->node); else out << "<null>";
        out << " (";
        if (c->original) out << static_cast<const IHasDbPrint*>(c->original); else out << "<null>";
        out << ")" << std::endl;
    }
}

namespace Detail {

void getOriginalFailed(const IR::Node* node, cstring expected, int line, const char* file) {
    if (node == nullptr) throw Util::CompilerBug(line, file, "Null ctxt->original");
    throw Util::CompilerBug(line, file, "%1% does not have the expected type %2%", node, expected);
}

void splitFlowError(const char* message) { INTERNAL_BUG("%1%", message); }

void splitFlowInvalidType(const char* container, cstring got, cstring element) {
    INTERNAL_BUG("visitor returned invalid type %s for %s<%s>", got, container, element);
}

}  // namespace Detail

// -- contexts -----------------------------------------------------------------

namespace {

/// Pushes the context of one node for the lifetime of the walk step.
class PushContext {
    const Visitor_Context*& top;
    bool savedLogging;

 public:
    Visitor_Context current;

    PushContext(const Visitor_Context*& top, const IR::Node* node)
        : top(top), savedLogging(Log::Detail::enableLoggingInContext) {
        // The context's flag only matters while logging is not on for
        // everything; then the test, which reads every node, is needed.
        if (!Log::Detail::enableLoggingGlobally && hasAnnotation(node, debugLoggingAnnotation))
            Log::Detail::enableLoggingInContext = true;
        current = {top, node, node, nullptr, 0, top ? top->depth + 1 : 1};
        top = &current;
    }
    PushContext(const PushContext&) = delete;
    PushContext& operator=(const PushContext&) = delete;
    ~PushContext() {
        top = current.parent;
        Log::Detail::enableLoggingInContext = savedLogging;
    }
};

}  // namespace

// -- the visited tables -------------------------------------------------------

namespace {

/// Records that stay in place while more are added, so that a walk can keep
/// a pointer to its node's record across the visit of the children instead
/// of looking the node up again, and that are found again by their number.
/// Blocks grow from small, since most walks are short: block b holds
/// 16 << b records up to 4096, then 4096 each.
template <class T>
class StableRecords {
    static constexpr uint32_t firstBits = 4;
    static constexpr uint32_t lastGrowing = 8;
    static constexpr uint32_t growingTotal = ((1u << (lastGrowing + 1)) - 1) << firstBits;
    static constexpr uint32_t bigBlock = 1u << (firstBits + lastGrowing);

    std::vector<std::unique_ptr<T[]>> blocks;
    uint32_t count = 0;

 public:
    T& at(uint32_t index) {
        if (index < growingTotal) {
            uint32_t scaled = (index >> firstBits) + 1;
            uint32_t b = 31 - __builtin_clz(scaled);
            return blocks[b][index - (((1u << b) - 1) << firstBits)];
        }
        index -= growingTotal;
        return blocks[lastGrowing + 1 + index / bigBlock][index % bigBlock];
    }
    uint32_t size() const { return count; }
    /// A new record holding `value`, and its number.
    std::pair<T*, uint32_t> add(const T& value) {
        uint32_t index = count;
        uint32_t b = static_cast<uint32_t>(blocks.size());
        uint32_t capacity = b <= lastGrowing ? (((1u << b) - 1) << firstBits)
                                             : growingTotal + (b - lastGrowing - 1) * bigBlock;
        if (index == capacity) {
            std::size_t length = b <= lastGrowing ? (std::size_t{1} << (firstBits + b)) : bigBlock;
            blocks.emplace_back(new T[length]);
        }
        ++count;
        T* result = &at(index);
        *result = value;
        return {result, index};
    }
};

/// A table that a walk records nodes in. The walk writes its number and
/// the record's into the node itself, so that finding a node's record reads
/// the node instead of a hash table that grows with the walk. A node that
/// carries the number of a walk under way keeps it: the later walk records
/// that node in a hash table of its own, which it reads for the nodes that
/// carry another number. Only plain numbers are kept, never a pointer to a
/// table, so that no table is kept alive for the collector.
class StampedTable {
    static uint32_t nextStamp;
    /// One bit per number handed out: whether its walk is under way.
    /// Memory the collector does not scan, so that no bits pass for pointers.
    static uint64_t* activeWords;
    static std::size_t activeWordCount;

    static uint32_t freshStamp() {
        // Zero is no walk's number.
        if (nextStamp == 0) nextStamp = 1;
        return nextStamp++;
    }
    static void setActive(uint32_t stamp, bool active) {
        std::size_t word = stamp / 64;
        if (word >= activeWordCount) {
            std::size_t count = word + 1 + word / 2;
#if QZM_GC
            auto* grown = static_cast<uint64_t*>(GC_malloc_atomic(count * sizeof(uint64_t)));
            if (grown == nullptr) throw std::bad_alloc();
            if (activeWordCount != 0) std::copy(activeWords, activeWords + activeWordCount, grown);
#else
            auto* grown =
                static_cast<uint64_t*>(std::realloc(activeWords, count * sizeof(uint64_t)));
            if (grown == nullptr) throw std::bad_alloc();
#endif
            std::fill(grown + activeWordCount, grown + count, 0);
            activeWords = grown;
            activeWordCount = count;
        }
        uint64_t bit = uint64_t{1} << (stamp % 64);
        if (active)
            activeWords[word] |= bit;
        else
            activeWords[word] &= ~bit;
    }
    static bool isActive(uint32_t stamp) {
        std::size_t word = stamp / 64;
        return word < activeWordCount &&
               (activeWords[word] & (uint64_t{1} << (stamp % 64))) != 0;
    }

    /// Visits of the table's walk under way.
    int depth = 0;

 protected:
    const uint32_t stamp;

    /// Writes this table's number into `n` unless another walk under way
    /// has its number there; true when written.
    bool claim(const IR::Node* n) const {
        if (n->walkStamp != 0 && isActive(n->walkStamp)) return false;
        n->walkStamp = stamp;
        return true;
    }

    // The node's two numbers share one word, which the collector reads as
    // a possible pointer: the slot's top bit, always set, keeps it from
    // ever looking like an address, so a recorded node holds nothing alive.
    static constexpr uint32_t slotMark = 0x80000000u;
    static uint32_t slotOf(const IR::Node* n) { return n->walkSlot & ~slotMark; }
    static void setSlot(const IR::Node* n, uint32_t slot) { n->walkSlot = slot | slotMark; }

 public:
    StampedTable() : stamp(freshStamp()) {}
    StampedTable(const StampedTable&) = delete;
    StampedTable& operator=(const StampedTable&) = delete;
    /// This table's number, which no other table ever has: unlike its
    /// address, which a later table may get.
    uint32_t number() const { return stamp; }
    /// Around the visit of each node: between two walks over the same
    /// table (a walk that continues an outer one keeps its table), other
    /// walks may take over its nodes.
    void enter() {
        if (depth++ == 0) setActive(stamp, true);
    }
    void leave() {
        if (--depth == 0) setActive(stamp, false);
    }
    virtual ~StampedTable() {
        if (depth != 0) setActive(stamp, false);
    }
};

/// Keeps a table's walk under way for the lifetime of one node's visit.
/// A handler may start a new walk of the visitor, which ends the table: it
/// is then found again by its number, if at all.
template <class Table>
class WalkStep {
    const std::shared_ptr<Table>& visited;
    const uint32_t walk;

 public:
    explicit WalkStep(const std::shared_ptr<Table>& visited)
        : visited(visited), walk(visited->number()) {
        visited->enter();
    }
    WalkStep(const WalkStep&) = delete;
    WalkStep& operator=(const WalkStep&) = delete;
    ~WalkStep() {
        if (visited && visited->number() == walk) visited->leave();
    }
};

uint32_t StampedTable::nextStamp = 1;
uint64_t* StampedTable::activeWords = nullptr;
std::size_t StampedTable::activeWordCount = 0;

}  // namespace

class Visitor::Tracker : public StampedTable {
 public:
    struct info_t {
        bool done;
        bool once;
    };
    enum start_result_t { STARTED, IN_PROGRESS, FINISHED, RESTARTED };

 private:
    // A node carrying this table's number holds its record in its slot:
    // the forgetting generation above two flags.
    static constexpr uint32_t doneBit = 2;
    static constexpr uint32_t onceBit = 1;
    uint32_t generation = 0;
    absl::flat_hash_map<const IR::Node*, info_t> entries;

    static constexpr uint32_t generationMask = (slotMark - 1) >> 2;
    uint32_t encode(info_t info) const {
        return ((generation & generationMask) << 2) | (info.done ? doneBit : 0) |
               (info.once ? onceBit : 0);
    }
    /// A finished node of an earlier generation counts as unrecorded.
    bool forgotten(uint32_t slot) const {
        return (slot & doneBit) != 0 && (slot >> 2) != (generation & generationMask);
    }

 public:
    /// The record of `n`, if any.
    std::optional<info_t> find(const IR::Node* n) const {
        if (n->walkStamp == stamp) {
            uint32_t slot = slotOf(n);
            if (forgotten(slot)) return std::nullopt;
            return info_t{(slot & doneBit) != 0, (slot & onceBit) != 0};
        }
        if (!entries.empty()) {
            auto it = entries.find(n);
            if (it != entries.end()) return it->second;
        }
        return std::nullopt;
    }
    /// Sets the record of `n`; false when it has none.
    bool update(const IR::Node* n, info_t info) {
        if (n->walkStamp == stamp) {
            if (forgotten(slotOf(n))) return false;
            setSlot(n, encode(info));
            return true;
        }
        if (!entries.empty()) {
            auto it = entries.find(n);
            if (it != entries.end()) {
                it->second = info;
                return true;
            }
        }
        return false;
    }
    /// Begins the visit of `n`: records it as under way when it was not
    /// recorded, or when it was finished and may be visited again.
    start_result_t start(const IR::Node* n, bool once) {
        std::optional<info_t> info = find(n);
        if (!info) {
            if (n->walkStamp == stamp || claim(n))
                setSlot(n, encode(info_t{false, once}));
            else
                entries.emplace(n, info_t{false, once});
            return STARTED;
        }
        if (!info->done) return IN_PROGRESS;
        if (info->once) return FINISHED;
        update(n, info_t{false, info->once});
        return RESTARTED;
    }
    /// Marks the visit of `n` finished; false when `n` has no record.
    bool setDone(const IR::Node* n) {
        if (n->walkStamp == stamp && !forgotten(slotOf(n))) {
            setSlot(n, encode(info_t{true, (slotOf(n) & onceBit) != 0}));
            return true;
        }
        std::optional<info_t> info = find(n);
        if (!info) return false;
        info->done = true;
        return update(n, *info);
    }
    /// Forgets every finished node.
    void forgetFinished() {
        ++generation;
        absl::erase_if(entries, [](const auto& e) { return e.second.done; });
    }
};

class Visitor::ChangeTracker : public StampedTable {
 public:
    struct visit_info_t {
        bool busy;
        bool once;
        /// Dropped by `forget_finished`: the node counts as unrecorded.
        bool forgotten;
        const IR::Node* result;
    };
    enum try_start_result_t { STARTED, RESTARTED, IN_PROGRESS, FINISHED };

    bool alwaysClone;
    /// Whether some record's result differs from its node: until then the
    /// refresh of a working copy's children from the records changes nothing
    /// and is skipped.
    bool replacedAny = false;

 private:
    /// The nodes that carry another walk's number.
    absl::flat_hash_map<const IR::Node*, visit_info_t*> entries;
    StableRecords<visit_info_t> records;
    /// Of the rewriting visitor's class: whether it keeps the framework's
    /// handlers, per node class.
    int8_t* plainClasses = nullptr;

 public:
    explicit ChangeTracker(bool alwaysClone) : alwaysClone(alwaysClone) {}

    visit_info_t* find(const IR::Node* n) {
        if (n->walkStamp == stamp) {
            visit_info_t* info = &records.at(slotOf(n));
            return info->forgotten ? nullptr : info;
        }
        if (entries.empty()) return nullptr;
        auto it = entries.find(n);
        return it == entries.end() ? nullptr : it->second;
    }

    /// The record of `n`, made from `initial` when there was none, and
    /// whether it was made now.
    std::pair<visit_info_t*, bool> recordOf(const IR::Node* n, const visit_info_t& initial) {
        if (n->walkStamp == stamp) {
            visit_info_t* info = &records.at(slotOf(n));
            if (!info->forgotten) return {info, false};
            *info = initial;
            return {info, true};
        }
        if (!entries.empty()) {
            auto it = entries.find(n);
            if (it != entries.end()) return {it->second, false};
        }
        auto [info, index] = records.add(initial);
        if (claim(n))
            setSlot(n, index);
        else
            entries.emplace(n, info);
        return {info, true};
    }

    /// Also sets `record`, when given, to the node's record.
    try_start_result_t try_start(const IR::Node* n, bool once, visit_info_t** record = nullptr) {
        auto [info, inserted] = recordOf(n, visit_info_t{true, once, false, n});
        if (record != nullptr) *record = info;
        if (inserted) return STARTED;
        if (info->busy) return IN_PROGRESS;
        if (info->once) return FINISHED;
        info->busy = true;
        return RESTARTED;
    }

    /// Ends the visit of `orig`, whose walk gave `final`; true when `final`
    /// takes its place. An unchanged copy gives way to the original, so
    /// that unchanged subtrees stay shared. `info` is the record of `orig`
    /// when the caller still holds it.
    bool finish(const IR::Node* orig, const IR::Node* final, visit_info_t* info = nullptr) {
        if (info == nullptr) info = find(orig);
        if (info == nullptr) INTERNAL_BUG("visitor state tracker corrupted");
        info->busy = false;
        if (final == nullptr) {
            setResult(info, orig, nullptr);
            return true;
        }
        if (!alwaysClone && (final == orig || *final == *orig)) {
            // `orig` itself has a record: this one.
            if (final == orig || find(final) != nullptr) {
                setResult(info, orig, final);
                return true;
            }
            return false;
        }
        setResult(info, orig, final);
        bool once = info->once;
        // A later arrival at the new node is answered like one at a
        // finished node.
        recordOf(final, visit_info_t{false, once, false, final});
        return true;
    }

    void setResult(visit_info_t* info, const IR::Node* orig, const IR::Node* result) {
        info->result = result;
        if (result != orig) replacedAny = true;
    }

    /// Whether the rewriting visitor `v` keeps the framework's own handlers
    /// for the class of `n` (asked once per class and visitor class).
    template <class V>
    bool keepsDefaultHandlers(V& v, const IR::Node* n);

    /// Visits the children of `n`, this tracker's node, without a working
    /// copy (see UncopiedNode); `contextNode` is the node of its context.
    /// Returns what takes the place of `n`.
    const IR::Node* walkUncopied(Visitor& v, std::shared_ptr<ChangeTracker>& visited,
                                 visit_info_t* record, const IR::Node* n, const char* name,
                                 const IR::Node** contextNode);

    /// The same when the rewriting visitor `v` has no handler that sees
    /// `n` (nor flow state, whose splits hand children to clones): then
    /// sets `result` and returns true.
    template <class V>
    bool tryWalkUncopied(V& v, std::shared_ptr<ChangeTracker>& visited, visit_info_t* record,
                         const IR::Node* n, const char* name, const IR::Node** contextNode,
                         const IR::Node*& result) {
        if (v.alwaysClone || v.controlFlowVisitor() != nullptr || !keepsDefaultHandlers(v, n) ||
            !walksUncopied(n, name, !v.noForwardBeforePreorder))
            return false;
        result = walkUncopied(v, visited, record, n, name, contextNode);
        return true;
    }

    /// Whether `n` may be walked without a working copy: it has few children,
    /// and (when a working copy's children are `refreshed` from the records
    /// before its preorder) the refresh would change none of them.
    bool walksUncopied(const IR::Node* n, const char* name, bool refreshed);

    void forget_finished() {
        for (uint32_t i = 0; i < records.size(); ++i) {
            visit_info_t& info = records.at(i);
            if (!info.busy) info.forgotten = true;
        }
        absl::erase_if(entries, [](const auto& e) { return e.second->forgotten; });
    }
};

namespace {

/// What a working copy's child `n` is refreshed to before the copy's
/// preorder: the result already recorded in the walk, if any.
const IR::Node* forwarded(Visitor::ChangeTracker& tracker, const IR::Node* n) {
    if (n == nullptr) return n;
    auto* info = tracker.find(n);
    if (info != nullptr && !info->busy && info->once && info->result != nullptr)
        return info->result;
    return n;
}

/// Refreshes a fresh working copy's children from the results already
/// recorded in the walk, before its preorder handler sees it.
class ForwardChildren : public Visitor {
    Visitor::ChangeTracker& tracker;

 public:
    explicit ForwardChildren(Visitor::ChangeTracker& tracker) : tracker(tracker) {}
    const IR::Node* apply_visitor(const IR::Node* n, const char* = nullptr) override {
        return forwarded(tracker, n);
    }
};

/// Counts a node's children and, when asked, finds whether refreshing them
/// as a working copy's would change one.
class ProbeChildren : public Visitor {
    Visitor::ChangeTracker* tracker;

 public:
    int count = 0;
    bool forwards = false;
    /// `tracker` is null when the refresh does not happen.
    explicit ProbeChildren(Visitor::ChangeTracker* tracker) : tracker(tracker) {}
    const IR::Node* apply_visitor(const IR::Node* n, const char* = nullptr) override {
        ++count;
        if (tracker != nullptr && !forwards) forwards = forwarded(*tracker, n) != n;
        return n;
    }
};

/// Nodes with more children are copied as usual: each changed child of an
/// uncopied node makes a fresh copy of it.
constexpr int maxUncopiedChildren = 8;

/// The results of an uncopied node's children, held in the frame: a
/// growing vector was three allocations per node.
using ChildResults = absl::InlinedVector<const IR::Node*, maxUncopiedChildren>;

/// A node that a rewriting walk visits without a working copy, because the
/// visitor has no handler of its own for the node's class: the results of
/// its children in the order they were visited. Only when one differs from
/// its child is the node copied, with the results in place.
struct UncopiedNode {
    const Visitor* owner;
    UncopiedNode* prev;
    const IR::Node* original;
    const char* name;
    /// The context's node: the original until a child's result differs,
    /// then a copy holding the results so far, as a working copy would.
    const IR::Node** current;
    /// True while the node's children are visited and no child is being.
    bool awaiting = true;
    ChildResults results;

    void add(const IR::Node* child, const IR::Node* result);
};
UncopiedNode* uncopiedTop = nullptr;

/// The uncopied node whose child `v` is about to visit, if any.
UncopiedNode* awaitingFrame(const Visitor* v) {
    if (uncopiedTop != nullptr && uncopiedTop->owner == v && uncopiedTop->awaiting)
        return uncopiedTop;
    return nullptr;
}

/// Keeps `uncopiedTop` for the lifetime of one uncopied node's visit.
class UncopiedScope {
    UncopiedNode& frame;

 public:
    explicit UncopiedScope(UncopiedNode& frame) : frame(frame) { uncopiedTop = &frame; }
    UncopiedScope(const UncopiedScope&) = delete;
    UncopiedScope& operator=(const UncopiedScope&) = delete;
    ~UncopiedScope() { uncopiedTop = frame.prev; }
};

/// Hands out the recorded results one by one, in the order of the visit;
/// the children past them stay as they are.
class ReplayResults : public Visitor {
    const ChildResults& results;
    std::size_t next = 0;

 public:
    explicit ReplayResults(const ChildResults& results) : results(results) {}
    const IR::Node* apply_visitor(const IR::Node* n, const char* = nullptr) override {
        return next < results.size() ? results[next++] : n;
    }
    bool complete() const { return next == results.size(); }
};

void UncopiedNode::add(const IR::Node* child, const IR::Node* result) {
    results.push_back(result);
    if (result == child) return;
    // The later children see the node with the results so far in place.
    IR::Node* copy = original->clone();
    ReplayResults replay(results);
    copy->visit_children(replay, name);
    if (!replay.complete()) INTERNAL_BUG("children visited in another order");
    *current = copy;
}

/// A visitor of kind V with the framework's own handlers only.
template <class V>
V& plainVisitor() {
    static auto* plain = new V;
    return *plain;
}

}  // namespace

namespace Detail {
// Generated with the typed visit entries.
bool keepsDefaultHandlers(Transform& v, Transform& plain, RTTI::TypeId id);
bool keepsDefaultHandlers(Modifier& v, Modifier& plain, RTTI::TypeId id);
// Whether the visitor keeps the framework's preorder, postorder and revisit
// for a class and the classes its handlers fall back to.
bool keepsWalkHandlers(Inspector& v, Inspector& plain, RTTI::TypeId id);
bool keepsWalkHandlers(Modifier& v, Modifier& plain, RTTI::TypeId id);
bool keepsWalkHandlers(Transform& v, Transform& plain, RTTI::TypeId id);
// Whether the visitor keeps the framework's own apply_visitor.
bool keepsPlainApply(Inspector& v, Inspector& plain);
bool keepsPlainApply(Modifier& v, Modifier& plain);
bool keepsPlainApply(Transform& v, Transform& plain);
}  // namespace Detail

namespace {

/// Node classes and vectors of them have numbers below this when read as
/// the vector kind (top byte) times 256 plus the element's class.
constexpr std::size_t denseClassCount = 3 * 256;

/// The dense number of a node class, or -1.
int denseClassIndex(RTTI::TypeId id) {
    uint64_t top = id >> 56;
    uint64_t rest = id & 0x00ffffffffffffffULL;
    if (top > 2 || rest >= 256) return -1;
    return static_cast<int>(top * 256 + rest);
}

/// What is known of one visitor class. It depends on the class alone, so
/// every walk of that class shares it. The answers are by dense class
/// number: 0 not yet asked, 1 yes, -1 no.
struct VisitorClass {
    /// Its number, in the order the classes were first met.
    int number;
    /// Whether it keeps the framework's own apply_visitor (asked as above).
    int8_t plainApply = 0;
    /// The answers of `keepsDefaultHandlers`.
    int8_t keepsDefault[denseClassCount] = {};
    /// Whether it keeps the framework's preorder, postorder and revisit.
    int8_t keepsWalk[denseClassCount] = {};
};

std::vector<VisitorClass*>& visitorClasses() {
    static auto* classes = new std::vector<VisitorClass*>;
    return *classes;
}

VisitorClass& visitorClassOf(const std::type_info& visitorClass) {
    static auto* known = new absl::flat_hash_map<std::type_index, VisitorClass*>;
    auto [it, inserted] = known->try_emplace(std::type_index(visitorClass), nullptr);
    if (inserted) {
        auto& classes = visitorClasses();
        it->second = new VisitorClass{static_cast<int>(classes.size())};
        classes.push_back(it->second);
    }
    return *it->second;
}

}  // namespace

// -- passing by subtrees no handler sees ---------------------------------------
//
// A walk that meets a subtree in which no node has a class the visitor
// handles (preorder, postorder or revisit of the class or of one its
// handlers fall back to) would only descend and come back with the same
// subtree: it passes it by. What classes a subtree holds is found once per
// node and kept in the node, as the sets are few and shared.

struct IR::SubtreeClasses {
    using Bits = std::bitset<denseClassCount + 1>;
    /// Dense class numbers, and `denseClassCount` for any other class.
    Bits bits;
    /// By visitor class number: 0 not yet asked, 1 passed by, -1 walked.
    std::vector<int8_t> answers;
};

namespace {

using IR::SubtreeClasses;

struct BitsHash {
    std::size_t operator()(const SubtreeClasses::Bits& b) const {
        return std::hash<SubtreeClasses::Bits>()(b);
    }
};

/// One set for each content: the sets are compared by address.
SubtreeClasses* internClasses(const SubtreeClasses::Bits& bits) {
    static auto* pool = new absl::flat_hash_map<SubtreeClasses::Bits, SubtreeClasses*, BitsHash>;
    auto [it, inserted] = pool->try_emplace(bits, nullptr);
    if (inserted) it->second = new SubtreeClasses{bits, {}};
    return it->second;
}

SubtreeClasses* singleClass(RTTI::TypeId id) {
    static auto* single = new SubtreeClasses*[denseClassCount + 1]();
    int index = denseClassIndex(id);
    std::size_t slot = index < 0 ? denseClassCount : static_cast<std::size_t>(index);
    if (single[slot] == nullptr) {
        SubtreeClasses::Bits bits;
        bits.set(slot);
        single[slot] = internClasses(bits);
    }
    return single[slot];
}

SubtreeClasses* uniteClasses(SubtreeClasses* a, SubtreeClasses* b) {
    if (a == b) return a;
    static auto* unions =
        new absl::flat_hash_map<std::pair<SubtreeClasses*, SubtreeClasses*>, SubtreeClasses*>;
    auto [it, inserted] = unions->try_emplace({a, b}, nullptr);
    if (inserted) it->second = internClasses(a->bits | b->bits);
    return it->second;
}

SubtreeClasses* classesOf(const IR::Node* n);

/// Gathers the classes under a node's children.
class UniteChildren : public Visitor {
 public:
    SubtreeClasses* classes;
    explicit UniteChildren(SubtreeClasses* classes) : classes(classes) {}
    const IR::Node* apply_visitor(const IR::Node* n, const char* = nullptr) override {
        if (n != nullptr) classes = uniteClasses(classes, classesOf(n));
        return n;
    }
};

/// The nodes made during the outermost running walk whose classes were
/// found: the walk's handlers may still change such a node after a walk
/// of it (their working copy, say), so what was found of them holds only
/// until that walk ends. Older nodes no longer change.
struct FreshSummaries {
    int walks = 0;
    int firstFreshId = 0;
    std::vector<const IR::Node*> nodes;
};
FreshSummaries& freshSummaries() {
    static auto* fresh = new FreshSummaries;
    return *fresh;
}

SubtreeClasses* classesOf(const IR::Node* n) {
    if (n->subtreeClasses != nullptr) return n->subtreeClasses;
    FreshSummaries& fresh = freshSummaries();
    if (fresh.walks > 0 && n->id >= fresh.firstFreshId) fresh.nodes.push_back(n);
    // Until its children are done, a node meets itself only through a loop
    // in the IR, which is then walked to be reported.
    static SubtreeClasses* all = internClasses(SubtreeClasses::Bits().set());
    n->subtreeClasses = all;
    UniteChildren unite(singleClass(n->typeId()));
    n->visit_children(unite, nullptr);
    n->subtreeClasses = unite.classes;
    return unite.classes;
}

}  // namespace

bool IR::subtreeHolds(const IR::Node* node, std::initializer_list<RTTI::TypeId> ids) {
    const SubtreeClasses::Bits& bits = classesOf(node)->bits;
    for (RTTI::TypeId id : ids) {
        int index = denseClassIndex(id);
        if (index < 0 ? bits.test(denseClassCount) : bits.test(index)) return true;
    }
    return false;
}

namespace {

void nodeWalkStarts(Visitor& v) {
    if (!v.walksNodes()) return;
    FreshSummaries& fresh = freshSummaries();
    if (fresh.walks++ == 0) fresh.firstFreshId = IR::Node::currentId;
}

void nodeWalkEnds(Visitor& v) {
    if (!v.walksNodes()) return;
    FreshSummaries& fresh = freshSummaries();
    if (--fresh.walks > 0) return;
    for (const IR::Node* n : fresh.nodes) n->subtreeClasses = nullptr;
    fresh.nodes.clear();
}

/// The number of `v`'s class plus one, or -1 when its walks pass nothing
/// by: its flow state or copying asks for every node, or its own
/// apply_visitor may act on each.
template <class V>
int plainSubtreeClassOf(V& v, bool alwaysClone) {
    if (alwaysClone || v.joinFlows || v.controlFlowVisitor() != nullptr) return -1;
    VisitorClass& known = visitorClassOf(typeid(v));
    if (known.plainApply == 0)
        known.plainApply =
            v.ownApplyOnlyLeavesAsIs || Detail::keepsPlainApply(v, plainVisitor<V>()) ? 1 : -1;
    return known.plainApply > 0 ? known.number + 1 : -1;
}

/// Whether a walk of `v` passes by the subtree of `n`.
template <class V>
bool passesBy(V& v, const IR::Node* n, bool alwaysClone) {
    if (v.plainSubtreeClass == 0) v.plainSubtreeClass = plainSubtreeClassOf(v, alwaysClone);
    if (v.plainSubtreeClass < 0) return false;
    SubtreeClasses* classes = classesOf(n);
    auto number = static_cast<std::size_t>(v.plainSubtreeClass - 1);
    if (classes->answers.size() <= number) classes->answers.resize(number + 1);
    int8_t& answer = classes->answers[number];
    if (answer == 0) {
        VisitorClass& walking = *visitorClasses()[number];
        answer = 1;
        for (std::size_t i = classes->bits._Find_first(); i < classes->bits.size();
             i = classes->bits._Find_next(i)) {
            if (i == denseClassCount) {
                answer = -1;
                break;
            }
            int8_t& keeps = walking.keepsWalk[i];
            if (keeps == 0) {
                RTTI::TypeId id = RTTI::withTopByte(i / 256, i % 256);
                keeps = Detail::keepsWalkHandlers(v, plainVisitor<V>(), id) ? 1 : -1;
            }
            if (keeps < 0) {
                answer = -1;
                break;
            }
        }
    }
    return answer > 0;
}

}  // namespace

template <class V>
bool Visitor::ChangeTracker::keepsDefaultHandlers(V& v, const IR::Node* n) {
    RTTI::TypeId id = n->typeId();
    int index = denseClassIndex(id);
    if (index < 0) return Detail::keepsDefaultHandlers(v, plainVisitor<V>(), id);
    if (plainClasses == nullptr) plainClasses = visitorClassOf(typeid(v)).keepsDefault;
    int8_t& known = plainClasses[index];
    if (known == 0) known = Detail::keepsDefaultHandlers(v, plainVisitor<V>(), id) ? 1 : -1;
    return known > 0;
}

const IR::Node* Visitor::ChangeTracker::walkUncopied(Visitor& v,
                                                     std::shared_ptr<ChangeTracker>& visited,
                                                     visit_info_t* record, const IR::Node* n,
                                                     const char* name,
                                                     const IR::Node** contextNode) {
    // A handler below may start a new walk of `v`, which ends this table.
    uint32_t walk = stamp;
    UncopiedNode frame{&v, uncopiedTop, n, name, contextNode, true, {}};
    {
        UncopiedScope scope(frame);
        n->visit_children(v, name);
    }
    const IR::Node* final = *contextNode;
    if (!visited) INTERNAL_BUG("visitor state tracker corrupted");
    if (visited->number() != walk) record = nullptr;
    if (!visited->finish(n, final, record)) return n;
    if (final != n) final->validate();
    return final;
}

bool Visitor::ChangeTracker::walksUncopied(const IR::Node* n, const char* name, bool refreshed) {
    ProbeChildren probe(refreshed && replacedAny ? this : nullptr);
    n->visit_children(probe, name);
    return !probe.forwards && probe.count <= maxUncopiedChildren;
}

// -- the node's side ------------------------------------------------------------

bool IR::Node::apply_visitor_preorder(Modifier& v) {
    traceVisit("Mod pre");
    return v.preorder(this);
}

void IR::Node::apply_visitor_postorder(Modifier& v) {
    traceVisit("Mod post");
    v.postorder(this);
}

void IR::Node::apply_visitor_revisit(Modifier& v, const Node* n) const {
    traceVisit("Mod revisit");
    v.revisit(this, static_cast<const Node*>(n));
}

void IR::Node::apply_visitor_loop_revisit(Modifier& v) const {
    traceVisit("Mod loop_revisit");
    v.loop_revisit(this);
}

bool IR::Node::apply_visitor_preorder(Inspector& v) const {
    traceVisit("Insp pre");
    return v.preorder(this);
}

void IR::Node::apply_visitor_postorder(Inspector& v) const {
    traceVisit("Insp post");
    v.postorder(this);
}

void IR::Node::apply_visitor_revisit(Inspector& v) const {
    traceVisit("Insp revisit");
    v.revisit(this);
}

void IR::Node::apply_visitor_loop_revisit(Inspector& v) const {
    traceVisit("Insp loop_revisit");
    v.loop_revisit(this);
}

const IR::Node* IR::Node::apply_visitor_preorder(Transform& v) {
    traceVisit("Trans pre");
    return v.preorder(this);
}

const IR::Node* IR::Node::apply_visitor_postorder(Transform& v) {
    traceVisit("Trans post");
    return v.postorder(this);
}

void IR::Node::apply_visitor_revisit(Transform& v, const Node* n) const {
    traceVisit("Trans revisit");
    v.revisit(this, n);
}

void IR::Node::apply_visitor_loop_revisit(Transform& v) const {
    traceVisit("Trans loop_revisit");
    v.loop_revisit(this);
}

const IR::Node* IR::Node::apply(Visitor& v, const Visitor_Context* outer) const {
    return ::P4::Detail::runVisitor(v, this, outer);
}

// -- Inspector ----------------------------------------------------------------

Visitor::profile_t Inspector::init_apply(const IR::Node* root) {
    auto profile = Visitor::init_apply(root);
    visited = std::make_shared<Tracker>();
    return profile;
}

const IR::Node* Inspector::apply_visitor(const IR::Node* n, const char* name) {
    if (ctxt != nullptr) ctxt->child_name = name;
    if (n != nullptr && !passesBy(*this, n, false) && !join_flows(n)) {
        PushContext local(ctxt, n);
        if (!visited) visited = std::make_shared<Tracker>();
        WalkStep step(visited);
        Tracker* tracker = visited.get();
        switch (tracker->start(n, visitSharedOnce)) {
            case Tracker::IN_PROGRESS:
                n->apply_visitor_loop_revisit(*this);
                break;
            case Tracker::FINISHED:
                n->apply_visitor_revisit(*this);
                break;
            case Tracker::STARTED:
            case Tracker::RESTARTED:
                if (n->apply_visitor_preorder(*this)) {
                    n->visit_children(*this, name);
                    n->apply_visitor_postorder(*this);
                }
                // A handler may have started a new walk of this visitor.
                if (!visited || !visited->setDone(n))
                    INTERNAL_BUG("visitor state tracker corrupted");
                break;
        }
        post_join_flows(n, n);
    }
    if (ctxt != nullptr)
        ++ctxt->child_index;
    else
        visited.reset();
    return n;
}

bool Inspector::check_clone(const Visitor* other) {
    const auto* t = dynamic_cast<const Inspector*>(other);
    if (t == nullptr || t->visited != visited) INTERNAL_BUG("Clone failed to copy base object");
    return Visitor::check_clone(other);
}

// -- bookkeeping shared by the walks ------------------------------------------

namespace {

/// Sets whether a later arrival at `original` gets `revisit` or a new visit.
void markOnce(const std::shared_ptr<Visitor::ChangeTracker>& visited, const IR::Node* original,
              bool once) {
    auto* info = visited ? visited->find(original) : nullptr;
    if (info == nullptr) INTERNAL_BUG("visitor state tracker corrupted");
    info->once = once;
}

void markOnce(const std::shared_ptr<Visitor::Tracker>& visited, const IR::Node* original,
              bool once) {
    auto info = visited ? visited->find(original) : std::nullopt;
    if (!info) INTERNAL_BUG("visitor state tracker corrupted");
    info->once = once;
    visited->update(original, *info);
}

bool changeTrackerBusy(const std::shared_ptr<Visitor::ChangeTracker>& visited,
                       const IR::Node* n) {
    auto* info = visited ? visited->find(n) : nullptr;
    return info != nullptr && info->busy;
}

}  // namespace

void Inspector::visitOnce() const { markOnce(visited, ctxt->original, true); }

void Inspector::visitAgain() const { markOnce(visited, ctxt->original, false); }

void Inspector::revisit_visited() {
    if (visited) visited->forgetFinished();
}

bool Inspector::visit_in_progress(const IR::Node* n) const {
    if (!visited) return false;
    auto info = visited->find(n);
    return info && !info->done;
}

void Inspector::loop_revisit(const IR::Node*) { INTERNAL_BUG("IR loop detected"); }

namespace {

/// What a walk of a child tells its parent's context, for a child answered
/// without one; false at the root, which has no context.
bool stepOverChild(const Visitor_Context* ctxt, const char* name) {
    if (ctxt == nullptr) return false;
    ctxt->child_name = name;
    ++ctxt->child_index;
    return true;
}

}  // namespace

const IR::Node* Inspector::leftAsIs(const IR::Node* n, const char* name) {
    if (!stepOverChild(ctxt, name)) visited.reset();
    return n;
}

// -- Modifier -----------------------------------------------------------------

Visitor::profile_t Modifier::init_apply(const IR::Node* root) {
    auto profile = Visitor::init_apply(root);
    visited = std::make_shared<ChangeTracker>(alwaysClone);
    return profile;
}

const IR::Node* Modifier::apply_visitor(const IR::Node* n, const char* name) {
    if (ctxt != nullptr) ctxt->child_name = name;
    UncopiedNode* parentFrame = awaitingFrame(this);
    if (parentFrame != nullptr) parentFrame->awaiting = false;
    const IR::Node* result = n;
    if (n != nullptr && !passesBy(*this, n, alwaysClone)) {
        PushContext local(ctxt, n);
        if (!visited) visited = std::make_shared<ChangeTracker>(alwaysClone);
        WalkStep step(visited);
        ChangeTracker* tracker = visited.get();
        uint32_t walk = tracker->number();
        ChangeTracker::visit_info_t* record = nullptr;
        switch (tracker->try_start(n, visitSharedOnce, &record)) {
            case ChangeTracker::IN_PROGRESS:
                n->apply_visitor_loop_revisit(*this);
                break;
            case ChangeTracker::FINISHED: {
                n->apply_visitor_revisit(*this, visited->find(n)->result);
                auto* info = visited->find(n);
                result = info ? info->result : n;
                break;
            }
            case ChangeTracker::STARTED:
            case ChangeTracker::RESTARTED: {
                // As in Transform: no copy for a node no handler sees.
                if (tracker->tryWalkUncopied(*this, visited, record, n, name,
                                             &local.current.node, result))
                    break;
                IR::Node* copy = n->clone();
                local.current.node = copy;
                if (!noForwardBeforePreorder && visited->replacedAny) {
                    ForwardChildren forward(*visited);
                    copy->visit_children(forward, name);
                }
                if (copy->apply_visitor_preorder(*this)) {
                    copy->visit_children(*this, name);
                    copy->apply_visitor_postorder(*this);
                }
                // A handler may have started a new walk of this visitor.
                if (!visited) INTERNAL_BUG("visitor state tracker corrupted");
                if (visited->number() != walk) record = nullptr;
                if (visited->finish(n, copy, record)) {
                    copy->validate();
                    result = copy;
                }
                break;
            }
        }
    }
    if (ctxt != nullptr)
        ++ctxt->child_index;
    else
        visited.reset();
    if (parentFrame != nullptr) {
        parentFrame->awaiting = true;
        parentFrame->add(n, result);
    }
    return result;
}

void Modifier::visitor_const_error() {
    if (awaitingFrame(this) != nullptr) return;
    INTERNAL_BUG("Modifier called const visit function -- missing template instantiation in "
                 "gen-tree-macro?");
}

bool Modifier::check_clone(const Visitor* other) {
    const auto* t = dynamic_cast<const Modifier*>(other);
    if (t == nullptr || t->visited != visited) INTERNAL_BUG("Clone failed to copy base object");
    return Visitor::check_clone(other);
}

void Modifier::visitOnce() const { markOnce(visited, ctxt->original, true); }

void Modifier::visitAgain() const { markOnce(visited, ctxt->original, false); }

void Modifier::revisit_visited() {
    if (visited) visited->forget_finished();
}

bool Modifier::visit_in_progress(const IR::Node* n) const {
    return changeTrackerBusy(visited, n);
}

void Modifier::loop_revisit(const IR::Node*) { INTERNAL_BUG("IR loop detected"); }

// -- Transform ----------------------------------------------------------------

Visitor::profile_t Transform::init_apply(const IR::Node* root) {
    auto profile = Visitor::init_apply(root);
    visited = std::make_shared<ChangeTracker>(alwaysClone);
    return profile;
}

const IR::Node* Transform::apply_visitor(const IR::Node* n, const char* name) {
    if (ctxt != nullptr) ctxt->child_name = name;
    // A child of an uncopied node reports its result to that node.
    UncopiedNode* parentFrame = awaitingFrame(this);
    if (parentFrame != nullptr) parentFrame->awaiting = false;
    const IR::Node* result = n;
    if (n != nullptr && !passesBy(*this, n, alwaysClone)) {
        PushContext local(ctxt, n);
        if (!visited) visited = std::make_shared<ChangeTracker>(alwaysClone);
        WalkStep step(visited);
        ChangeTracker* tracker = visited.get();
        uint32_t walk = tracker->number();
        ChangeTracker::visit_info_t* record = nullptr;
        switch (tracker->try_start(n, visitSharedOnce, &record)) {
            case ChangeTracker::IN_PROGRESS:
                n->apply_visitor_loop_revisit(*this);
                break;
            case ChangeTracker::FINISHED: {
                n->apply_visitor_revisit(*this, visited->find(n)->result);
                auto* info = visited->find(n);
                result = info ? info->result : n;
                break;
            }
            case ChangeTracker::STARTED:
            case ChangeTracker::RESTARTED: {
                // No handler of this visitor sees the node: a copy is made
                // only when a child's result differs.
                if (tracker->tryWalkUncopied(*this, visited, record, n, name,
                                             &local.current.node, result))
                    break;
                IR::Node* copy = n->clone();
                local.current.node = copy;
                if (!noForwardBeforePreorder && visited->replacedAny) {
                    ForwardChildren forward(*visited);
                    copy->visit_children(forward, name);
                }
                bool savedPruned = pruned;
                pruned = false;
                const IR::Node* p = copy->apply_visitor_preorder(*this);
                IR::Node* work = copy;
                const IR::Node* final = nullptr;
                bool secondFinish = false;
                bool decided = false;
                if (p == copy) {
                } else if (p == nullptr) {
                    decided = true;
                } else if (auto* done = visited->find(p); done && !done->busy && done->once) {
                    // Already finished in this walk: its result stands.
                    final = done->result;
                    decided = true;
                } else {
                    auto* info = visited->find(n);
                    if (info == nullptr) INTERNAL_BUG("visitor state tracker corrupted");
                    if (visited->try_start(p, info->once) == ChangeTracker::IN_PROGRESS)
                        INTERNAL_BUG("IR loop detected ");
                    work = p->clone();
                    local.current.node = work;
                    secondFinish = true;
                }
                if (!decided) {
                    if (pruned) {
                        final = p;
                    } else {
                        work->visit_children(*this, name);
                        final = work->apply_visitor_postorder(*this);
                    }
                }
                pruned = savedPruned;
                // A copy that its handlers left as it was gives way to the
                // node preorder returned.
                if (!decided && final == work && final != p && *final == *p) final = p;
                // A handler may have started a new walk of this visitor.
                if (!visited) INTERNAL_BUG("visitor state tracker corrupted");
                if (visited->number() != walk) record = nullptr;
                if (visited->finish(n, final, record)) {
                    if (final != nullptr) final->validate();
                    result = final;
                }
                if (secondFinish) visited->finish(p, final);
                break;
            }
        }
    }
    if (ctxt != nullptr)
        ++ctxt->child_index;
    else
        visited.reset();
    if (parentFrame != nullptr) {
        parentFrame->awaiting = true;
        parentFrame->add(n, result);
    }
    return result;
}

const IR::Node* Transform::leftAsIs(const IR::Node* n, const char* name) {
    if (!stepOverChild(ctxt, name)) visited.reset();
    if (UncopiedNode* parentFrame = awaitingFrame(this)) parentFrame->add(n, n);
    return n;
}

void Transform::visitor_const_error() {
    // An uncopied node's child may give another result: the node notes it.
    if (awaitingFrame(this) != nullptr) return;
    INTERNAL_BUG("Transform called const visit function -- missing template instantiation in "
                 "gen-tree-macro?");
}

bool Transform::check_clone(const Visitor* other) {
    const auto* t = dynamic_cast<const Transform*>(other);
    if (t == nullptr || t->visited != visited) INTERNAL_BUG("Clone failed to copy base object");
    return Visitor::check_clone(other);
}

void Transform::visitOnce() const { markOnce(visited, ctxt->original, true); }

void Transform::visitAgain() const { markOnce(visited, ctxt->original, false); }

void Transform::revisit_visited() {
    if (visited) visited->forget_finished();
}

bool Transform::visit_in_progress(const IR::Node* n) const {
    return changeTrackerBusy(visited, n);
}

void Transform::loop_revisit(const IR::Node*) { INTERNAL_BUG("IR loop detected"); }

// -- control-flow visiting ----------------------------------------------------

/// Counts the arrivals at every node reached more than once.
class ControlFlowVisitor::SetupJoinPoints : public Inspector {
    flow_join_points_t& points;

    bool preorder(const IR::Node* n) override {
        if (points.count(n) != 0) INTERNAL_BUG("oops");
        return true;
    }
    void revisit(const IR::Node* n) override { ++points[n].count; }

 public:
    explicit SetupJoinPoints(flow_join_points_t& points) : points(points) {}
};

const IR::Node* Detail::runVisitor(Visitor& v, const IR::Node* root,
                                   const Visitor_Context* outer) {
    Visitor::KeepOuterContext keep(outer);
    auto profile = v.init_apply(root, outer);
    const IR::Node* result = v.apply_visitor(root, nullptr);
    v.end_apply(result);
    return result;
}

ControlFlowVisitor::ControlFlowVisitor()
    : globals(std::make_shared<std::map<cstring, ControlFlowVisitor*>>()) {}

void ControlFlowVisitor::applySetupJoinPoints(const IR::Node* root) {
    SetupJoinPoints setup(*flow_join_points);
    Detail::runVisitor(setup, root, nullptr);
}

void ControlFlowVisitor::init_join_flows(const IR::Node* root) {
    if (dynamic_cast<Inspector*>(this) == nullptr)
        INTERNAL_BUG("joinFlows only works for Inspector passes currently, not Modifier or "
                     "Transform");
    if (flow_join_points == nullptr)
        flow_join_points = new flow_join_points_t;
    else
        flow_join_points->clear();
    applySetupJoinPoints(root);
    for (auto it = flow_join_points->begin(); it != flow_join_points->end();) {
        if (filter_join_point(it->first))
            it = flow_join_points->erase(it);
        else
            ++it;
    }
}

bool ControlFlowVisitor::join_flows(const IR::Node* n) {
    if (flow_join_points == nullptr) return false;
    auto it = flow_join_points->find(n);
    if (it == flow_join_points->end()) return false;
    flow_join_info_t& info = it->second;
    if (--info.count < 0) {
        // The last arrival visits the node with every earlier state merged.
        if (info.flow != nullptr) flow_merge(*info.flow);
        return false;
    }
    if (info.flow == nullptr)
        info.flow = clone();
    else
        info.flow->flow_merge(*this);
    if (joinDeferOnly) return true;
    // Run the pending branches, which bring the other arrivals.
    while (info.count >= 0) {
        SplitFlowVisit_base* split = splitLink;
        while (split != nullptr && !split->ready()) split = split->prev;
        if (split == nullptr) INTERNAL_BUG("SplitFlow::do_visit failed to finish node");
        split->do_visit();
    }
    if (!info.done) INTERNAL_BUG("SplitFlow::do_visit failed to finish node");
    flow_copy(*info.flow);
    return true;
}

void ControlFlowVisitor::post_join_flows(const IR::Node* n, const IR::Node*) {
    if (flow_join_points == nullptr) return;
    auto it = flow_join_points->find(n);
    if (it == flow_join_points->end()) return;
    flow_join_info_t& info = it->second;
    if (info.done && info.count >= -1)
        INTERNAL_BUG("flow join point visited more than once!: %s", n);
    info.done = true;
    if (info.flow == nullptr)
        info.flow = clone();
    else
        info.flow->flow_copy(*this);
}

ControlFlowVisitor* ControlFlowVisitor::flow_clone() {
    ControlFlowVisitor* result = clone();
    if (!result->check_clone(this)) INTERNAL_BUG("Clone failed to copy visitor type");
    return result;
}

bool ControlFlowVisitor::operator==(const ControlFlowVisitor&) const {
    INTERNAL_BUG("%s pass does not support loops", name());
}

void ControlFlowVisitor::flow_merge_global_to(cstring key) {
    auto it = globals->find(key);
    if (it != globals->end())
        it->second->flow_merge(*this);
    else
        globals->emplace(key, flow_clone());
}

void ControlFlowVisitor::flow_merge_global_from(cstring key) {
    auto it = globals->find(key);
    if (it != globals->end()) flow_merge(*it->second);
}

void ControlFlowVisitor::erase_global(cstring key) { globals->erase(key); }

bool ControlFlowVisitor::check_global(cstring key) { return globals->count(key) != 0; }

void ControlFlowVisitor::clear_globals() { globals->clear(); }

ControlFlowVisitor::SaveGlobal::SaveGlobal(ControlFlowVisitor& self, cstring first, cstring second)
    : self(self) {
    for (cstring key : {first, second}) {
        auto it = self.globals->find(key);
        if (it == self.globals->end()) {
            saved.emplace_back(key, nullptr);
        } else {
            saved.emplace_back(key, it->second);
            self.globals->erase(it);
        }
    }
}

ControlFlowVisitor::SaveGlobal::~SaveGlobal() {
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        self.globals->erase(it->first);
        if (it->second != nullptr) self.globals->emplace(it->first, it->second);
    }
}

std::ostream& operator<<(std::ostream& out, const ControlFlowVisitor::flow_join_info_t& info) {
    if (info.flow != nullptr) out << Visitor::demangle(typeid(*info.flow).name()) << ' ';
    out << "count=" << info.count << "  done=" << info.done;
    return out;
}

std::ostream& operator<<(std::ostream& out, const ControlFlowVisitor::flow_join_points_t& points) {
    int flags = DBPrint::dbsetflags(out, 0x20, 0x20);
    const char* sep = "";
    for (const auto& [node, info] : points) {
        out << sep << "[" << node->id << "] " << static_cast<const IHasDbPrint*>(node) << ": "
            << info;
        sep = "\n";
    }
    DBPrint::dbsetflags(out, flags, -1);
    return out;
}

void dump(const ControlFlowVisitor::flow_join_info_t& info) { std::cout << info << std::endl; }
void dump(const ControlFlowVisitor::flow_join_info_t* info) { std::cout << *info << std::endl; }
void dump(const ControlFlowVisitor::flow_join_points_t& points) {
    std::cout << points << std::endl;
}
void dump(const ControlFlowVisitor::flow_join_points_t* points) {
    std::cout << *points << std::endl;
}

// -- splits -------------------------------------------------------------------

void SplitFlowVisit_base::run_visit() {
    start_index = visitor.ctxt ? visitor.ctxt->child_index : 0;
    paused = false;
    // Branches may already have been run from inside another one by the
    // join-point handling; those are not visited again.
    while (visit_next < static_cast<int>(visitors.size())) do_visit();
    for (Visitor* v : visitors)
        if (v != nullptr && v != &visitor) visitor.flow_merge(*v);
}

std::ostream& operator<<(std::ostream& out, const SplitFlowVisit_base& split) {
    split.dbprint(out);
    return out;
}

void dump(const SplitFlowVisit_base* split) {
    for (; split != nullptr; split = split->prev) std::cout << *split << std::endl;
}

// -- rewinding ----------------------------------------------------------------

namespace {
// Triggers outside the collected heap made roots of the collector, with
// the size registered for each.
std::map<const Backtrack::trigger*, std::size_t> trigger_gc_roots;
}  // namespace

Backtrack::trigger::~trigger() {
    auto it = trigger_gc_roots.find(this);
    if (it == trigger_gc_roots.end() || it->second == 0) return;
#if QZM_GC
    GC_remove_roots(const_cast<trigger*>(this),
                    reinterpret_cast<char*>(const_cast<trigger*>(this)) + it->second);
#endif
    trigger_gc_roots.erase(it);
}

void Backtrack::trigger::register_for_gc(std::size_t size) {
#if QZM_GC
    if (GC_is_heap_ptr(this)) return;
#endif
    trigger_gc_roots[this] = size;
#if QZM_GC
    GC_add_roots(this, reinterpret_cast<char*>(this) + size);
#endif
}

void Backtrack::trigger::dbprint(std::ostream& out) const {
    out << Visitor::demangle(typeid(*this).name());
}

std::ostream& operator<<(std::ostream& out, const Backtrack::trigger& trig) {
    trig.dbprint(out);
    return out;
}

}  // namespace P4
