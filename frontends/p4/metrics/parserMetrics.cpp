/*
 * Computes the complexity of each parser state and adds the number of states to a program-wide
 * total.
 */
#include "frontends/p4/metrics/parserMetrics.h"

#include "frontends/p4/metrics/cyclomaticComplexity.h"

namespace P4 {

bool ParserMetricsPass::preorder(const IR::P4Parser *parser) {
    unsigned states = 0;
    for (const auto *state : parser->states) {
        ++states;
        CyclomaticComplexityCalculator calculator;
        state->apply(calculator);
        metrics->stateComplexity[state->getName().name] = calculator.getComplexity();
    }
    metrics->totalStates += states;
    // The loop has handled the states, so the visitor skips the children.
    return false;
}

}  // namespace P4
