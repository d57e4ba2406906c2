#ifndef FRONTENDS_P4_PARSERCALLGRAPH_H_
#define FRONTENDS_P4_PARSERCALLGRAPH_H_

#include <set>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/callGraph.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

using ParserCallGraph = CallGraph<const IR::ParserState *>;

/// Records the state transitions of one parser: an edge S -> T when control
/// may pass from state S to state T. Apply it to the parser with the
/// caller's visiting context so that names resolve in the enclosing scopes.
class ComputeParserCG : public Inspector, public ResolutionContext {
    ParserCallGraph *transitions;

 public:
    explicit ComputeParserCG(ParserCallGraph *transitions) : transitions(transitions) {
        setName("ComputeParserCG");
    }
    bool preorder(const IR::PathExpression *expression) override;
    void postorder(const IR::SelectExpression *expression) override;
};

/// The states of a fixpoint over a parser's transitions that wait to be
/// analysed (again). The one taken next comes first in the reverse
/// postorder of a depth-first walk from the start: without loops each
/// state then waits until every state that leads to it is done, instead of
/// being analysed again for each predecessor done after it (a tail of
/// states that many others reach).
class ParserStateQueue {
    std::vector<const IR::ParserState *> order;
    absl::flat_hash_map<const IR::ParserState *, size_t> rank;
    std::set<size_t> waiting;

 public:
    /// The states are those `transitions` reaches from `start`.
    ParserStateQueue(ParserCallGraph &transitions, const IR::ParserState *start);
    void push(const IR::ParserState *state) { waiting.insert(rank.at(state)); }
    bool empty() const { return waiting.empty(); }
    const IR::ParserState *pop() {
        const IR::ParserState *state = order[*waiting.begin()];
        waiting.erase(waiting.begin());
        return state;
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_PARSERCALLGRAPH_H_
