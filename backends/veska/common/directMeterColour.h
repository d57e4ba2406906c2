#ifndef BACKENDS_VESKA_COMMON_DIRECTMETERCOLOUR_H_
#define BACKENDS_VESKA_COMMON_DIRECTMETERCOLOUR_H_

#include "backends/veska/common/helpers.h"
#include "ir/ir.h"
#include "lib/json.h"

namespace P4::VESKA {

/// On a hit, the target runs a table's direct meter before the entry's
/// action and writes its own colour code (GREEN 0, YELLOW 1, RED 2) into
/// the meter's destination, while the program reads that field as
/// `PNA_MeterColor_t`, whose members pna.p4 declares RED, GREEN, YELLOW.
/// Makes every action of `table` (an entry of `tables`) start by recoding
/// `destination`; an action that another table of `tables` runs too is
/// copied for this table instead, so that the other table keeps it as it
/// was. Nothing happens when `destination` is not a bit string. On a miss
/// the target writes no colour, yet the default action recodes all the
/// same: it is one of the table's actions, and an action cannot tell a hit
/// from a miss.
void recodeDirectMeterColour(ConversionContext *ctx, const IR::Expression *destination,
                             Util::JsonObject *table, const Util::JsonArray *tables);

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_DIRECTMETERCOLOUR_H_
