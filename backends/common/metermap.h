#ifndef BACKENDS_COMMON_METERMAP_H_
#define BACKENDS_COMMON_METERMAP_H_

#include "ir/ir.h"
#include "lib/ordered_map.h"

namespace P4 {

/// What the conversion learns of each direct meter, from three places: the
/// table that attaches it, that table's size, and the field its reads write.
class DirectMeterMap {
 public:
    struct DirectMeterInfo {
        const IR::Expression *destinationField = nullptr;
        /// The call that gave it, as written, when known.
        const IR::Node *destinationCall = nullptr;
        const IR::P4Table *table = nullptr;
        unsigned size = 0;
    };

 private:
    // Records are shared by copies of the map; the order is never read.
    ordered_map<const IR::IDeclaration *, DirectMeterInfo *> directMeter;

 public:
    /// The meter's record, or null.
    DirectMeterInfo *getInfo(const IR::IDeclaration *meter);
    /// A new empty record; a meter that already has one is an internal error.
    DirectMeterInfo *createInfo(const IR::IDeclaration *meter);
    /// Nothing happens for a meter without a record.
    void setSize(const IR::IDeclaration *meter, unsigned size);
    /// Reports a meter attached to a second table.
    void setTable(const IR::IDeclaration *meter, const IR::P4Table *table);
    /// Reports a read into another location than the first recorded one;
    /// `call`, the read as written, places the report where a destination
    /// is a compiler temporary.
    void setDestination(const IR::IDeclaration *meter, const IR::Expression *destination,
                        const IR::Node *call = nullptr);
};

/// Whether two meter destinations name the same location.
bool checkSame(const IR::Expression *left, const IR::Expression *right);

}  // namespace P4

#endif  // BACKENDS_COMMON_METERMAP_H_
