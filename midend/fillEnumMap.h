#ifndef MIDEND_FILLENUMMAP_H_
#define MIDEND_FILLENUMMAP_H_

#include "midend/convertEnums.h"

namespace P4 {

/// Rebuilds the map that enum lowering made, from the enum declarations it
/// kept, for a program read back from IR JSON. Changes nothing.
class FillEnumMap : public EnumMapFiller {
 public:
    FillEnumMap(const ChooseEnumRepresentation *policy, TypeMap *typeMap);
    const IR::Node *preorder(IR::Type_Enum *type) override;
};

}  // namespace P4

#endif  // MIDEND_FILLENUMMAP_H_
