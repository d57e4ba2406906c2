/*
 * Describes the standard externs and table properties of v1model, PSA, PNA and uBPF programs in
 * P4Info, through one handler class per architecture over a shared template. A builder creates the
 * handler, which then works in two passes. The collect methods come first and may change the
 * symbol table; the add methods get it as const and write to P4Info, so a name whose id they need
 * must have been registered before. Small records such as Counterlike and ActionProfile carry what
 * was read from the IR, independent of the architecture's own spelling. The subclasses override
 * just the steps in which their architecture differs.
 */
#ifndef CONTROL_PLANE_P4RUNTIMEARCHSTANDARD_H_
#define CONTROL_PLANE_P4RUNTIMEARCHSTANDARD_H_

#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "control-plane/p4RuntimeArchHandler.h"

namespace P4::ControlPlaneAPI::Standard {

// Template argument of the handlers. uBPF has no value of its own, as its handler is instantiated
// with PSA, so a test for PSA in the common template holds for uBPF too.
enum class Arch { V1MODEL = 0, PSA = 1, PNA = 2 };

/// The names an architecture gives its standard externs and table
/// properties.
struct ArchNames {
    cstring counter, directCounter, meter, directMeter, actionProfile, actionSelector, registerType,
        digest;
    // Looked up on a table rather than among extern instances: the first leads to an action
    // profile, the other two to the counter or meter attached to that table.
    cstring implementationProperty, directCounterProperty, directMeterProperty;
    cstring counterSize, meterSize;
    cstring packets, bytes, packetsAndBytes;
    /// Only v1model describes its externs without index types.
    bool indexTypes;
};
/// The names of `arch`; v1model's come from its architecture description.
ArchNames archNames(Arch arch);

/// One counter or meter, indirect or (with `directTable`) of a table.
struct Counterlike {
    cstring name;
    // Neither this pointer nor `size` has a default initializer, so a record declared without
    // braces holds indeterminate values in both. Brace initialization without names depends on the
    // order of the members.
    const IR::IAnnotated *annotations;
    cstring unit;
    int64_t size;
    // Tells the two forms apart: empty means an indirect instance with its own size and index, a
    // value is the name of the table whose entries the counter or meter belongs to.
    std::optional<cstring> directTable;
    cstring indexTypeName;
};

// Has no `directTable`, unlike Counterlike, because P4Info knows no direct registers.
struct Register {
    cstring name;
    const IR::IAnnotated *annotations;
    int64_t size;
    // Const, so the message has to be copied into P4Info; protobuf's set_allocated functions,
    // which take ownership, need a mutable pointer.
    const p4::config::v1::P4DataTypeSpec *typeSpec;
    cstring indexTypeName;
};

// P4Info describes both kinds with one ActionProfile message and a with_selector flag, hence one
// record with a kind instead of two records.
enum class ActionProfileKind { ProfileOnly = 0, WithSelector = 1 };

struct ActionProfile {
    cstring name;
    ActionProfileKind kind;
    int64_t size;
    const IR::IAnnotated *annotations;
};

/// One digest and the type of its data.
struct DigestRecord {
    cstring name;
    const p4::config::v1::P4DataTypeSpec *typeSpec;
    const IR::IAnnotated *annotations;
};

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
    // Empty for architectures that declare digests as instances; v1model overrides it, since its
    // digest is a function call.
    void collectExternFunction(P4RuntimeSymbolTableIface *, const ExternFunction *) override {}
    void collectExtra(P4RuntimeSymbolTableIface *) override {}
    // The symbol table is const from here on: names can be looked up, but no further ones
    // registered.
    void postCollect(const P4RuntimeSymbolTableIface &symbols) override;

    void addTableProperties(const P4RuntimeSymbolTableIface &symbols,
                            p4::config::v1::P4Info *p4info, p4::config::v1::Table *table,
                            const IR::TableBlock *tableBlock) override;
    void addExternInstance(const P4RuntimeSymbolTableIface &symbols, p4::config::v1::P4Info *p4info,
                           const IR::ExternBlock *externBlock) override;
    void addExternFunction(const P4RuntimeSymbolTableIface &, p4::config::v1::P4Info *,
                           const ExternFunction *) override {}
    void postAdd(const P4RuntimeSymbolTableIface &, p4::config::v1::P4Info *) override {}
    void addExternEntries(const p4::v1::WriteRequest *, const P4RuntimeSymbolTableIface &,
                          const IR::ExternBlock *) override {}
    bool filterAnnotations(cstring) override { return false; }
    // Returned by value, so a caller that changes the options does not affect the handler.
    JsonPrintOptions getJsonPrintOptions() override { return jsonPrintOptions; }

    /// Whitespace on, every other option off.
    static JsonPrintOptions standardJsonPrintOptions();

    /// The action profile of the table's implementation property.
    static std::optional<ActionProfile> getActionProfile(const IR::P4Table *table,
                                                         ReferenceMap *refMap, TypeMap *typeMap);
    void addActionProfile(const P4RuntimeSymbolTableIface &symbols, p4::config::v1::P4Info *p4info,
                          const ActionProfile &profile);
    // Serves direct and indirect counters alike, which are separate messages in P4Info
    // (DirectCounter and Counter); `counter.directTable` says which one is meant.
    void addCounter(const P4RuntimeSymbolTableIface &symbols, p4::config::v1::P4Info *p4info,
                    const Counterlike &counter);
    void addMeter(const P4RuntimeSymbolTableIface &symbols, p4::config::v1::P4Info *p4info,
                  const Counterlike &meter);

