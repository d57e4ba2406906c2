/*
 * Books key count, key width and action count per table under the table's external name, and
 * raises program-wide totals and maxima on the way. The averages wait for the P4Program node,
 * which a postorder walk leaves last, when the tables have been added. Values are added to what
 * the metrics structure already holds, so it has to start out empty.
 */
#include "frontends/p4/metrics/matchActionTableMetrics.h"

#include <algorithm>

namespace P4 {

// Each round either returns a width or replaces the type by the one it wraps, so a newtype over
// bit<9> ends at 9. A type that none of the branches knows counts as 0.
unsigned MatchActionTableMetricsPass::keySize(const IR::KeyElement *element) const {
    if (element == nullptr || element->expression == nullptr) return 0;
    const IR::Type *type = element->expression->type;
    while (type != nullptr) {
        if (const auto *bits = type->to<IR::Type_Bits>()) return bits->width_bits();
        if (type->is<IR::Type_Boolean>()) return 1;
        if (type->is<IR::Type_Error>() || type->is<IR::Type_Enum>()) return 32;
        if (const auto *serEnum = type->to<IR::Type_SerEnum>()) {
            // The underlying type may be written as a typedef's name.
            if (serEnum->type == nullptr) return 0;
            type = serEnum->type->is<IR::Type_Bits>() ? serEnum->type
                                                       : typeMap->getType(serEnum->type, true);
            continue;
        }
        if (const auto *wrapped = type->to<IR::Type_Type>()) {
            type = wrapped->type;
        } else if (const auto *newtype = type->to<IR::Type_Newtype>()) {
            type = typeMap->getType(newtype->type, true);
        } else if (const auto *def = type->to<IR::Type_Typedef>()) {
            type = typeMap->getType(def->type, true);
        } else {
            return 0;
        }
    }
    return 0;
}

void MatchActionTableMetricsPass::postorder(const IR::P4Table *table) {
    cstring name = table->externalName();
    if (const auto *key = table->getKey()) {
        for (const auto *element : key->keyElements) {
            metrics->keysNum[name] += 1;
            metrics->keySizeSum[name] += keySize(element);
        }
    }
    if (const auto *actions = table->getActionList())
        metrics->actionsNum[name] = static_cast<unsigned>(actions->actionList.size());
    ++metrics->numTables;
    // operator[] creates a missing entry with 0, so a table without a key still shows up in the
    // per-table maps.
    metrics->totalKeys += metrics->keysNum[name];
    metrics->totalKeySizeSum += metrics->keySizeSum[name];
    metrics->totalActions += metrics->actionsNum[name];
    metrics->maxKeysPerTable = std::max(metrics->maxKeysPerTable, metrics->keysNum[name]);
    metrics->maxActionsPerTable = std::max(metrics->maxActionsPerTable, metrics->actionsNum[name]);
}

void MatchActionTableMetricsPass::postorder(const IR::P4Program *) {
    // The cast keeps the fraction: 3 keys in 2 tables give 1.5, not 1. Without tables the division
    // by zero is skipped.
    if (metrics->numTables != 0) {
        metrics->avgKeysPerTable = static_cast<double>(metrics->totalKeys) / metrics->numTables;
        metrics->avgActionsPerTable =
            static_cast<double>(metrics->totalActions) / metrics->numTables;
    }
    if (metrics->totalKeys != 0)
        metrics->avgKeySize = static_cast<double>(metrics->totalKeySizeSum) / metrics->totalKeys;
}

}  // namespace P4
