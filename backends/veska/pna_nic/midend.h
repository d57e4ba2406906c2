#ifndef BACKENDS_VESKA_PNA_NIC_MIDEND_H_
#define BACKENDS_VESKA_PNA_NIC_MIDEND_H_

#include <functional>
#include <set>
#include <ostream>

#include "frontends/common/compiler_options.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "midend/convertEnums.h"
#include "midend/fillEnumMap.h"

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
/// from 0; of the architecture file's enums the three the back end reads as
/// numbers, and those the program holds as data. The others stay enums: the
/// back end reads their members by name, as constructor arguments and table
/// properties.
class PnaEnumOn32Bits : public ChooseEnumRepresentation {
    cstring filename;
    /// The file that declares the program's main instance: the program's
    /// own, whatever its name.
    cstring programFile;
    /// The architecture file's enums that the program holds as data.
    std::set<cstring> heldAsData;

 public:
    explicit PnaEnumOn32Bits(cstring filename) : filename(filename) {}
    bool convert(const IR::Type_Enum *type) const override;
    unsigned enumSize(unsigned) const override { return 32; }

    /// Whether `type` is declared in the architecture file: a file of that
    /// name wherever it lies (one whose name only ends so is not it), other
    /// than the program's own file.
    bool fromArchitectureFile(const IR::Type_Enum *type) const;
    /// Whether `file` is the architecture file, by its name.
    bool isArchitectureFile(cstring file) const;
    /// Takes note of the file of `program`'s main instance, never the
    /// architecture file.
    void readProgramFile(const IR::P4Program *program);
    /// The file named by `position`, live or read back from IR JSON.
    static cstring fileOf(const Util::SourceInfo &position);
    /// Takes note that the program holds values of the architecture enum
    /// `name` (a field, variable, parameter or type argument of that type).
    void holdsAsData(cstring name) { heldAsData.insert(name); }
};

/// `ConvertEnums` that first finds which architecture enums the program
/// holds as data, for the policy to lower them with the program's own.
class PnaConvertEnums : public ConvertEnums {
 public:
    PnaConvertEnums(TypeMap *typeMap, PnaEnumOn32Bits *policy);
};

/// `FillEnumMap` for a program read back from IR JSON, lowered already: the
/// architecture enums it held as data are known by the bit types that stand
/// for them, which carry their declaration's position.
class PnaFillEnumMap : public FillEnumMap {
    PnaEnumOn32Bits *pnaPolicy;

 public:
    PnaFillEnumMap(PnaEnumOn32Bits *policy, TypeMap *typeMap)
        : FillEnumMap(policy, typeMap), pnaPolicy(policy) {}
    profile_t init_apply(const IR::Node *root) override;
};

/// The argument that a call of `Hash.get_hash` or of `InternetChecksum.add`
/// or `.subtract` passes as its data: the target reads it as a list of
/// fields. Null for any other call.
const IR::Argument *summedData(const MethodInstance *instance);

/// The mid end of qzm-pna. A program loaded from IR JSON has been lowered
/// already: it gets the reduced list, which only rebuilds the maps and the
/// toplevel block.
class PnaNicMidEnd : public PortableMidEnd {
 public:
    /// `outStream` receives the pass listing of "--listMidendPasses".
    PnaNicMidEnd(CompilerOptions &options, std::ostream *outStream = nullptr);

    /// Whether copy propagation may move `value` to the uses of the variable
    /// that holds it: never the result of a register method, of a method
    /// named read, or of a meter execution, which must run where written,
    /// nor a value too large to be written out at every use.
    static bool mayPropagate(TypeMap *typeMap, const IR::Expression *value,
                             const DeclarationLookup *lookup);
    /// Whether `value` may replace the use at `context` for the target's
    /// deparser: a list that a deparser passes to an extern names fields
    /// only, and the back end moves nothing of a deparser's calls into
    /// temporaries, so a field there keeps its name whatever was assigned
    /// to it. With a type map, the data of a hash or a checksum written
    /// alone is such a list too (a list of one).
    static bool mayPropagateTo(const Visitor_Context *context, const IR::Expression *value,
                               TypeMap *typeMap = nullptr,
                               const DeclarationLookup *lookup = nullptr);
    /// `mayPropagate` over this mid end's type map, and `mayPropagateTo`.
    std::function<bool(const Visitor_Context *, const IR::Expression *, const DeclarationLookup *)>
    copyPropagationPolicy() {
        return [this](const Visitor_Context *context, const IR::Expression *value,
                      const DeclarationLookup *lookup) {
            return mayPropagateTo(context, value, &typeMap, lookup) &&
                   mayPropagate(&typeMap, value, lookup);
        };
    }
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PNA_NIC_MIDEND_H_
