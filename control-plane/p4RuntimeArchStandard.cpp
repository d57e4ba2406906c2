#include "control-plane/p4RuntimeArchStandard.h"

#include "frontends/p4-14/fromv1.0/v1model.h"
#include "lib/error.h"

namespace P4::ControlPlaneAPI::Standard {

ArchNames archNames(Arch arch) {
    if (arch == Arch::V1MODEL) {
        const auto &v1 = P4V1::V1Model::instance;
        return {v1.counter.name,
                v1.directCounter.name,
                v1.meter.name,
                v1.directMeter.name,
                v1.actionProfile.name,
                v1.actionSelector.name,
                v1.registers.name,
                cstring(),
                v1.tableAttributes.tableImplementation.name,
                v1.tableAttributes.counters.name,
                v1.tableAttributes.meters.name};
    }
    bool psa = arch == Arch::PSA;
    return {"Counter"_cs,
            "DirectCounter"_cs,
            "Meter"_cs,
            "DirectMeter"_cs,
            "ActionProfile"_cs,
            "ActionSelector"_cs,
            "Register"_cs,
            "Digest"_cs,
            psa ? "psa_implementation"_cs : "pna_implementation"_cs,
            psa ? "psa_direct_counter"_cs : "pna_direct_counter"_cs,
            psa ? "psa_direct_meter"_cs : "pna_direct_meter"_cs};
}

template <Arch arch>
JsonPrintOptions P4RuntimeArchHandlerCommon<arch>::standardJsonPrintOptions() {
    JsonPrintOptions options;
    options.add_whitespace = true;
    options.always_print_primitive_fields = false;
    options.always_print_enums_as_ints = false;
    options.preserve_proto_field_names = false;
    return options;
}

template <Arch arch>
P4RuntimeArchHandlerCommon<arch>::P4RuntimeArchHandlerCommon(
    ReferenceMap *refMap, TypeMap *typeMap, const IR::ToplevelBlock *evaluatedProgram)
    : refMap(refMap),
      typeMap(typeMap),
      evaluatedProgram(evaluatedProgram),
      jsonPrintOptions(standardJsonPrintOptions()) {}

template <Arch arch>
void P4RuntimeArchHandlerCommon<arch>::collectTableProperties(P4RuntimeSymbolTableIface *symbols,
                                                              const IR::TableBlock *tableBlock) {
    INTERNAL_CHECK(tableBlock != nullptr, "Null tableBlock");
    const auto *table = tableBlock->container;
    const ArchNames names = archNames(arch);
    bool isConstructedInPlace = false;

    struct Expected {
        cstring property;
        cstring type1, type2;
        const char *message;
        P4RuntimeSymbolType kind;
    };
    const Expected expected[] = {
        {names.implementationProperty, names.actionProfile, names.actionSelector,
         "Expected an action profile or action selector: %1%",
         P4RuntimeSymbolType::P4RT_ACTION_PROFILE()},
        {names.directCounterProperty, names.directCounter, cstring(),
         "Expected a direct counter: %1%", P4RuntimeSymbolType::P4RT_DIRECT_COUNTER()},
        {names.directMeterProperty, names.directMeter, cstring(), "Expected a direct meter: %1%",
         P4RuntimeSymbolType::P4RT_DIRECT_METER()},
    };
    for (const auto &e : expected) {
        auto instance = Helpers::getExternInstanceFromProperty(table, e.property, refMap, typeMap,
                                                               &isConstructedInPlace);
        if (!instance) continue;
        cstring typeName = instance->type->name.name;
        if (typeName != e.type1 && (e.type2.isNull() || typeName != e.type2)) {
            error(ErrorType::ERR_EXPECTED, e.message, instance->expression);
            continue;
        }
        if (isConstructedInPlace) symbols->add(e.kind, *instance->name);
    }
}

template <Arch arch>
void P4RuntimeArchHandlerCommon<arch>::collectExternInstance(P4RuntimeSymbolTableIface *symbols,
                                                             const IR::ExternBlock *externBlock) {
    INTERNAL_CHECK(externBlock != nullptr, "Null externBlock");
    const auto *decl = externBlock->node->to<IR::IDeclaration>();
    if (decl == nullptr) return;
    const ArchNames names = archNames(arch);
    cstring typeName = externBlock->type->name.name;
    if (typeName == names.counter)
        symbols->add(P4RuntimeSymbolType::P4RT_COUNTER(), decl);
    else if (typeName == names.directCounter)
        symbols->add(P4RuntimeSymbolType::P4RT_DIRECT_COUNTER(), decl);
    else if (typeName == names.meter)
        symbols->add(P4RuntimeSymbolType::P4RT_METER(), decl);
    else if (typeName == names.directMeter)
        symbols->add(P4RuntimeSymbolType::P4RT_DIRECT_METER(), decl);
    else if (typeName == names.actionProfile || typeName == names.actionSelector)
        symbols->add(P4RuntimeSymbolType::P4RT_ACTION_PROFILE(), decl);
    else if (typeName == names.registerType)
        symbols->add(P4RuntimeSymbolType::P4RT_REGISTER(), decl);
}

template <Arch arch>
void P4RuntimeArchHandlerCommon<arch>::postCollect(const P4RuntimeSymbolTableIface &) {
    const cstring property = archNames(arch).implementationProperty;
    Helpers::forAllEvaluatedBlocks(evaluatedProgram, [&](const IR::Block *block) {
        const auto *tableBlock = block->to<IR::TableBlock>();
        if (tableBlock == nullptr) return;
        const auto *table = tableBlock->container;
        const auto *implementation = Helpers::getTableProperty(table, property);
        if (implementation == nullptr) return;
        const auto *value = implementation->value->to<IR::ExpressionValue>();
        if (value == nullptr) {
            error(ErrorType::ERR_EXPECTED,
                  "Expected implementation property value for table %1% to be an expression: %2%",
                  table->controlPlaneName(), implementation);
            return;
        }
        cstring name;
        if (value->expression->is<IR::ConstructorCallExpression>()) {
            name = implementation->controlPlaneName();
        } else if (const auto *path = value->expression->to<IR::PathExpression>()) {
            name = refMap->getDeclaration(path->path, true)->controlPlaneName();
        } else {
            return;
        }
        actionProfileTables[name].insert(table->controlPlaneName());
    });
}

template <Arch arch>
void P4RuntimeArchHandlerPSAPNA<arch>::collectExternInstance(P4RuntimeSymbolTableIface *symbols,
                                                             const IR::ExternBlock *externBlock) {
    P4RuntimeArchHandlerCommon<arch>::collectExternInstance(symbols, externBlock);
    const auto *decl = externBlock->node->to<IR::IDeclaration>();
    if (decl != nullptr && externBlock->type->name.name == "Digest"_cs)
        symbols->add(P4RuntimeSymbolType::P4RT_DIGEST(), decl);
}

template class P4RuntimeArchHandlerCommon<Arch::V1MODEL>;
template class P4RuntimeArchHandlerCommon<Arch::PSA>;
template class P4RuntimeArchHandlerCommon<Arch::PNA>;
template class P4RuntimeArchHandlerPSAPNA<Arch::PSA>;
template class P4RuntimeArchHandlerPSAPNA<Arch::PNA>;

}  // namespace P4::ControlPlaneAPI::Standard
