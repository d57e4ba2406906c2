#ifndef BACKENDS_VESKA_PNA_NIC_MIDEND_H_
#define BACKENDS_VESKA_PNA_NIC_MIDEND_H_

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

/// The mid end of qzm-pna. A program loaded from IR JSON has been lowered
/// already: it gets the reduced list, which only rebuilds the maps and the
/// toplevel block.
class PnaNicMidEnd : public PortableMidEnd {
 public:
    /// `outStream` receives the pass listing of "--listMidendPasses".
    PnaNicMidEnd(CompilerOptions &options, std::ostream *outStream = nullptr);
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PNA_NIC_MIDEND_H_
