/*
 * Runs lists of passes over a tree, with variants that run conditionally or repeatedly, and
 * formats counts for the heap log. PassManager::apply_visitor is the core: it hands each pass the
 * previous result, and when a pass throws a backtrack trigger it returns to an earlier pass that
 * accepts it, with the tree that pass first received. The variants wrap this one run and set
 * startedByApply before it, because the run demands the flag and clears it on normal return.
 * Errors are judged by the growth of the global error count, so those reported before a run do not
 * stop it.
 */
#include "ir/pass_manager.h"

#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>

#include "ir/dump.h"
#include "lib/compile_context.h"
#include "lib/error.h"
#include "lib/error_reporter.h"
#include "lib/gc.h"
#include "lib/indent.h"
#include "lib/log.h"

namespace P4 {

namespace {

// A depth of zero or less gives an empty string, which also keeps a negative product from becoming
// a huge unsigned length.
std::string indentation(int depth) {
    return std::string(depth > 0 ? depth * indent_t::tabsz : 0, ' ');
}

}  // namespace

PassManager::VisitorRef::VisitorRef(std::function<const IR::Node*(const IR::Node*)> fn)
    : visitor(new VisitFunctor(std::move(fn))) {}

void PassManager::addPasses(std::initializer_list<VisitorRef> init) {
    // A new pass may be able to backtrack, so the cached answer of never_backtracks has to be
    // worked out again.
    backtrackAnswer = -1;
    for (const VisitorRef& ref : init)
        if (ref.visitor != nullptr) passes.push_back(ref.visitor);
}

// Searches this list but not the lists nested in it. Names are handled one by one, so when one
// throws, the passes matched by earlier names are already gone. A name given twice throws on its
// second turn, as the first removed every match.
void PassManager::removePasses(const std::vector<cstring>& names) {
    for (cstring wanted : names) {
        bool found = false;
        for (auto it = passes.begin(); it != passes.end();) {
            if (*it != nullptr && cstring((*it)->name()) == wanted) {
                delete *it;
                // erase returns the following position, so the iterator advances by hand only when
                // nothing was removed.
                it = passes.erase(it);
                found = true;
            } else {
                ++it;
            }
        }
        if (!found)
            throw std::runtime_error("Trying to exclude unknown pass '" + wanted.string() + "'");
    }
}

void PassManager::listPasses(std::ostream& out, cstring separator) const {
    bool first = true;
    for (const Visitor* p : passes) {
        if (p == nullptr) continue;
        if (!first) out << separator;
        out << p->name();
        first = false;
    }
}

// A recursive hook reaches the nested lists present at the time of the call; a list added later
// does not receive it.
void PassManager::addDebugHook(DebugHook hook, bool recursive) {
    hookList.push_back(hook);
    if (recursive)
        for (Visitor* p : passes)
            if (auto* pm = dynamic_cast<PassManager*>(p)) pm->addDebugHook(hook, true);
}

void PassManager::addDebugHooks(std::vector<DebugHook> hooks, bool recursive) {
    hookList.insert(hookList.end(), hooks.begin(), hooks.end());
    if (recursive)
        for (Visitor* p : passes)
            if (auto* pm = dynamic_cast<PassManager*>(p)) pm->addDebugHooks(hooks, true);
}

void PassManager::runDebugHooks(const char* passName, const IR::Node* tree) {
    for (const DebugHook& hook : hookList) {
        // Each call runs on a fresh copy, so changes a hook makes to state it holds by value are
        // lost afterwards.
        DebugHook h = hook;
        h(name(), passCounter, passName, tree);
    }
}

Visitor::profile_t PassManager::init_apply(const IR::Node* root) {
    startedByApply = true;
    return Visitor::init_apply(root);
}

// Lets a nested list answer for its members: they are asked in order, and the first to accept the
// trigger ends the search.
bool PassManager::backtrack(trigger& trig) {
    for (Visitor* p : passes)
        if (auto* b = dynamic_cast<Backtrack*>(p))
            if (b->backtrack(trig)) return true;
    return false;
}

bool PassManager::never_backtracks() {
    if (backtrackAnswer >= 0) return backtrackAnswer == 1;
    for (Visitor* p : passes) {
        if (auto* b = dynamic_cast<Backtrack*>(p); b && !b->never_backtracks()) {
            backtrackAnswer = 0;
            return false;
        }
    }
    backtrackAnswer = 1;
    return true;
}

const IR::Node* PassManager::apply_visitor(const IR::Node* tree, const char*) {
    // The nesting depth of running lists, 0 for the outermost.
    static int log_indent = -1;
    // Tied to scope so that the depth is restored when a trigger leaves this function as an
    // exception too.
    struct Depth {
        Depth() { ++log_indent; }
        ~Depth() { --log_indent; }
    } depth;
    endEarly = false;
    unsigned initialErrors = errorCount();
    if (!startedByApply) INTERNAL_BUG("not calling apply properly");
    // Where each rewindable pass started, most recent last.
    std::vector<std::pair<std::size_t, const IR::Node*>> rewind;
    for (std::size_t i = 0; i < passes.size();) {
        Visitor* pass = passes[i];
        if (pass == nullptr) INTERNAL_BUG("%1%: run again after its passes were let go", name());
        // The tree is saved before the pass runs, since a rewind must give the pass its input
        // again and not its output.
        if (auto* b = dynamic_cast<Backtrack*>(pass); b && !b->never_backtracks())
            rewind.emplace_back(i, tree);
        try {
            // The inner try turns a bare trigger type into a full trigger; throwing from its
            // handler lets the outer handler treat both forms alike.
            try {
                LOG1(indentation(log_indent) << name() << " invoking " << pass->name());
                tree = Detail::runVisitor(*pass, tree, ctxt);
                if (LOGGING(3)) {
                    std::size_t heap = 0;
                    std::size_t inUse = gc_mem_inuse(&heap);
                    LOG3(indentation(log_indent) << "heap after " << pass->name() << ": in use "
                                                 << n4(inUse) << "B, max " << n4(heap) << "B");
                }
                if (stopOnError && errorCount() > initialErrors) endEarly = true;
            } catch (Backtrack::trigger::type_t& type) {
                throw Backtrack::trigger(type);
            }
        } catch (Backtrack::trigger& trig) {
            LOG1(indentation(log_indent) << "caught backtrack trigger " << trig);
            bool resumed = false;
            while (!rewind.empty()) {
                // Drops entries for the pass at i: first the one that threw, since it cannot be
                // its own rewind target, and on later rounds the one that has just refused. A pass
                // that was resumed before may have several entries, and they go the same way.
                if (rewind.back().first == i) {
                    rewind.pop_back();
                    continue;
                }
                // Suppose passes 0 and 1 can backtrack and pass 2 throws. Pass 1 is asked first,
                // with i = 1 and its saved tree; if it refuses, pass 0 is asked with i = 0.
                i = rewind.back().first;
                tree = rewind.back().second;
                if (dynamic_cast<Backtrack*>(passes[i])->backtrack(trig)) {
                    resumed = true;
                    break;
                }
                LOG1(indentation(log_indent) << "pass " << passes[i]->name() << " can't handle it");
            }
            if (!resumed) {
                LOG1(indentation(log_indent) << "rethrow trigger");
                // An enclosing list may still have a pass to rewind to.
                throw;
            }
            // Restarts at the accepting pass with its saved tree, skipping the hooks and the
            // counter for the pass that threw.
            continue;
        }
        if (tree == nullptr) endEarly = true;
        // Hooks run before an early end takes effect, so they also see the tree of a failing pass,
        // which may be null. The counter has not moved yet, so the first pass is number 0.
        runDebugHooks(pass->name(), tree);
        if (endEarly) break;
        // Once a pass that can backtrack has run, rewind stays non-empty until the run ends, so
        // that pass and those after it are kept for a possible second turn.
        if (releaseAfterRun && rewind.empty()) passes[i] = nullptr;
        ++passCounter;
        ++i;
    }
    startedByApply = false;
    return tree;
}

const IR::Node* PassRepeated::apply_visitor(const IR::Node* tree, const char* name) {
    unsigned initialErrors = errorCount();
    unsigned iterations = 0;
    while (true) {
        if (LOGGING(5)) {
            std::ostringstream state;
            dump(state, tree);
            LOG5("PassRepeated state is:" << std::endl << state.str());
        }
        // The previous iteration cleared the flag, so it must be set again each time.
        startedByApply = true;
        const IR::Node* result = PassManager::apply_visitor(tree, name);
        // The failing iteration's changes are dropped.
        if (stopOnError && errorCount() > initialErrors) return tree;
        ++iterations;
        // With a limit of 2, the count passes it after the third run, whose result is returned
        // even if the tree was still changing.
        if (iterationLimit > 0 && iterations > iterationLimit) return result;
        if (result == tree || result == nullptr) return result;
        tree = result;
    }
}

const IR::Node* PassIf::apply_visitor(const IR::Node* tree, const char* name) {
    if (!condition()) return tree;
    startedByApply = true;
    return PassManager::apply_visitor(tree, name);
}

const IR::Node* PassRepeatUntil::apply_visitor(const IR::Node* tree, const char* name) {
    unsigned initialErrors = errorCount();
    while (true) {
        startedByApply = true;
        // The tree is overwritten at once, so after an error the caller receives the failing
        // iteration's result, unlike in PassRepeated, which returns that iteration's input.
        tree = PassManager::apply_visitor(tree, name);
        // Like PassRepeated, an error or a lost tree ends the repetition.
        if (tree == nullptr || (stopOnError && errorCount() > initialErrors)) return tree;
        // Tested only after an iteration without a stop; there is no limit on the number of
        // rounds.
        if (untilCondition()) return tree;
    }
}

void n4::print(std::ostream& out) const {
    const uint64_t a = value, b = unit;
    // Fractions are shown for quotients below 100 that are not whole. The unit must not be zero.
    if (a % b != 0 && a < 100 * b) {
        // Three significant digits, rounded half up at the last one shown.
        char fill = out.fill('0');
        bool printed = true;
        // A value that rounds up to 1000 moves on to the next, coarser form: 9999 with unit 1000
        // skips \"9.99\" and prints \"10.0\".
        if (uint64_t d = (a * 1000 + b / 2) / b; a < b && d < 1000) {
            out << "." << std::setw(3) << d;
        } else if (uint64_t d = (a * 100 + b / 2) / b; a < 10 * b && d < 1000) {
            out << d / 100 << "." << std::setw(2) << d % 100;
        } else if (uint64_t d = (a * 10 + b / 2) / b; d < 1000) {
            out << d / 10 << "." << d % 10;
        } else {
            printed = false;
        }
        // Restored before the padded output below, which would otherwise be filled with zeros.
        out.fill(fill);
        if (printed) return;
    }
    const uint64_t c = (a + b / 2) / b;
    constexpr uint64_t K = 1000, M = K * K, G = M * K, T = G * K;
    auto tenths = [&out](uint64_t c, uint64_t scale, const char* suffix) {
        // Adding half a tenth rounds before the digits are split: 1550000 with scale M becomes
        // 1600000 and prints \"1.6M\".
        out << (c + scale / 20) / scale << "." << (c + scale / 20) / (scale / 10) % 10 << suffix;
    };
    if (c < 10000) {
        out << std::setw(4) << c;
    } else if (c < 999500) {
        out << std::setw(3) << (c + K / 2) / K << "K";
    } else if (c < 9950000) {
        tenths(c, M, "M");
    } else if (c < 999500000) {
        out << std::setw(3) << (c + M / 2) / M << "M";
    } else if (c < 9950000000ULL) {
        tenths(c, G, "G");
    } else if (c < 999500000000ULL) {
        out << std::setw(3) << (c + G / 2) / G << "G";
    } else if (c < 9950000000000ULL) {
        tenths(c, T, "T");
    } else {
        out << std::setw(3) << (c + T / 2) / T << "T";
    }
}

}  // namespace P4
