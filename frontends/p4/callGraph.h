/*
 * Records who calls whom in two mirrored maps, callees by caller and callers by callee, and
 * answers reachability and ordering questions from them. Nodes enter through `add`, directly or by
 * way of `calls`, and `remove` takes a node out of both maps and out of its neighbours' lists. The
 * sorts run Tarjan's search for strongly connected components over the callee lists, so a callee
 * comes out before its caller unless both lie on one cycle. Repeated calls stay as repeated
 * entries, and the two maps must agree on their number.
 */
#ifndef FRONTENDS_P4_CALLGRAPH_H_
#define FRONTENDS_P4_CALLGRAPH_H_

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "ir/ir.h"
#include "lib/cstring.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/ordered_map.h"
#include "lib/ordered_set.h"

namespace P4 {

// Node texts for the graph's log lines.
cstring cgMakeString(cstring s);
cstring cgMakeString(char c);
cstring cgMakeString(const IR::Node *node);
cstring cgMakeString(const IR::INode *node);

/// A directed graph of program elements that call one another. All orders
/// that reach results come from insertion order, never from node values.
template <class T>
class CallGraph {
 protected:
    cstring name;
    // `calls(a, b)` appends b to a's list here and a to b's list in `callerLists`. Change one map
    // only together with the other, since `remove` relies on the match.
    ordered_map<T, std::vector<T> *> calleeLists;
    ordered_map<T, std::vector<T> *> callerLists;

 public:
    // Decides membership. The maps cannot, because `calleesOf` and `callersOf` index with `[]` and
    // so leave a null entry for an unknown node.
    ordered_set<T> nodes;

    explicit CallGraph(cstring name) : name(name) {}

    void add(T node) {
        // A second add must stop here: fresh vectors would drop the calls recorded so far.
        if (nodes.find(node) != nodes.end()) return;
        LOG1(name << ": " << cgMakeString(node));
        calleeLists[node] = new std::vector<T>();
        callerLists[node] = new std::vector<T>();
        nodes.insert(node);
    }

    // Adds missing ends first, so that both lists exist. Recording the same pair twice leaves two
    // entries on either side.
    void calls(T caller, T callee) {
        LOG1(name << ": " << cgMakeString(callee) << " is called by " << cgMakeString(caller));
        add(caller);
        add(callee);
        calleeLists[caller]->push_back(callee);
        callerLists[callee]->push_back(caller);
    }

    void remove(T node) {
        auto it = nodes.find(node);
        if (it == nodes.end()) INTERNAL_BUG("%1%: Node not in graph", node);
        nodes.erase(it);
        // Each recorded call left one entry on either side: erase one per occurrence.
        unlink(callerLists, calleeLists, node, "Null out");
        // After a self-call the first pass has already erased `node` from its own callee list, so
        // this pass does not look for the caller entry that is gone by now.
        unlink(calleeLists, callerLists, node, "Null in");
    }

    // Adds direct callees only; repeated calls collapse in the set, and an unknown caller adds
    // nothing.
    void getCallees(T caller, std::set<T> &toAppend) {
        auto it = calleeLists.find(caller);
        if (it == calleeLists.end() || it->second == nullptr) return;
        toAppend.insert(it->second->begin(), it->second->end());
    }

    /// The callee vector of `node`, or null for a node never added.
    std::vector<T> *calleesOf(T node) { return calleeLists[node]; }
    std::vector<T> *callersOf(T node) { return callerLists[node]; }

    // Worklist walk over the callee lists. `start` itself ends up in `reached`, and a node that is
    // in `reached` on entry counts as done and is not expanded.
    void reachableFrom(T start, std::set<T> &reached) {
        std::set<T> work;
        work.insert(start);
        while (!work.empty()) {
            T node = *work.begin();
            work.erase(work.begin());
            // Ends the walk on cycles, where a finished node is queued again.
            if (reached.count(node)) continue;
            reached.insert(node);
            auto it = calleeLists.find(node);
            if (it != calleeLists.end() && it->second != nullptr)
                work.insert(it->second->begin(), it->second->end());
        }
    }

    /// The state of one Tarjan search.
    struct sccInfo {
        unsigned nextIndex = 0;
        std::vector<T> stack;
        std::set<T> onStack;
        // Presence here marks a node as visited. `indexOf` cannot tell that, as it gives 0 both
        // for an unseen node and for the first one.
        std::map<T, unsigned> index;
        std::map<T, unsigned> lowlink;

