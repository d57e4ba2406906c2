/*
 * Counts each action name carried by an inlinedFrom annotation once, however many blocks carry it.
 */
#include "frontends/p4/metrics/inlinedActionsMetric.h"

namespace P4 {

void InlinedActionsMetricPass::postorder(const IR::BlockStatement *block) {
    const IR::Annotation *annotation = nullptr;
    for (const auto *a : block->annotations) {
        if (a->name.name == IR::Annotation::inlinedFromAnnotation) {
            annotation = a;
            break;
        }
    }
    if (annotation == nullptr) return;
    const auto *exprs = std::get_if<IR::Vector<IR::Expression>>(&annotation->body);
    if (exprs == nullptr || exprs->empty()) return;
    const auto *literal = exprs->front()->to<IR::StringLiteral>();
    if (literal == nullptr) return;
    // insert().second is true only for a name not seen before, so three blocks from two actions
    // add 2.
    if (inlinedActionNames.insert(literal->value).second) ++metrics.inlinedActions;
}

}  // namespace P4
