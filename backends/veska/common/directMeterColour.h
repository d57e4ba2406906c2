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
/// Makes every action of `table` (the JSON of `source`, a table of
/// `pipeline`) start by recoding `destination`; an action that another
/// table of `pipeline` runs too is copied for this table instead, so that
/// the other table keeps it as it was. On a miss the target writes no
/// colour, yet the action that runs recodes all the same, as an action
/// cannot tell a hit from a miss: so every edge of `pipeline` into `table`
/// first goes through a new table that turns the program's colour into the
/// target's code, which the recoding turns back on a miss and the meter
/// overwrites on a hit. When every action of `table` takes the meter's
/// colour into `destination`, the program's value before it is dead and may
/// be gone: that table sets the target's GREEN instead, which a miss turns
/// into `PNA_MeterColor_t.GREEN`. A key of `table` on `destination` would be
/// looked up after that change: an error. Nothing happens when
/// `destination` is not a bit string.
void recodeDirectMeterColour(ConversionContext *ctx, const IR::Expression *destination,
                             const IR::P4Table *source, Util::JsonObject *table,
                             Util::JsonObject *pipeline);

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_DIRECTMETERCOLOUR_H_
