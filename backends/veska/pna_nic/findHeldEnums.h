#ifndef BACKENDS_VESKA_PNA_NIC_FINDHELDENUMS_H_
#define BACKENDS_VESKA_PNA_NIC_FINDHELDENUMS_H_

#include <map>
#include <set>
#include <string>

#include "backends/veska/pna_nic/midend.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/ordered_map.h"

namespace P4::VESKA {

/// Tells the enum policy which enums of the architecture file the program
/// holds as data: those the declarations of the user's files name as a type
/// (of a field, variable, parameter, result or type argument). A member
/// reference E.m alone does not count. For a program read back from IR
/// JSON (`lowered`), the uses are bit types already, each carrying the
/// position of the enum it stands for. An enum held as data whose members
/// the program also gives to an extern instance or as the value of a table
/// property is refused: lowered, those members would reach the back end as
/// numbers. Keys of entries and action arguments are numbers anyway.
class FindHeldEnums : public Inspector {
    PnaEnumOn32Bits *policy;
    bool lowered;
    /// The architecture enums by name; when lowered, by restored position.
    std::map<std::string, cstring> architectureEnums;
    /// Of a program not lowered yet: the first use as data of each
    /// architecture enum, and the enums whose members are given to an
    /// extern instance or as a table property's value, which the back end
    /// reads by member name.
    ordered_map<cstring, const IR::Type_Name *> heldAt;
    std::set<cstring> readByName;

    static std::string positionKey(const Util::SourceInfo &position);

 public:
    FindHeldEnums(PnaEnumOn32Bits *policy, bool lowered)
        : policy(policy), lowered(lowered) {
        setName("FindHeldEnums");
    }
    bool preorder(const IR::P4Program *program) override;
    bool preorder(const IR::TypeNameExpression *expression) override;
    bool preorder(const IR::Type_Name *type) override;
    bool preorder(const IR::Type_Bits *type) override;
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PNA_NIC_FINDHELDENUMS_H_
