#ifndef FRONTENDS_P4_PARSERCALLGRAPH_H_
#define FRONTENDS_P4_PARSERCALLGRAPH_H_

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

}  // namespace P4

#endif  // FRONTENDS_P4_PARSERCALLGRAPH_H_
