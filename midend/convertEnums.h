#ifndef MIDEND_CONVERTENUMS_H_
#define MIDEND_CONVERTENUMS_H_

#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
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

/// What the passes that fill an enum map share: the policy, the type map
/// and the map.
class EnumMapFiller : public Transform {
 protected:
    const ChooseEnumRepresentation *policy;
    TypeMap *typeMap;

    EnumMapFiller(const ChooseEnumRepresentation *policy, TypeMap *typeMap);
    /// Records a new representation of the enum being visited under its
    /// canonical type, unless that type has one already, and numbers its
    /// members.
    void record(const IR::Type_Enum *declaration, unsigned width);

 public:
    EnumMap enumMap;
};

/// Turns the enums the policy chooses into bit types and their members
/// into constants; the declarations stay, so that the map can be rebuilt.
class DoConvertEnums : public EnumMapFiller {
 public:
    DoConvertEnums(const ChooseEnumRepresentation *policy, TypeMap *typeMap);
    const IR::Node *preorder(IR::Type_Enum *type) override;
    const IR::Node *postorder(IR::Type_Name *type) override;
    const IR::Node *postorder(IR::Member *expression) override;
};

class ConvertEnums : public PassManager {
    DoConvertEnums *convertEnums;

 public:
    ConvertEnums(TypeMap *typeMap, const ChooseEnumRepresentation *policy,
                 TypeChecking *typeChecking = nullptr);
    /// A copy, taken after the pass has run.
    EnumMap getEnumMap() const { return convertEnums->enumMap; }
};

}  // namespace P4

#endif  // MIDEND_CONVERTENUMS_H_