 protected:
    /// An indirect counter (`isCounter`) or meter from its instance.
    std::optional<Counterlike> counterlikeFrom(const IR::ExternBlock *instance, bool isCounter,
                                               p4::config::v1::P4TypeInfo *typeInfo);
    // `typeInfo` is mutable so that named types met while describing the element type can be
    // recorded in it.
    std::optional<Register> registerFrom(const IR::ExternBlock *instance,
                                         p4::config::v1::P4TypeInfo *typeInfo);
    /// The direct counter (`isCounter`) or meter a table property names.
    std::optional<Counterlike> directFrom(const IR::P4Table *table, bool isCounter);
    /// A digest declared as an instance; PSA and PNA only.
    void addDigestInstance(const P4RuntimeSymbolTableIface &symbols, p4::config::v1::P4Info *p4info,
                           const IR::ExternBlock *externBlock);
    /// Sets the table's idle-timeout behavior from `property`, read by the
    /// PSA rules.
    void setIdleTimeout(p4::config::v1::Table *table, const IR::P4Table *p4table, cstring property);

    // Raw pointers: both maps and the evaluated program must outlive the handler.
    ReferenceMap *refMap;
    TypeMap *typeMap;
    const IR::ToplevelBlock *evaluatedProgram;
    /// Action profile name to the tables that use it. Only looked up.
    std::unordered_map<cstring, std::set<cstring>> actionProfileTables;
    // A set, so that an id met again can be recognized. Two v1model calls may name the same
    // digest, for example from two actions, and both then lead to one id, which P4Info may list
    // only once.
    std::set<uint32_t> addedDigestIds;
    JsonPrintOptions jsonPrintOptions;
};

// The base class depends on `arch`, so method definitions must reach inherited members through
// `this->` or a qualified name.
template <Arch arch>
class P4RuntimeArchHandlerPSAPNA : public P4RuntimeArchHandlerCommon<arch> {
 public:
    using P4RuntimeArchHandlerCommon<arch>::P4RuntimeArchHandlerCommon;
    // Replaces the common version rather than adding to it: the other externs are still collected
    // only if the override calls the base. The same goes for the two overrides below.
    void collectExternInstance(P4RuntimeSymbolTableIface *symbols,
                               const IR::ExternBlock *externBlock) override;
    void addExternInstance(const P4RuntimeSymbolTableIface &symbols, p4::config::v1::P4Info *p4info,
                           const IR::ExternBlock *externBlock) override;
    void addTableProperties(const P4RuntimeSymbolTableIface &symbols,
                            p4::config::v1::P4Info *p4info, p4::config::v1::Table *table,
                            const IR::TableBlock *tableBlock) override;
};

class P4RuntimeArchHandlerV1Model final : public P4RuntimeArchHandlerCommon<Arch::V1MODEL> {
 public:
    using P4RuntimeArchHandlerCommon::P4RuntimeArchHandlerCommon;

    // Both extern function hooks receive calls of other functions as well, so the result is
    // optional. Only the add hook is handed a P4Info whose type information can be filled.
    std::optional<DigestRecord> getDigestCall(const ExternFunction *function,
                                              p4::config::v1::P4TypeInfo *typeInfo);
    // Must register the digest's name in this pass, because addExternFunction sees the symbols as
    // const and can only look its id up.
    void collectExternFunction(P4RuntimeSymbolTableIface *symbols,
                               const ExternFunction *externFunction) override;
    void addExternFunction(const P4RuntimeSymbolTableIface &symbols, p4::config::v1::P4Info *p4info,
                           const ExternFunction *externFunction) override;
    void addTableProperties(const P4RuntimeSymbolTableIface &symbols,
                            p4::config::v1::P4Info *p4info, p4::config::v1::Table *table,
                            const IR::TableBlock *tableBlock) override;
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

// `Handler` must derive from P4RuntimeArchHandlerIface and be constructible from these three
// pointers, which the inherited constructors provide.
template <class Handler>
class ArchHandlerBuilder : public P4RuntimeArchHandlerBuilderIface {
 public:
    // Makes a new handler on each call, so state gathered for one program, such as
    // `actionProfileTables` and `addedDigestIds`, does not reach the next. The builder keeps no
    // pointer to the result.
    P4RuntimeArchHandlerIface *operator()(
        ReferenceMap *refMap, TypeMap *typeMap,
        const IR::ToplevelBlock *evaluatedProgram) const override {
        return new Handler(refMap, typeMap, evaluatedProgram);
    }
};

class V1ModelArchHandlerBuilder final : public ArchHandlerBuilder<P4RuntimeArchHandlerV1Model> {};
class PSAArchHandlerBuilder final : public ArchHandlerBuilder<P4RuntimeArchHandlerPSA> {};
class PNAArchHandlerBuilder final : public ArchHandlerBuilder<P4RuntimeArchHandlerPNA> {};
// Not interchangeable with the PSA builder despite the shared names: that one creates a handler
// with the PSA and PNA overrides, while this one stays with the common behavior.
class UBPFArchHandlerBuilder final : public ArchHandlerBuilder<P4RuntimeArchHandlerUBPF> {};

}  // namespace P4::ControlPlaneAPI::Standard

#endif  // CONTROL_PLANE_P4RUNTIMEARCHSTANDARD_H_