        unsigned lowOf(T node) const {
            auto it = lowlink.find(node);
            return it == lowlink.end() ? 0 : it->second;
        }
        unsigned indexOf(T node) const {
            auto it = index.find(node);
            return it == index.end() ? 0 : it->second;
        }
        void setLowLink(T node, unsigned value) {
            lowlink[node] = value;
            LOG1(node << ".lowlink = " << value << " = " << lowlink[node]);
        }
        // Only ever lowers the value: 3 with a successor at 1 becomes 1, while 1 with a successor
        // at 3 stays.
        void setLowLink(T node, T successor) {
            unsigned s = lowOf(successor);
            if (s < lowOf(node)) setLowLink(node, s);
        }
    };

    /// One Tarjan step; true when a cycle was met below `node`.
    bool strongConnect(T node, sccInfo &helper, std::vector<T> &out) {
        bool loop = false;
        LOG1("scc " << cgMakeString(node));
        helper.index.emplace(node, helper.nextIndex);
        helper.setLowLink(node, helper.nextIndex);
        helper.nextIndex++;
        helper.stack.push_back(node);
        helper.onStack.insert(node);

        auto it = calleeLists.find(node);
        if (it != calleeLists.end() && it->second != nullptr) {
            for (T callee : *it->second) {
                LOG1(cgMakeString(node) << " => " << cgMakeString(callee));
                if (helper.index.find(callee) == helper.index.end()) {
                    if (strongConnect(callee, helper, out)) loop = true;
                    helper.setLowLink(node, callee);
                } else if (helper.onStack.count(callee)) {
                    // On the stack means that the callee's component is still open. A visited
                    // callee off the stack belongs to a finished component and must not lower this
                    // one.
                    helper.setLowLink(node, callee);
                    if (callee == node) loop = true;
                }
            }
        }

        // Equal values make `node` the root of its component, whose other members lie above it on
        // the stack. For a => b => a, a has index 0 and lowlink 0, b has 1 and 0, so b emits
        // nothing; back in a, b and then a are popped and `loop` is set.
        if (helper.lowOf(node) == helper.indexOf(node)) {
            LOG1(cgMakeString(node) << " index=" << helper.indexOf(node)
                                    << " lowlink=" << helper.lowOf(node));
            while (true) {
                T member = helper.stack.back();
                helper.stack.pop_back();
                helper.onStack.erase(member);
                LOG1("Scc order " << cgMakeString(member) << "[" << cgMakeString(node) << "]");
                out.push_back(member);
                if (member == node) break;
                loop = true;
            }
        }
        return loop;
    }

    /// Callees before callers, one component after another; true when the
    /// graph has a cycle reachable from the starts.
    bool sort(const std::vector<T> &start, std::vector<T> &out) {
        sccInfo helper;
        bool loop = false;
        for (T node : start) {
            // An earlier start may have emitted this node as a callee. Sharing `helper` over the
            // starts keeps later searches from entering finished nodes again.
            if (std::find(out.begin(), out.end(), node) != out.end()) continue;
            if (strongConnect(node, helper, out)) loop = true;
        }
        return loop;
    }

    // Sorts the whole graph, taking starts in the order in which nodes were added.
    bool sort(std::vector<T> &out) {
        std::vector<T> start(nodes.begin(), nodes.end());
        return sort(start, out);
    }

    // Sorts just what `start` reaches, itself included.
    bool sortFrom(T start, std::vector<T> &out) {
        sccInfo helper;
        return strongConnect(start, helper, out);
    }

 private:
    using Lists = ordered_map<T, std::vector<T> *>;

    // Erases `node` from the opposite list of each neighbour, then drops its own entry. A
    // neighbour without a list means that the maps disagree, which is an internal bug.
    static void unlink(Lists &side, Lists &opposite, T node, const char *missing) {
        auto own = side.find(node);
        if (own == side.end()) return;
        if (own->second != nullptr) {
            for (T neighbour : *own->second) {
                auto other = opposite.find(neighbour);
                std::vector<T> *vec = other == opposite.end() ? nullptr : other->second;
                if (vec == nullptr) INTERNAL_BUG(missing);
                eraseOne(vec, node);
            }
        }
        side.erase(own);
    }

    // Erases the first match only: a neighbour recorded twice is met twice by `unlink`, which
    // takes one entry each time.
    static void eraseOne(std::vector<T> *vec, T node) {
        auto it = std::find(vec->begin(), vec->end(), node);
        if (it != vec->end()) vec->erase(it);
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_CALLGRAPH_H_
