#ifndef BACKENDS_VESKA_PNA_NIC_MIDEND_H_
#define BACKENDS_VESKA_PNA_NIC_MIDEND_H_

#include <functional>
#include <ostream>

#include "frontends/common/compiler_options.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "midend/convertEnums.h"

namespace P4::VESKA {

/// The state every VESKA mid end hands to its back end: the maps its passes
/// fill and the toplevel block of the lowered program.
class MidEnd : public PassManager {
 public:
    ReferenceMap refMap;
    TypeMap typeMap;
    /// Null until the last entry of the list has run.
    const IR::ToplevelBlock *toplevel = nullptr;
    /// The enums lowered in this run; empty until their entry has run.
    EnumMap enumMap;
    bool isv1 = false;

    explicit MidEnd(const CompilerOptions &options) {
        isv1 = options.isv1();
        refMap.setIsV1(isv1);
    }
    /// The passes hold pointers into the maps.
    MidEnd(const MidEnd &) = delete;
    MidEnd &operator=(const MidEnd &) = delete;

 protected:
    /// Removes the named entries; an entry in `keep` is taken out of the
    /// list but not destroyed, since a function entry still reads it.
    void excludePasses(const std::vector<cstring> &names, const std::vector<Visitor *> &keep);
};

class PortableMidEnd : public MidEnd {
 public:
    using MidEnd::MidEnd;
};

/// Lowers every enum of the user's program to 32 bits, numbering members
/// from 0; of the architecture file's enums only the three the back end
/// reads as numbers.
class PnaEnumOn32Bits : public ChooseEnumRepresentation {
    cstring filename;

 public:
    explicit PnaEnumOn32Bits(cstring filename) : filename(filename) {}
    bool convert(const IR::Type_Enum *type) const override;
    unsigned enumSize(unsigned) const override { return 32; }
};

/// The mid end of qzm-pna. A program loaded from IR JSON has been lowered
/// already: it gets the reduced list, which only rebuilds the maps and the
/// toplevel block.
class PnaNicMidEnd : public PortableMidEnd {
 public:
    /// `outStream` receives the pass listing of "--listMidendPasses".
    PnaNicMidEnd(CompilerOptions &options, std::ostream *outStream = nullptr);

    /// Whether copy propagation may move `value` to the uses of the variable
    /// that holds it: never the result of a register method, of a method
    /// named read, or of a meter execution, which must run where written.
    static bool mayPropagate(TypeMap *typeMap, const IR::Expression *value,
                             const DeclarationLookup *lookup);
    /// `mayPropagate` over this mid end's type map.
    std::function<bool(const Visitor_Context *, const IR::Expression *, const DeclarationLookup *)>
    copyPropagationPolicy() {
        return [this](const Visitor_Context *, const IR::Expression *value,
                      const DeclarationLookup *lookup) {
            return mayPropagate(&typeMap, value, lookup);
        };
    }
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PNA_NIC_MIDEND_H_
