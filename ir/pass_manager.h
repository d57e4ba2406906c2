#ifndef IR_PASS_MANAGER_H_
#define IR_PASS_MANAGER_H_

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <type_traits>
#include <utility>
#include <vector>

#include "ir/visitor.h"
#include "lib/cstring.h"

namespace P4 {

/// Called after every pass of a list: the manager's name, the pass's
/// sequence number in the manager, the pass's name and the tree after it.
using DebugHook = std::function<void(const char*, unsigned, const char*, const IR::Node*)>;

/// An ordered list of passes, run one after the other over one tree, each
/// on the previous one's result. Itself a pass.
class PassManager : public virtual Visitor, public virtual Backtrack {
    bool endEarly = false;
    /// never_backtracks(), cached: -1 unknown, 0 false, 1 true.
    int backtrackAnswer = -1;
    std::vector<DebugHook> hookList;

 protected:
    std::vector<Visitor*> passes;
    bool stopOnError = true;
    /// Set by init_apply, required by the run: a list is started only
    /// through a tree's apply.
    bool startedByApply = false;
    /// Passes completed, over all runs.
    unsigned passCounter = 0;
    /// Whether a pass is let go once it has run (see `releasePassesAfterRun`).
    bool releaseAfterRun = false;

 public:
    /// One element of a pass list as written: a pass, a function of the
    /// tree, or a callable run between two passes. Null is dropped.
    class VisitorRef {
        Visitor* visitor = nullptr;
        friend class PassManager;

     public:
        VisitorRef() = default;
        VisitorRef(std::nullptr_t) {}                     // NOLINT(runtime/explicit)
        VisitorRef(Visitor* v) : visitor(v) {}            // NOLINT(runtime/explicit)
        VisitorRef(std::function<const IR::Node*(const IR::Node*)> fn);  // NOLINT
        /// A function of the tree.
        template <class F,
                  typename std::enable_if_t<
                      std::is_invocable_r_v<const IR::Node*, F, const IR::Node*> &&
                          !std::is_convertible_v<F, Visitor*>,
                      int> = 0>
        VisitorRef(F fn)  // NOLINT(runtime/explicit)
            : VisitorRef(std::function<const IR::Node*(const IR::Node*)>(std::move(fn))) {}
        /// A callable run between two passes; the tree passes unchanged.
        template <class F,
                  typename std::enable_if_t<std::is_invocable_r_v<void, F> &&
                                                !std::is_convertible_v<F, Visitor*>,
                                            long> = 0>
        VisitorRef(F fn)  // NOLINT(runtime/explicit)
            : VisitorRef(std::function<const IR::Node*(const IR::Node*)>(
                  [fn](const IR::Node* tree) mutable {
                      fn();
                      return tree;
                  })) {}
    };

    PassManager() = default;
    PassManager(const PassManager&) = default;
    PassManager(std::initializer_list<VisitorRef> init) { addPasses(init); }
    ~PassManager() override = default;

    void addPasses(std::initializer_list<VisitorRef> init);
    /// For a list run once: each pass is let go as soon as it has run (and
    /// no earlier pass may still be rewound to), so that what it kept of the
    /// program it saw, in its own maps and tables, does not stay alive while
    /// the rest of the list runs. Running the list again is an internal
    /// error; listing or removing passes afterwards sees only those kept.
    void releasePassesAfterRun() { releaseAfterRun = true; }
    /// Removes (and destroys) every pass of this list with one of the names;
    /// a name that matches nothing is an error.
    void removePasses(const std::vector<cstring>& names);
    void listPasses(std::ostream& out, cstring separator) const;
    void addDebugHook(DebugHook hook, bool recursive = false);
    void addDebugHooks(std::vector<DebugHook> hooks, bool recursive = false);
    void runDebugHooks(const char* passName, const IR::Node* tree);
    void setStopOnError(bool stop) { stopOnError = stop; }
    bool empty() const { return passes.empty(); }

    bool backtrack(trigger& trig) override;
    bool never_backtracks() override;
    using Visitor::init_apply;
    profile_t init_apply(const IR::Node* root) override;
    const IR::Node* apply_visitor(const IR::Node* tree, const char* name = nullptr) override;
    PassManager* clone() const override { return new PassManager(*this); }
};

/// Repeats its list until an iteration returns the very tree it started
/// from (or null); a limit N allows N+1 iterations, 0 none.
class PassRepeated : public virtual PassManager {
    unsigned iterationLimit = 0;

 public:
    PassRepeated() = default;
    PassRepeated(std::initializer_list<VisitorRef> init, unsigned limit = 0)
        : iterationLimit(limit) {
        addPasses(init);
    }
    const IR::Node* apply_visitor(const IR::Node* tree, const char* name = nullptr) override;
    PassRepeated* clone() const override { return new PassRepeated(*this); }
    void setRepeats(unsigned limit) { iterationLimit = limit; }
};

/// Runs its list only when the condition holds when it is reached.
class PassIf : public virtual PassManager {
    std::function<bool()> condition;

 public:
    PassIf(std::function<bool()> cond, std::initializer_list<VisitorRef> init)
        : condition(std::move(cond)) {
        addPasses(init);
    }
    const IR::Node* apply_visitor(const IR::Node* tree, const char* name = nullptr) override;
    PassIf* clone() const override { return new PassIf(*this); }
};

/// Runs its list, then again, until the condition holds (at least once).
class PassRepeatUntil : public virtual PassManager {
    std::function<bool()> untilCondition;

 public:
    PassRepeatUntil(std::initializer_list<VisitorRef> init, std::function<bool()> cond)
        : untilCondition(std::move(cond)) {
        addPasses(init);
    }
    const IR::Node* apply_visitor(const IR::Node* tree, const char* name = nullptr) override;
    PassRepeatUntil* clone() const override { return new PassRepeatUntil(*this); }
};

/// A function of the tree used as a pass.
class VisitFunctor : public virtual Visitor {
    std::function<const IR::Node*(const IR::Node*)> fn;

 public:
    explicit VisitFunctor(std::function<const IR::Node*(const IR::Node*)> f) : fn(std::move(f)) {}
    const IR::Node* apply_visitor(const IR::Node* n, const char* = nullptr) override {
        return fn(n);
    }
    VisitFunctor* clone() const override { return new VisitFunctor(*this); }
};

/// A count printed in at most four characters: "9999", " 10K", "1.0M".
struct n4 {
    uint64_t value;
    uint64_t unit;
    explicit n4(uint64_t value, uint64_t unit = 1) : value(value), unit(unit) {}
    void print(std::ostream& out) const;
};

inline std::ostream& operator<<(std::ostream& out, const n4& v) {
    v.print(out);
    return out;
}

}  // namespace P4

#endif  // IR_PASS_MANAGER_H_
