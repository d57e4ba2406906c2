/*
 * Measures the header types of a program in fields and bits. Each header stores its own figures
 * and adds them to running totals, from which the averages are taken once the whole program has
 * been walked.
 */
#include "frontends/p4/metrics/headerMetrics.h"

namespace P4 {

// Peels off one type layer per round: a typedef of bit<48> is first replaced by its target, then
// yields 48.
unsigned headerFieldSize(const TypeMap *typeMap, const IR::Type *type) {
    while (type != nullptr) {
        if (const auto *bits = type->to<IR::Type_Bits>()) return bits->width_bits();
        if (const auto *wrapped = type->to<IR::Type_Type>()) {
            type = wrapped->type;
        } else if (const auto *def = type->to<IR::Type_Typedef>()) {
            type = typeMap->getType(def->type, true);
        } else if (const auto *newtype = type->to<IR::Type_Newtype>()) {
            type = typeMap->getType(newtype->type, true);
        } else {
            return 0;
        }
    }
    return 0;
}

unsigned headerFieldSize(const TypeMap *typeMap, const IR::StructField *field) {
    return headerFieldSize(typeMap, typeMap->getType(field->type, true));
}

void HeaderMetricsPass::postorder(const IR::Type_Header *header) {
    cstring name = header->getName().name;
    ++metrics->numHeaders;
    uint32_t fields = static_cast<uint32_t>(header->fields.size());
    uint32_t size = 0;
    for (const auto *field : header->fields) size += headerFieldSize(typeMap, field);
    metrics->fieldsNum[name] = fields;
    metrics->fieldSizeSum[name] = size;
    totalFields += fields;
    totalFieldSize += size;
}

// Field size is averaged over fields, not headers: one 8-bit field in one header and three 16-bit
// fields in another give 56 / 4 = 14. The checks avoid dividing by zero.
void HeaderMetricsPass::postorder(const IR::P4Program *) {
    if (metrics->numHeaders != 0)
        metrics->avgFieldsNum = static_cast<double>(totalFields) / metrics->numHeaders;
    if (totalFields != 0)
        metrics->avgFieldSize = static_cast<double>(totalFieldSize) / totalFields;
}

}  // namespace P4
