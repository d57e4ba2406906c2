#ifndef MIDEND_CONVERTENUMS_H_
#define MIDEND_CONVERTENUMS_H_

#include "ir/ir.h"
#include "lib/ordered_map.h"
#include "lib/string_map.h"

namespace P4 {

/// Decides which plain enums are lowered to bit types, how wide they
/// become and which number stands for each member.
class ChooseEnumRepresentation {
 public:
    virtual ~ChooseEnumRepresentation() = default;
    virtual bool convert(const IR::Type_Enum *type) const = 0;
    /// The number of the member at `index` in declaration order.
    virtual unsigned encoding(const IR::Type_Enum *type, unsigned index) const {
        (void)type;
        return index;
    }
    virtual unsigned enumSize(unsigned memberCount) const = 0;
};

/// The lowered form of one enum: its bit type and its member numbering.
class EnumRepresentation {
    string_map<unsigned> members;

 public:
    const IR::Type_Bits *bitType;

    EnumRepresentation(Util::SourceInfo srcInfo, unsigned width)
        : bitType(IR::Type_Bits::get(srcInfo, width, false)) {}
    void addMember(cstring name) {
        if (members.find(name) == members.end())
            members.emplace(name, static_cast<unsigned>(members.size()));
    }
    unsigned indexOf(cstring name) const {
        auto it = members.find(name);
        return it == members.end() ? 0 : it->second;
    }
};

/// Canonical enum type to its representation, in the order the
/// declarations were met.
using EnumMap = ordered_map<const IR::Type_Enum *, EnumRepresentation *>;

}  // namespace P4

#endif  // MIDEND_CONVERTENUMS_H_
