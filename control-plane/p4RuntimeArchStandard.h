#ifndef CONTROL_PLANE_P4RUNTIMEARCHSTANDARD_H_
#define CONTROL_PLANE_P4RUNTIMEARCHSTANDARD_H_

#include <map>
#include <set>
#include <unordered_map>

#include "control-plane/p4RuntimeArchHandler.h"

namespace P4::ControlPlaneAPI::Standard {

enum class Arch { V1MODEL = 0, PSA = 1, PNA = 2 };

/// The names an architecture gives its standard externs and table
/// properties.
struct ArchNames {
    cstring counter, directCounter, meter, directMeter, actionProfile, actionSelector, registerType,
        digest;
    cstring implementationProperty, directCounterProperty, directMeterProperty;
};
/// The names of `arch`; v1model's come from its architecture description.
ArchNames archNames(Arch arch);

/// What every standard architecture does.
template <Arch arch>
class P4RuntimeArchHandlerCommon : public P4RuntimeArchHandlerIface {
 public:
    P4RuntimeArchHandlerCommon(ReferenceMap *refMap, TypeMap *typeMap,
                               const IR::ToplevelBlock *evaluatedProgram);

    void collectTableProperties(P4RuntimeSymbolTableIface *symbols,
                                const IR::TableBlock *tableBlock) override;
    void collectExternInstance(P4RuntimeSymbolTableIface *symbols,
                               const IR::ExternBlock *externBlock) override;
    void collectAssignmentStatement(P4RuntimeSymbolTableIface *,
                                    const IR::BaseAssignmentStatement *) override {}
    void collectExternMethod(P4RuntimeSymbolTableIface *, const ExternMethod *) override {}
    void collectExternFunction(P4RuntimeSymbolTableIface *, const ExternFunction *) override {}
    void collectExtra(P4RuntimeSymbolTableIface *) override {}
    void postCollect(const P4RuntimeSymbolTableIface &symbols) override;

    // Counters, meters, registers, action profiles and the architecture's
    // table properties are not described yet.
    void addTableProperties(const P4RuntimeSymbolTableIface &, p4::config::v1::P4Info *,
                            p4::config::v1::Table *, const IR::TableBlock *) override {}
    void addExternInstance(const P4RuntimeSymbolTableIface &, p4::config::v1::P4Info *,
                           const IR::ExternBlock *) override {}
    void addExternFunction(const P4RuntimeSymbolTableIface &, p4::config::v1::P4Info *,
                           const ExternFunction *) override {}
    void postAdd(const P4RuntimeSymbolTableIface &, p4::config::v1::P4Info *) override {}
    void addExternEntries(const p4::v1::WriteRequest *, const P4RuntimeSymbolTableIface &,
                          const IR::ExternBlock *) override {}
    bool filterAnnotations(cstring) override { return false; }
    JsonPrintOptions getJsonPrintOptions() override { return jsonPrintOptions; }

    /// Whitespace on, every other option off.
    static JsonPrintOptions standardJsonPrintOptions();

 protected:
    ReferenceMap *refMap;
    TypeMap *typeMap;
    const IR::ToplevelBlock *evaluatedProgram;
    /// Action profile name to the tables that use it. Only looked up.
    std::unordered_map<cstring, std::set<cstring>> actionProfileTables;
    std::set<uint32_t> addedDigestIds;
    JsonPrintOptions jsonPrintOptions;
};

template <Arch arch>
class P4RuntimeArchHandlerPSAPNA : public P4RuntimeArchHandlerCommon<arch> {
 public:
    using P4RuntimeArchHandlerCommon<arch>::P4RuntimeArchHandlerCommon;
    void collectExternInstance(P4RuntimeSymbolTableIface *symbols,
                               const IR::ExternBlock *externBlock) override;
};

class P4RuntimeArchHandlerV1Model final : public P4RuntimeArchHandlerCommon<Arch::V1MODEL> {
 public:
    using P4RuntimeArchHandlerCommon::P4RuntimeArchHandlerCommon;
};

class P4RuntimeArchHandlerPSA final : public P4RuntimeArchHandlerPSAPNA<Arch::PSA> {
 public:
    using P4RuntimeArchHandlerPSAPNA::P4RuntimeArchHandlerPSAPNA;
};

class P4RuntimeArchHandlerPNA final : public P4RuntimeArchHandlerPSAPNA<Arch::PNA> {
 public:
    using P4RuntimeArchHandlerPSAPNA::P4RuntimeArchHandlerPSAPNA;
};

/// uBPF uses the PSA names but has no digest extern.
class P4RuntimeArchHandlerUBPF final : public P4RuntimeArchHandlerCommon<Arch::PSA> {
 public:
    using P4RuntimeArchHandlerCommon::P4RuntimeArchHandlerCommon;
};

template <class Handler>
class ArchHandlerBuilder : public P4RuntimeArchHandlerBuilderIface {
 public:
    P4RuntimeArchHandlerIface *operator()(
        ReferenceMap *refMap, TypeMap *typeMap,
        const IR::ToplevelBlock *evaluatedProgram) const override {
        return new Handler(refMap, typeMap, evaluatedProgram);
    }
};

class V1ModelArchHandlerBuilder final : public ArchHandlerBuilder<P4RuntimeArchHandlerV1Model> {};
class PSAArchHandlerBuilder final : public ArchHandlerBuilder<P4RuntimeArchHandlerPSA> {};
class PNAArchHandlerBuilder final : public ArchHandlerBuilder<P4RuntimeArchHandlerPNA> {};
class UBPFArchHandlerBuilder final : public ArchHandlerBuilder<P4RuntimeArchHandlerUBPF> {};

}  // namespace P4::ControlPlaneAPI::Standard

#endif  // CONTROL_PLANE_P4RUNTIMEARCHSTANDARD_H_
