/*
 * Turns the counters, meters, registers, action profiles and digests of a v1model, PSA or PNA
 * program into P4Info messages. The work has two phases: the collect methods enter names in the
 * symbol table, and the add methods look up ids for those names and fill in P4Info, so collection
 * has to be finished first. Between them, postCollect records which tables use which action
 * profile, and addActionProfile reads that map. On the add side an IR block or table property is
 * first read into a small record, such as Counterlike or Register, and a writer then copies the
 * record into protobuf; an empty optional means there is nothing to write. The Arch template
 * argument selects the behavior, and archNames supplies the spellings that go with it.
 */
#include "control-plane/p4RuntimeArchStandard.h"

#include <climits>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "control-plane/typeSpecConverter.h"
#include "frontends/p4-14/fromv1.0/v1model.h"
#include "lib/error.h"

namespace P4::ControlPlaneAPI::Standard {

// Both lists are positional, so their order has to follow the fields of ArchNames; two swapped
// strings would still compile and make the type comparisons below match the wrong extern.
ArchNames archNames(Arch arch) {
    if (arch == Arch::V1MODEL) {
        // The v1model names are read from the frontend's model object, so they follow that model.
        // The unit names are spelled out here in lower case, as opposed to the upper case ones of
        // PSA and PNA.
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
                v1.tableAttributes.meters.name,
                v1.counter.sizeParam.name,
                v1.meter.sizeParam.name,
                "packets"_cs,
                "bytes"_cs,
                "packets_and_bytes"_cs,
                false};
    }
    // PSA and PNA share their extern, size parameter and unit names; only the three table
    // properties differ, by prefix. Any value of Arch other than V1MODEL and PSA gets the PNA
    // names.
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
            psa ? "psa_direct_meter"_cs : "pna_direct_meter"_cs,
            "n_counters"_cs,
            "n_meters"_cs,
            "PACKETS"_cs,
            "BYTES"_cs,
            "PACKETS_AND_BYTES"_cs,
            true};
}

// With these options the JSON is indented, leaves out primitive fields that hold their default
// value, prints enums by name and writes field names in lowerCamelCase.
template <Arch arch>
JsonPrintOptions P4RuntimeArchHandlerCommon<arch>::standardJsonPrintOptions() {
    JsonPrintOptions options;
    options.add_whitespace = true;
    options.always_print_primitive_fields = false;
    options.always_print_enums_as_ints = false;
    options.preserve_proto_field_names = false;
    return options;
}

// The maps and the evaluated program are kept as given and used by the later collect and add
// calls, so they have to stay valid, and describe the same program, for as long as the handler is
// used.
template <Arch arch>
P4RuntimeArchHandlerCommon<arch>::P4RuntimeArchHandlerCommon(
    ReferenceMap *refMap, TypeMap *typeMap, const IR::ToplevelBlock *evaluatedProgram)
    : refMap(refMap),
      typeMap(typeMap),
      evaluatedProgram(evaluatedProgram),
      jsonPrintOptions(standardJsonPrintOptions()) {}

// Checks the extern that each of the three table properties refers to, and enters a symbol for
// those constructed inside the property. Declared instances get their symbol from
// collectExternInstance instead.
template <Arch arch>
void P4RuntimeArchHandlerCommon<arch>::collectTableProperties(P4RuntimeSymbolTableIface *symbols,
                                                              const IR::TableBlock *tableBlock) {
    INTERNAL_CHECK(tableBlock != nullptr, "Null tableBlock");
    const auto *table = tableBlock->container;
    const ArchNames names = archNames(arch);
    // Written by getExternInstanceFromProperty in each round of the loop and read only after an
    // instance was found.
    bool isConstructedInPlace = false;

    // One row for each property: the extern types it accepts, the error for any other type, and
    // the symbol kind to enter. A null type2 means that type1 is the only type accepted.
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
        // No instance for this property: the table simply contributes no symbol of this kind.
        if (!instance) continue;
        cstring typeName = instance->type->name.name;
        // For the implementation property both names count, so an ActionSelector passes through
        // type2. For a direct counter type2 is null, and anything but type1 is an error.
        if (typeName != e.type1 && (e.type2.isNull() || typeName != e.type2)) {
            error(ErrorType::ERR_EXPECTED, e.message, instance->expression);
            // Goes on with the next property, so that one wrong extern doesn't hide errors in the
            // other two.
            continue;
        }
        // Without this test a declared instance would be entered here once for each table that
        // names it, in addition to its entry from collectExternInstance.
        if (!isConstructedInPlace) continue;
        symbols->add(e.kind, *instance->name);
        // The name is given by the property's @name, else by the property.
        const IR::IDeclaration *declared = table->properties->getDeclByName(e.property);
        const IR::Node *node = declared != nullptr ? declared->getNode() : nullptr;
        const IR::Property *property = node != nullptr ? node->to<IR::Property>() : nullptr;
        const IR::Annotation *named =
            Helpers::findAnnotation(property, IR::Annotation::nameAnnotation);
        // The position goes from specific to general: the @name annotation if there is one, else
        // the property, else an empty SourceInfo.
        Util::SourceInfo at = named != nullptr      ? named->srcInfo
                              : property != nullptr ? property->srcInfo
                                                    : Util::SourceInfo();
        symbols->notePlace(e.kind, *instance->name, at);
    }
}

// Maps the extern type of a declared instance to a symbol kind. Action profiles and selectors
// share one kind, so they also share one space of ids; types that match no name are ignored.
template <Arch arch>
void P4RuntimeArchHandlerCommon<arch>::collectExternInstance(P4RuntimeSymbolTableIface *symbols,
                                                             const IR::ExternBlock *externBlock) {
    INTERNAL_CHECK(externBlock != nullptr, "Null externBlock");
    const auto *decl = externBlock->node->to<IR::IDeclaration>();
    // An extern constructed inside a table property is not a declaration and has no name of its
    // own here; collectTableProperties enters it under the name derived from the property.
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

// Fills actionProfileTables, from the name of an action profile to the tables that use it. It has
// to run before addActionProfile, which writes the table ids from this map: a profile shared by
// tables t1 and t2 gets both ids in its single message.
template <Arch arch>
void P4RuntimeArchHandlerCommon<arch>::postCollect(const P4RuntimeSymbolTableIface &) {
    const cstring property = archNames(arch).implementationProperty;
    Helpers::forAllEvaluatedBlocks(evaluatedProgram, [&](const IR::Block *block) {
        const auto *tableBlock = block->to<IR::TableBlock>();
        if (tableBlock == nullptr) return;
        const auto *table = tableBlock->container;
        const auto *implementation = Helpers::getTableProperty(table, property);
        // A table without the property uses no action profile and leaves no entry.
        if (implementation == nullptr) return;
        const auto *value = implementation->value->to<IR::ExpressionValue>();
        if (value == nullptr) {
            error(ErrorType::ERR_EXPECTED,
                  "Expected implementation property value for table %1% to be an expression: %2%",
                  table->controlPlaneName(), implementation);
            return;
        }
        cstring name;
        // The key has to equal the name under which addActionProfile later looks up the profile:
        // for one constructed in place that is the property's name, for a declared one the name of
        // the declaration.
        if (value->expression->is<IR::ConstructorCallExpression>()) {
            name = implementation->controlPlaneName();
        } else if (const auto *path = value->expression->to<IR::PathExpression>()) {
            name = refMap->getDeclaration(path->path, true)->controlPlaneName();
        } else {
            // Any other form of expression names no instance, so there is no key to file the table
            // under.
            return;
        }
        // A hidden table is not in the P4Info: naming it would leave an id
        // that refers to nothing.
        if (isHidden(table)) return;
        // Reached only for visible tables, so a profile used by hidden tables alone gets no entry
        // at all, not an empty one.
        actionProfileTables[name].insert(table->controlPlaneName());
    });
}

// The common part knows no digests, so they are added here. A Digest instance matches none of the
// names tested by the common method and is therefore entered just once.
template <Arch arch>
void P4RuntimeArchHandlerPSAPNA<arch>::collectExternInstance(P4RuntimeSymbolTableIface *symbols,
                                                             const IR::ExternBlock *externBlock) {
    P4RuntimeArchHandlerCommon<arch>::collectExternInstance(symbols, externBlock);
    const auto *decl = externBlock->node->to<IR::IDeclaration>();
    if (decl != nullptr && externBlock->type->name.name == "Digest"_cs)
        symbols->add(P4RuntimeSymbolType::P4RT_DIGEST(), decl);
}

namespace p4configv1 = ::p4::config::v1;

namespace {

/// The declaration's `idx`-th type argument, after checking there are at
/// least `count`.
/// The specialized extern type an instance is declared of, as written, also
/// where a typedef names it (typedef Counter<bit<32>, bit<8>> C_t).
const IR::Type_Specialized *writtenSpecialization(const ReferenceMap *refMap,
                                                  const IR::Declaration_Instance *decl) {
    // Follows a chain of typedefs to the type it ends in. With typedef Counter<bit<32>, bit<8>> A
    // and typedef A B, an instance of type B takes two rounds: B to A, then A to the specialized
    // type.
    const IR::Type *type = decl->type;
    while (const auto *name = type->to<IR::Type_Name>()) {
        const auto *typedefDecl = refMap->getDeclaration(name->path, true)->to<IR::Type_Typedef>();
        // The name refers to something other than a typedef, such as an extern without type
        // arguments; the check below then fails, since the type is still a Type_Name.
        if (typedefDecl == nullptr) break;
        type = typedefDecl->type;
    }
    const auto *specialized = type->to<IR::Type_Specialized>();
    INTERNAL_CHECK(specialized != nullptr, "%1%: expected Type_Specialized", decl->type);
    return specialized;
}

// Returns the type argument at position idx as written in the source. For Counter<bit<32>,
// bit<8>>, idx 1 gives bit<8>. The callers pass idx + 1 as count, so that the check covers the
// access that follows.
const IR::Type *typeArgument(const ReferenceMap *refMap, const IR::Declaration_Instance *decl,
                             size_t idx, size_t count) {
    const auto *specialized = writtenSpecialization(refMap, decl);
    INTERNAL_CHECK(specialized->arguments->size() >= count,
                   "%1%: expected at least %2% type arguments", decl, count);
    return specialized->arguments->at(idx);
}

/// The value of the constructor parameter `name` of an instance; null,
/// reported as a mismatch with the model, when the constructor the instance
/// uses has no such parameter (an architecture file of the program's own).
const IR::CompileTimeValue *constructorArgument(const IR::ExternBlock *instance, cstring name) {
    // The mismatch is reported here, so callers that get null give up on the instance without a
    // second error.
    const auto *value = instance->findParameterValue(name);
    if (value == nullptr)
        error(ErrorType::ERR_MODEL, "%1%: expected a constructor parameter %2%", instance, name);
    return value;
}

/// A size bound to a constructor parameter: a constant or a member of a
/// serializable enum.
const IR::Constant *sizeConstant(const IR::CompileTimeValue *value) {
    // Reads the number behind either form. With enum bit<32> Size { SMALL = 64 }, both a bound
    // value of 64 and one of Size.SMALL give the constant 64. Null tells the caller that the size
    // is not constant, and the caller reports it.
    if (const auto *constant = value->to<IR::Constant>()) return constant;
    if (const auto *member = value->to<IR::SerEnumMember>())
        return member->value->to<IR::Constant>();
    return nullptr;
}

/// A size argument as written, read as `sizeConstant` reads the value bound
/// to it: a constant or a member of a serializable enum; null for anything
/// else.
const IR::Constant *writtenSizeConstant(const IR::Expression *expression, TypeMap *typeMap) {
    // Works on the expression in the source, before any evaluation, and so has to resolve an enum
    // member by itself, through the type map.
    if (const auto *constant = expression->to<IR::Constant>()) return constant;
    const auto *member = expression->to<IR::Member>();
    if (member == nullptr) return nullptr;
    const auto *type = typeMap->getType(member->expr, true);
    // In Size.SMALL the part before the dot is the name of a type, and the type map gives such an
    // expression a Type_Type around the enum; it has to be unwrapped before the enum can be
    // recognized.
    if (const auto *typeType = type->to<IR::Type_Type>()) type = typeType->type;
    const auto *serEnum = type->to<IR::Type_SerEnum>();
    // A member access on anything but a serializable enum, such as a struct field, leaves decl
    // null and ends in a null result.
    const auto *decl = serEnum ? serEnum->getDeclByName(member->member.name) : nullptr;
    const auto *enumMember = decl ? decl->to<IR::SerEnumMember>() : nullptr;
    return enumMember ? enumMember->value->to<IR::Constant>() : nullptr;
}

/// Refuses an action profile's size, at its argument as written (the value
/// bound to it may be a declaration elsewhere).
void nonConstantProfileSize(cstring name, const IR::Argument *argument, const IR::Node *fallback) {
    // Without an argument, or with one that has no source position, the message quotes the
    // fallback node in place of the argument's text.
    if (argument != nullptr && argument->srcInfo.isValid())
        error(ErrorType::ERR_INVALID, "%1%Action profile '%2%' has non-constant size '%3%'",
              argument->srcInfo, name, argument->expression->toString());
    else
        error(ErrorType::ERR_INVALID, "Action profile '%1%' has non-constant size '%2%'", name,
              fallback);
}

/// The integer a selector annotation holds; none, after reporting it, when
/// it holds something else (a structured body may hold anything).
std::optional<int> annotationInt(const IR::Annotation *annotation);

/// The same for a string.
const IR::StringLiteral *annotationString(const IR::Annotation *annotation) {
    // Null means that the error has been given, so the caller should leave its field unset and not
    // complain again.
    const auto *text = Helpers::firstStringLiteral(annotation);
    if (text == nullptr)
        error(ErrorType::ERR_INVALID, "%1%: expected a string literal", annotation);
    return text;
}

// Narrows to int with an error instead of a silent wraparound: 3000000000 is reported and gives
// 2147483647. The comparison is made on the unbounded value, before the cast, since afterwards the
// excess could no longer be seen.
int asIntReported(const IR::Constant *constant) {
    if (constant->value > INT32_MAX || constant->value < INT32_MIN) {
        error(ErrorType::ERR_OVERLIMIT, "%1$x: Value too large for int", constant);
        return constant->value > 0 ? INT32_MAX : INT32_MIN;
    }
    return static_cast<int>(constant->value);
}

// Reads only the first expression in the annotation, so @max_group_size(120) gives 120. An integer
// too large for int still gives a value, the clamped one, after its error.
std::optional<int> annotationInt(const IR::Annotation *annotation) {
    // The body is a variant: get_if gives null when it holds something other than a list of
    // expressions, for example tokens that were not parsed. That case, an empty list and a first
    // entry that is no constant share one error.
    const auto *exprs = std::get_if<IR::Vector<IR::Expression>>(&annotation->body);
    const auto *constant = exprs && !exprs->empty() ? exprs->at(0)->to<IR::Constant>() : nullptr;
    if (constant == nullptr) {
        error(ErrorType::ERR_INVALID, "%1%: expected an integer literal", annotation);
        return std::nullopt;
    }
    return asIntReported(constant);
}

// Limits a value to the range of int64_t without reporting it: 2^63 becomes 2^63 - 1. The
// comparison has to come before the cast for the same reason as in asIntReported.
int64_t clamped64(const big_int &value) {
    if (value > INT64_MAX) return INT64_MAX;
    if (value < INT64_MIN) return INT64_MIN;
    return static_cast<int64_t>(value);
}

}  // namespace

// Reads an indirect counter or meter into a record. The two externs differ in the name of the size
// parameter, in the position of the index type and in the word used in messages; isCounter selects
// among these. Direct ones are read by directFrom.
template <Arch arch>
std::optional<Counterlike> P4RuntimeArchHandlerCommon<arch>::counterlikeFrom(
    const IR::ExternBlock *instance, bool isCounter, p4configv1::P4TypeInfo *typeInfo) {
    INTERNAL_CHECK(instance != nullptr, "Null instance");
    const ArchNames names = archNames(arch);
    const char *kind = isCounter ? "counter" : "meter";
    // Used below without a null check: the caller, addExternInstance, has already returned for
    // blocks whose node is not a Declaration_Instance.
    const auto *decl = instance->node->to<IR::Declaration_Instance>();
    const auto *unit = constructorArgument(instance, "type"_cs);
    if (unit == nullptr) return std::nullopt;
    // The evaluated unit has to be a member of an enum, because its bare name, such as PACKETS, is
    // what setUnit later compares.
    if (!unit->is<IR::Declaration_ID>()) {
        error(ErrorType::ERR_INVALID,
              "%1% '%2%' has a unit type which is not an enum constant: %3%", kind, decl,
              unit->to<IR::Node>());
        return std::nullopt;
    }
    const auto *sizeValue =
        constructorArgument(instance, isCounter ? names.counterSize : names.meterSize);
    if (sizeValue == nullptr) return std::nullopt;
    const auto *size = sizeConstant(sizeValue);
    if (size == nullptr) {
        error(ErrorType::ERR_INVALID, "%1% '%2%' has a non-constant size: %3%", kind, decl,
              sizeValue->to<IR::Node>());
        return std::nullopt;
    }
    cstring indexTypeName;
    // Only after the unit and size have been accepted are types converted, so an instance refused
    // above adds nothing to typeInfo.
    if (names.indexTypes) {
        // The index type is the second type argument of a counter and the first of a meter: 1 of 2
        // against 0 of 1.
        const auto *indexType = isCounter ? typeArgument(refMap, decl, 1, 2)
                                      : typeArgument(refMap, decl, 0, 1);
        // The result is dropped on purpose: the call is made for the type descriptions it enters
        // in typeInfo, which the index type's name can then refer to. With v1model this block is
        // skipped and indexTypeName stays null.
        TypeSpecConverter::convert(refMap, typeMap, indexType, typeInfo);
        indexTypeName = getTypeName(indexType, typeMap);
    }
    // The size field has 64 bits: the size is written whole.
    return Counterlike{
        decl->controlPlaneName(), decl,         unit->to<IR::Declaration_ID>()->name.name,
        clamped64(size->value),   std::nullopt, indexTypeName};
}

// Reads a register into a record, with its element type converted to a P4Info type. As for
// counters, the size is checked before any type is converted, so a refused register leaves
// typeInfo alone.
template <Arch arch>
std::optional<Register> P4RuntimeArchHandlerCommon<arch>::registerFrom(
    const IR::ExternBlock *instance, p4configv1::P4TypeInfo *typeInfo) {
    INTERNAL_CHECK(instance != nullptr, "Null instance");
    const auto *decl = instance->node->to<IR::Declaration_Instance>();
    const auto *sizeValue = constructorArgument(instance, "size"_cs);
    if (sizeValue == nullptr) return std::nullopt;
    const auto *size = sizeValue->to<IR::Constant>();
    if (size == nullptr) {
        error(ErrorType::ERR_UNSUPPORTED, "Register '%1%' has a non-constant size: %2%", decl,
              sizeValue->to<IR::Node>());
        return std::nullopt;
    }
    // Unlike a counter's size, this one ends up in a 32-bit field: addExternInstance casts it to
    // int32_t, and this check is what keeps that cast from changing the value. A size of
    // 2147483648 is refused instead of clamped.
    if (size->value > INT32_MAX || size->value < INT32_MIN) {
        error(ErrorType::ERR_UNSUPPORTED,
              "Register '%1%' has a size that doesn't fit in an integer: %2%", decl, size);
        return std::nullopt;
    }
    // The first type argument is the type of the stored elements. Its spec is needed for the
    // message itself, whereas the index type below is converted only for its entry in typeInfo.
    const auto *typeSpec =
        TypeSpecConverter::convert(refMap, typeMap, typeArgument(refMap, decl, 0, 1), typeInfo);
    INTERNAL_CHECK(typeSpec != nullptr, "Null typeSpec");
    cstring indexTypeName;
    if (archNames(arch).indexTypes) {
        const auto *indexType = typeArgument(refMap, decl, 1, 2);
        TypeSpecConverter::convert(refMap, typeMap, indexType, typeInfo);
        indexTypeName = getTypeName(indexType, typeMap);
    }
    return Register{decl->controlPlaneName(), decl, static_cast<int64_t>(size->value), typeSpec,
                    indexTypeName};
}

// Describes the action profile or selector that a table's implementation property names. The
// result serves two ends in addTableProperties: its name gives the table's implementation id, and,
// for a profile constructed in place, the whole record is written out.
template <Arch arch>
std::optional<ActionProfile> P4RuntimeArchHandlerCommon<arch>::getActionProfile(
    const IR::P4Table *table, ReferenceMap *refMap, TypeMap *typeMap) {
    const ArchNames names = archNames(arch);
    cstring property = names.implementationProperty;
    auto instance = Helpers::getExternInstanceFromProperty(table, property, refMap, typeMap);
    if (!instance) return std::nullopt;
    cstring typeName = instance->type->name.name;
    // Not reported here, since collectTableProperties gives the error for a wrong extern type.
    if (typeName != names.actionProfile && typeName != names.actionSelector) return std::nullopt;
    auto size = instance->substitution.lookupByName("size"_cs);
    // The size comes from the argument as written in the source, so a declared profile may have a
    // size that this lookup can't resolve; in that case sizeConst is null although the declaration
    // itself may be fine.
    const auto *sizeConst = size ? writtenSizeConstant(size->expression, typeMap) : nullptr;
    // Only a profile constructed in place is described from here: a declared
    // one is described, or refused, with its declaration, and the table
    // needs only its name.
    if (sizeConst == nullptr && instance->expression->is<IR::ConstructorCallExpression>()) {
        nonConstantProfileSize(*instance->name, size, table);
        return std::nullopt;
    }
    // The annotations sit on whatever gives the profile its name: the property when the profile is
    // constructed in it, the declaration when the property refers to one.
    const IR::IAnnotated *annotations = nullptr;
    if (const auto *prop = Helpers::getTableProperty(table, property)) {
        if (const auto *value = prop->value->to<IR::ExpressionValue>()) {
            if (value->expression->is<IR::ConstructorCallExpression>()) {
                annotations = prop;
            } else if (const auto *path = value->expression->to<IR::PathExpression>()) {
                annotations = refMap->getDeclaration(path->path, true)->to<IR::IAnnotated>();
            }
        }
    }
    // A size of 0 here stands for a declared profile whose size was not resolved. It doesn't reach
    // P4Info, because addTableProperties writes only profiles constructed in place from this
    // record.
    return ActionProfile{*instance->name,
                         typeName == names.actionSelector ? ActionProfileKind::WithSelector
                                                          : ActionProfileKind::ProfileOnly,
                         sizeConst ? asIntReported(sizeConst) : 0, annotations};
}

// Writes one action profile message, for both declared profiles and those constructed in a table
// property. The three annotations about selectors get fields of their own; on a profile without a
// selector each is ignored with a warning.
template <Arch arch>
void P4RuntimeArchHandlerCommon<arch>::addActionProfile(const P4RuntimeSymbolTableIface &symbols,
                                                        p4configv1::P4Info *p4info,
                                                        const ActionProfile &profile) {
    static const cstring maxGroupSize = "max_group_size"_cs;
    static const cstring selectorSizeSemantics = "selector_size_semantics"_cs;
    static const cstring maxMemberWeight = "max_member_weight"_cs;
    auto *message = p4info->add_action_profiles();
    // The lambda singles out the three annotations that are turned into fields further down.
    Helpers::setPreamble(
        message->mutable_preamble(),
        symbols.getId(P4RuntimeSymbolType::P4RT_ACTION_PROFILE(), profile.name), profile.name,
        symbols.getAlias(profile.name), profile.annotations, [](cstring name) {
            return name == maxGroupSize || name == selectorSizeSemantics || name == maxMemberWeight;
        });
    bool selector = profile.kind == ActionProfileKind::WithSelector;
    message->set_with_selector(selector);
    message->set_size(profile.size);
    auto find = [&](cstring name) { return Helpers::findAnnotation(profile.annotations, name); };
    if (const auto *annotation = find(maxGroupSize)) {
        if (selector) {
            // When the annotation holds no integer, annotationInt has reported it and the field
            // stays unset.
            if (auto size = annotationInt(annotation)) message->set_max_group_size(*size);
        } else
            warning(ErrorType::WARN_IGNORE,
                    "%1%Ignoring annotation @max_group_size on action profile '%2%', which does "
                    "not have a selector",
                    annotation->srcInfo, profile.name);
    }
    // Has to be handled before max_member_weight, which tests has_sum_of_members() and so depends
    // on the choice made here.
    if (const auto *annotation = find(selectorSizeSemantics)) {
        if (selector) {
            const auto *text = annotationString(annotation);
            // The comparison ignores case: "sum_of_weights" and "Sum_Of_Weights" both select the
            // first branch.
            cstring upper = text ? text->value.toUpper() : cstring::empty;
            if (text == nullptr) {
                // reported
            } else if (upper == "SUM_OF_WEIGHTS"_cs) {
                // Calling the mutable accessor is enough: it creates the empty submessage, and its
                // presence records the choice.
                message->mutable_sum_of_weights();
            } else if (upper == "SUM_OF_MEMBERS"_cs) {
                message->mutable_sum_of_members();
            } else {
                error(ErrorType::ERR_INVALID,
                      "Expected selector_size_semantics value \"sum_of_weights\" or "
                      "\"sum_of_members\", but got '%1%'",
                      text);
            }
        } else {
            warning(ErrorType::WARN_IGNORE,
                    "%1%Ignoring annotation @selector_size_semantics on action profile '%2%', "
                    "which does not have a selector ",
                    annotation->srcInfo, profile.name);
        }
    }
    // The weight is a field of the sum_of_members submessage, so it is written only when that was
    // chosen. With @max_member_weight(4) and no @selector_size_semantics, the annotation is
    // ignored with a warning; testing first also keeps mutable_sum_of_members() from making that
    // choice by itself.
    if (const auto *annotation = find(maxMemberWeight)) {
        if (!selector)
            warning(ErrorType::WARN_IGNORE,
                    "%1%Ignoring annotation @max_member_weight on action profile '%2%', which "
                    "does not have a selector",
                    annotation->srcInfo, profile.name);
        else if (!message->has_sum_of_members())
            warning(ErrorType::WARN_IGNORE,
                    "%1%Ignoring annotation @max_member_weight on action profile '%2%', which "
                    "does not use 'sum_of_members' as its SelectorSizeSemantics",
                    annotation->srcInfo, profile.name);
        else if (auto weight = annotationInt(annotation))
            message->mutable_sum_of_members()->set_max_member_weight(*weight);
    }
    // A profile that no visible table uses has no entry in the map and gets no table ids, but it
    // is still described.
    auto tables = actionProfileTables.find(profile.name);
    if (tables != actionProfileTables.end())
        for (cstring table : tables->second)
            message->add_table_ids(symbols.getId(P4RuntimeSymbolType::P4RT_TABLE(), table));
}

namespace {

// Compares the unit with the spellings of the architecture and sets the matching enum value. A
// unit that matches none becomes UNSPECIFIED without an error, and so does packets-and-bytes on a
// meter.
template <typename Spec>
void setUnit(Spec *spec, cstring unit, const ArchNames &names, bool isCounter) {
    // Spec::PACKETS and Spec::BYTES are looked up in the spec type passed in, so the same code
    // serves counter and meter specs. The cast further down is needed because isCounter is a
    // run-time value: that branch is compiled for meter specs as well.
    if (unit == names.packets)
        spec->set_unit(Spec::PACKETS);
    else if (unit == names.bytes)
        spec->set_unit(Spec::BYTES);
    else if (isCounter && unit == names.packetsAndBytes)
        spec->set_unit(static_cast<typename Spec::Unit>(3));
    else
        spec->set_unit(Spec::UNSPECIFIED);
}

}  // namespace

namespace {

/// Writes a counter or meter: a direct one into the message `addDirect`
/// appends, an indirect one into the one `addIndirect` appends.
template <typename AddDirect, typename AddIndirect>
void writeCounterlike(const P4RuntimeSymbolTableIface &symbols, const Counterlike &record,
                      const ArchNames &names, bool isCounter, P4RuntimeSymbolType directKind,
                      P4RuntimeSymbolType indirectKind, AddDirect addDirect,
                      AddIndirect addIndirect) {
    // A generic lambda, since direct and indirect messages are different protobuf types; it fills
    // the preamble and the unit, which both have.
    auto fill = [&](auto *message, P4RuntimeSymbolType kind) {
        Helpers::setPreamble(message->mutable_preamble(), symbols.getId(kind, record.name),
                             record.name, symbols.getAlias(record.name), record.annotations);
        setUnit(message->mutable_spec(), record.unit, names, isCounter);
    };
    // The presence of directTable is what tells a direct record from an indirect one, and it also
    // decides which symbol kind the id is looked up under. Only the chosen add function is called,
    // so no empty message of the other sort is left behind.
    if (record.directTable) {
        auto *message = addDirect();
        fill(message, directKind);
        message->set_direct_table_id(
            symbols.getId(P4RuntimeSymbolType::P4RT_TABLE(), *record.directTable));
        // A direct message gets neither size nor index type from the record; the return also keeps
        // the empty, non-null indexTypeName that directFrom sets away from the null test below.
        return;
    }
    auto *message = addIndirect();
    fill(message, indirectKind);
    message->set_size(record.size);
    if (!record.indexTypeName.isNull())
        message->mutable_index_type_name()->set_name(record.indexTypeName.string());
}

}  // namespace

// Serves both sorts: a record from counterlikeFrom goes to counters, one from directFrom goes to
// direct_counters.
template <Arch arch>
void P4RuntimeArchHandlerCommon<arch>::addCounter(const P4RuntimeSymbolTableIface &symbols,
                                                  p4configv1::P4Info *p4info,
                                                  const Counterlike &counter) {
    writeCounterlike(
        symbols, counter, archNames(arch), true, P4RuntimeSymbolType::P4RT_DIRECT_COUNTER(),
        P4RuntimeSymbolType::P4RT_COUNTER(), [&] { return p4info->add_direct_counters(); },
        [&] { return p4info->add_counters(); });
}

// The counterpart of addCounter. Passing false for isCounter is what makes setUnit refuse the
// packets-and-bytes unit here.
template <Arch arch>
void P4RuntimeArchHandlerCommon<arch>::addMeter(const P4RuntimeSymbolTableIface &symbols,
                                                p4configv1::P4Info *p4info,
                                                const Counterlike &meter) {
    writeCounterlike(
        symbols, meter, archNames(arch), false, P4RuntimeSymbolType::P4RT_DIRECT_METER(),
        P4RuntimeSymbolType::P4RT_METER(), [&] { return p4info->add_direct_meters(); },
        [&] { return p4info->add_meters(); });
}

// Describes a declared extern instance. Direct counters and meters match no branch, because they
// are described with the table that uses them, in addTableProperties. When a reader returns
// nothing, no message is added.
template <Arch arch>
void P4RuntimeArchHandlerCommon<arch>::addExternInstance(const P4RuntimeSymbolTableIface &symbols,
                                                         p4configv1::P4Info *p4info,
                                                         const IR::ExternBlock *externBlock) {
    const auto *decl = externBlock->node->to<IR::Declaration_Instance>();
    if (decl == nullptr) return;
    auto *typeInfo = p4info->mutable_type_info();
    const ArchNames names = archNames(arch);
    cstring typeName = externBlock->type->name.name;
    if (typeName == names.counter) {
        if (auto counter = counterlikeFrom(externBlock, true, typeInfo))
            addCounter(symbols, p4info, *counter);
    } else if (typeName == names.meter) {
        if (auto meter = counterlikeFrom(externBlock, false, typeInfo))
            addMeter(symbols, p4info, *meter);
    } else if (typeName == names.registerType) {
        auto reg = registerFrom(externBlock, typeInfo);
        // Has to come before add_registers(), which would otherwise leave an empty register in
        // P4Info after an error.
        if (!reg) return;
        auto *message = p4info->add_registers();
        Helpers::setPreamble(message->mutable_preamble(),
                             symbols.getId(P4RuntimeSymbolType::P4RT_REGISTER(), reg->name),
                             reg->name, symbols.getAlias(reg->name), reg->annotations);
        // registerFrom has already limited the size to the range of int32_t.
        message->set_size(static_cast<int32_t>(reg->size));
        *message->mutable_type_spec() = *reg->typeSpec;
        if (!reg->indexTypeName.isNull())
            message->mutable_index_type_name()->set_name(reg->indexTypeName.string());
    } else if (typeName == names.actionProfile || typeName == names.actionSelector) {
        const auto *sizeValue = constructorArgument(externBlock, "size"_cs);
        if (sizeValue == nullptr) return;
        // Here the size is the evaluated one, unlike in getActionProfile, which reads the argument
        // as written.
        const auto *size = sizeConstant(sizeValue);
        if (size == nullptr) {
            // Resolved only for the error message, to find the size argument at the place where
            // the instance is declared.
            const auto *instance = Instantiation::resolve(decl, refMap, typeMap);
            nonConstantProfileSize(decl->controlPlaneName(),
                                   instance->substitution.lookupByName("size"_cs),
                                   sizeValue->to<IR::Node>());
            return;
        }
        addActionProfile(
            symbols, p4info,
            ActionProfile{decl->controlPlaneName(),
                          typeName == names.actionSelector ? ActionProfileKind::WithSelector
                                                           : ActionProfileKind::ProfileOnly,
                          asIntReported(size), decl});
    }
}

// Reads the direct counter or meter that a table property refers to. Unlike counterlikeFrom it
// works from the property instead of an evaluated block, so the unit is found among the written
// constructor arguments.
template <Arch arch>
std::optional<Counterlike> P4RuntimeArchHandlerCommon<arch>::directFrom(const IR::P4Table *table,
                                                                        bool isCounter) {
    INTERNAL_CHECK(table != nullptr, "Null table");
    const ArchNames names = archNames(arch);
    const char *kind = isCounter ? "counter" : "meter";
    auto instance = Helpers::getExternInstanceFromProperty(
        table, isCounter ? names.directCounterProperty : names.directMeterProperty, refMap,
        typeMap);
    // The table has no such property, or it gives no instance; neither is an error here.
    if (!instance) return std::nullopt;
    INTERNAL_CHECK(instance->name.has_value(), "Caller should've ensured we have a name");
    if (instance->type->name.name != (isCounter ? names.directCounter : names.directMeter)) {
        error(ErrorType::ERR_EXPECTED, "Expected a direct %1%: %2%", kind, instance->expression);
        return std::nullopt;
    }
    auto unit = instance->substitution.lookupByName("type"_cs);
    if (unit == nullptr || unit->expression == nullptr) {
        error(ErrorType::ERR_EXPECTED, "Direct %1% instance %2% should take a constructor argument",
              kind, instance->expression);
        return std::nullopt;
    }
    // The unit has to be written as an enum member: for CounterType.packets the record gets
    // "packets", the text that setUnit compares.
    const auto *member = unit->expression->to<IR::Member>();
    if (member == nullptr) {
        error(ErrorType::ERR_UNEXPECTED,
              "Direct %1% instance %2% has an unexpected constructor argument", kind,
              instance->expression);
        return std::nullopt;
    }
    // Setting the table's name is what makes the record a direct one for writeCounterlike, which
    // looks up the table's id by it.
    return Counterlike{*instance->name,           instance->annotations,
                       member->member.name,       Helpers::getTableSize(table),
                       table->controlPlaneName(), cstring::empty};
}

namespace {

/// Finds a call of `execute` on one meter whose colour is taken: a call
/// that is not a statement of its own.
class ColourTaken : public Inspector {
    // Resolves paths to declarations, both for called actions and functions and for the object on
    // which execute is called.
    const ReferenceMap *refMap;
    // The meter looked for, compared by pointer, so another meter with the same name in a
    // different scope is not mistaken for it.
    const IR::IDeclaration *meter;

 public:
    // Goes from false to true and is never reset, so one inspector can be applied to several
    // action bodies and collect the answer for all of them.
    bool taken = false;
    ColourTaken(const ReferenceMap *refMap, const IR::IDeclaration *meter)
        : refMap(refMap), meter(meter) {
        setName("ColourTaken");
    }
    // A call m.execute() that stands as a statement discards the colour; in c = m.execute() the
    // parent node is something else, and the colour counts as taken.
    void postorder(const IR::MethodCallExpression *call) override {
        // An action or function called here runs here.
        if (const auto *callee = call->method->to<IR::PathExpression>()) {
            const auto *declaration = refMap->getDeclaration(callee->path, false);
            const IR::Node *body = nullptr;
            if (const auto *action = declaration ? declaration->to<IR::P4Action>() : nullptr)
                body = action->body;
            else if (const auto *function = declaration ? declaration->to<IR::Function>() : nullptr)
                body = function->body;
            // The callee has no body to look into, for example an extern function, so it can't
            // contain a call of execute. A call among its arguments is still visited as a node of
            // its own.
            if (body == nullptr) return;
            // A second inspector walks the callee, so the traversal in progress keeps its own
            // context. Calls nested deeper are followed in the same way, each by one more
            // inspector.
            ColourTaken inner(refMap, meter);
            body->apply(inner);
            taken = taken || inner.taken;
            return;
        }
        const auto *method = call->method->to<IR::Member>();
        const auto *path = method ? method->expr->to<IR::PathExpression>() : nullptr;
        // Three conditions pick out the call: the object is a plain name, the method is execute
        // and the name refers to this meter.
        if (path == nullptr || method->member.name != "execute" ||
            refMap->getDeclaration(path->path, false) != meter)
            return;
        // Without a known parent the colour counts as taken, so in doubt the meter stays in
        // P4Info.
        const auto *parent = getContext() ? getContext()->node : nullptr;
        if (parent == nullptr || !parent->is<IR::MethodCallStatement>()) taken = true;
    }
};

/// Whether an action of `table` takes the colour of the direct meter that
/// `property` names (true when that is not known).
bool meterColourTaken(const IR::P4Table *table, const IR::Expression *property,
                      const ReferenceMap *refMap) {
    // Only a property that is a plain name leads to a declaration. A meter constructed in place
    // gives null here, and the function then answers true.
    const auto *path = property ? property->to<IR::PathExpression>() : nullptr;
    const auto *meter = path ? refMap->getDeclaration(path->path, false) : nullptr;
    const auto *list = table->getActionList();
    // True is the cautious answer: it makes the caller keep the meter.
    if (meter == nullptr || list == nullptr) return true;
    ColourTaken finder(refMap, meter);
    for (const auto *element : list->actionList) {
        const auto *call = element->expression->to<IR::MethodCallExpression>();
        // An entry of the action list may be a call with arguments, a(x), or just the name a; in
        // both cases the name leads to the action.
        const auto *name = (call ? call->method : element->expression)->to<IR::PathExpression>();
        const auto *declaration = name ? refMap->getDeclaration(name->path, false) : nullptr;
        if (const auto *action = declaration ? declaration->to<IR::P4Action>() : nullptr)
            action->body->apply(finder);
    }
    // A table whose actions never call execute on the meter, or only call it as a statement, gives
    // false.
    return finder.taken;
}

}  // namespace

// Links a table to its action profile and its direct counter and meter, and writes those that have
// no description elsewhere. The three records are read first, and each is then handled by itself,
// so a missing one doesn't affect the others.
template <Arch arch>
void P4RuntimeArchHandlerCommon<arch>::addTableProperties(const P4RuntimeSymbolTableIface &symbols,
                                                          p4configv1::P4Info *p4info,
                                                          p4configv1::Table *table,
                                                          const IR::TableBlock *tableBlock) {
    INTERNAL_CHECK(tableBlock != nullptr, "Null tableBlock");
    const auto *p4table = tableBlock->container;
    auto profile = getActionProfile(p4table, refMap, typeMap);
    auto counter = directFrom(p4table, true);
    auto meter = directFrom(p4table, false);
    // The VESKA NIC's pipeline leaves out a direct meter whose colour no
    // action takes (with a warning): the controller must not be offered it.
    if (meter && arch == Arch::PNA) {
        const auto *property =
            Helpers::getTableProperty(p4table, archNames(arch).directMeterProperty);
        const auto *value = property ? property->value->to<IR::ExpressionValue>() : nullptr;
        // Dropping the record here removes both the table's direct resource id and the meter's own
        // message, since both are written under the same test below.
        if (value != nullptr && !meterColourTaken(p4table, value->expression, refMap))
            meter = std::nullopt;
    }
    if (profile) {
        table->set_implementation_id(
            symbols.getId(P4RuntimeSymbolType::P4RT_ACTION_PROFILE(), profile->name));
        // A declared profile gets its message from addExternInstance. Writing it here as well
        // would describe it twice, or once more for each table that shares it.
        if (Helpers::isExternPropertyConstructedInPlace(p4table,
                                                        archNames(arch).implementationProperty))
            addActionProfile(symbols, p4info, *profile);
    }
    if (counter) {
        // Direct counters and meters are written right here, because addExternInstance passes over
        // them; the id in the table and the one in the message come from the same name and kind.
        table->add_direct_resource_ids(
            symbols.getId(P4RuntimeSymbolType::P4RT_DIRECT_COUNTER(), counter->name));
        addCounter(symbols, p4info, *counter);
    }
    if (meter) {
        table->add_direct_resource_ids(
            symbols.getId(P4RuntimeSymbolType::P4RT_DIRECT_METER(), meter->name));
        addMeter(symbols, p4info, *meter);
    }
}

// Sets the idle timeout behavior of a PSA or PNA table from the given property. NO_TIMEOUT is set
// first, so every early return, with or without an error, leaves a defined value.
template <Arch arch>
void P4RuntimeArchHandlerCommon<arch>::setIdleTimeout(p4configv1::Table *table,
                                                      const IR::P4Table *p4table,
                                                      cstring propertyName) {
    table->set_idle_timeout_behavior(p4configv1::Table::NO_TIMEOUT);
    const auto *property = Helpers::getTableProperty(p4table, propertyName);
    if (property == nullptr) return;
    // PNA's back end refuses a value that is no mode of PNA_IdleTimeout_t,
    // quoted as written, with or without P4Runtime files; AUTO_DELETE is one.
    const bool backEndChecks = arch == Arch::PNA;
    // The property's name is built into the format string, while %1% and %2% are left for error()
    // to fill in. So the name may not contain a percent sign; the callers pass fixed names.
    std::string unexpected = "Unexpected value %1% for " + propertyName.string() +
                             " property on table %2%. Supported values are { NOTIFY_CONTROL, "
                             "NO_TIMEOUT }";
    const auto *value = property->value->to<IR::ExpressionValue>();
    if (value == nullptr || value->expression == nullptr) {
        error(ErrorType::ERR_UNEXPECTED, unexpected.c_str(), property, p4table);
        return;
    }
    if (const auto *member = value->expression->to<IR::Member>()) {
        cstring name = member->member.name;
        if (name == "NOTIFY_CONTROL"_cs) {
            table->set_idle_timeout_behavior(p4configv1::Table::NOTIFY_CONTROL);
        } else if (name == "AUTO_DELETE"_cs && arch == Arch::PNA) {
            // P4Runtime has no behavior for it: the table is described as
            // one without an idle timeout.
            warning(ErrorType::WARN_UNSUPPORTED,
                    "%1%: %2% AUTO_DELETE has no P4Runtime form; the table is described without "
                    "an idle timeout",
                    p4table, propertyName);
        } else if (name != "NO_TIMEOUT"_cs && !backEndChecks) {
            error(ErrorType::ERR_UNEXPECTED, unexpected.c_str(), property, p4table);
        }
        return;
    }
    if (backEndChecks) return;
    // A plain name, such as that of a parameter, gets a message of its own, saying that the value
    // must be a constant.
    if (value->expression->is<IR::PathExpression>()) {
        std::string unresolved = "Unresolved value %1% for " + propertyName.string() +
                                 " property on table %2%. Must be a constant and one of { "
                                 "NOTIFY_CONTROL, NO_TIMEOUT }";
        error(ErrorType::ERR_UNEXPECTED, unresolved.c_str(), property, p4table);
        return;
    }
    error(ErrorType::ERR_UNEXPECTED, unexpected.c_str(), property, p4table);
}

// Writes the message for a Digest instance of PSA or PNA and ignores blocks of other types.
template <Arch arch>
void P4RuntimeArchHandlerCommon<arch>::addDigestInstance(const P4RuntimeSymbolTableIface &symbols,
                                                         p4configv1::P4Info *p4info,
                                                         const IR::ExternBlock *externBlock) {
    const auto *decl = externBlock->node->to<IR::Declaration_Instance>();
    if (decl == nullptr) return;
    auto *typeInfo = p4info->mutable_type_info();
    if (externBlock->type->name.name != "Digest"_cs) return;
    const auto *specialized = writtenSpecialization(refMap, decl);
    // The single type argument is the type of the data that the digest carries; its description
    // goes to typeInfo, and the resulting spec into the message.
    INTERNAL_CHECK(specialized->arguments->size() == 1, "%1%: expected one type argument", decl);
    const auto *dataType = specialized->arguments->at(0);
    const auto *typeSpec = TypeSpecConverter::convert(refMap, typeMap, dataType, typeInfo);
    INTERNAL_CHECK(typeSpec != nullptr,
                   "P4 type %1% could not be converted to P4Info P4DataTypeSpec", dataType);
    cstring name = decl->controlPlaneName();
    uint32_t id = symbols.getId(P4RuntimeSymbolType::P4RT_DIGEST(), name);
    // insert() reports whether the id is new. An id seen before returns here, ahead of
    // add_digests(), so each digest is described once.
    if (!addedDigestIds.insert(id).second) return;
    auto *digest = p4info->add_digests();
    Helpers::setPreamble(digest->mutable_preamble(), id, name, symbols.getAlias(name), decl);
    *digest->mutable_type_spec() = *typeSpec;
}

// Both calls see every block, and each ignores what the other handles: the common method has no
// branch for Digest, and addDigestInstance accepts nothing else.
template <Arch arch>
void P4RuntimeArchHandlerPSAPNA<arch>::addExternInstance(const P4RuntimeSymbolTableIface &symbols,
                                                         p4configv1::P4Info *p4info,
                                                         const IR::ExternBlock *externBlock) {
    P4RuntimeArchHandlerCommon<arch>::addExternInstance(symbols, p4info, externBlock);
    this->addDigestInstance(symbols, p4info, externBlock);
}

// The common part fills in the direct resources and the implementation; the idle timeout follows
// separately, because the property's name depends on the architecture.
template <Arch arch>
void P4RuntimeArchHandlerPSAPNA<arch>::addTableProperties(const P4RuntimeSymbolTableIface &symbols,
                                                          p4configv1::P4Info *p4info,
                                                          p4configv1::Table *table,
                                                          const IR::TableBlock *tableBlock) {
    P4RuntimeArchHandlerCommon<arch>::addTableProperties(symbols, p4info, table, tableBlock);
    // Each architecture reads the property it defines.
    this->setIdleTimeout(table, tableBlock->container,
                         arch == Arch::PNA ? "pna_idle_timeout"_cs : "psa_idle_timeout"_cs);
}

// --- v1model ------------------------------------------------------------------

namespace {
/// Names made up for digests of anonymous types; lives for the run so that
/// both phases agree. Keyed by call, only looked up.
std::map<const IR::MethodCallExpression *, cstring> &autoNames() {
    // A function-local static is created on first use and is shared by all handlers in the
    // process. The keys are node addresses, so a name is found again only for the same call node.
    static std::map<const IR::MethodCallExpression *, cstring> names;
    return names;
}

/// The same names by the written call and the data it sends: the copies
/// that inlining a function or giving each table its own action makes of
/// one call send one digest, not one each.
using WrittenDigest = std::tuple<Util::SourcePosition, Util::SourcePosition, std::string>;
// Here the key is the start and end of the call in the source plus the serialized type. The type
// is part of it because copies of one generic call may send different data: with bit<8> in one
// copy and bit<16> in the other, they get two names.
std::map<WrittenDigest, cstring> &autoNamesWritten() {
    static std::map<WrittenDigest, cstring> names;
    return names;
}

// Finds or makes a name for a digest whose type has none. The order is: the same call node, then a
// copy of the same written call, then a new number.
cstring autoDigestName(const IR::MethodCallExpression *call,
                       const p4configv1::P4DataTypeSpec *typeSpec) {
    auto &names = autoNames();
    // In the second phase this lookup finds the name given during collection, so the id lookup
    // uses a name that is in the symbol table, and the warning below is not repeated.
    auto known = names.find(call);
    if (known != names.end()) return known->second;
    std::optional<WrittenDigest> written;
    // Calls without a source position are not filed by place, since they would all share the same
    // key and be taken for copies of each other.
    if (call->srcInfo.isValid() && typeSpec != nullptr)
        written = WrittenDigest{call->srcInfo.getStart(), call->srcInfo.getEnd(),
                                typeSpec->SerializeAsString()};
    if (written) {
        auto copy = autoNamesWritten().find(*written);
        if (copy != autoNamesWritten().end()) {
            // The copy is also filed under its own node, so the next lookup for it ends at the
            // first map.
            names.emplace(call, copy->second);
            return copy->second;
        }
    }
    // Numbered by the names made so far.
    static size_t made = 0;
    // Counts names, not calls: the first is digest_0, and a copy that reuses it leaves the next
    // new one digest_1.
    cstring name = cstring("digest_" + std::to_string(made++));
    warning(ErrorType::WARN_MISMATCH,
            "Cannot find a good name for %1% method call, using auto-generated name '%2%'", call,
            name);
    names.emplace(call, name);
    if (written) autoNamesWritten().emplace(*written, name);
    return name;
}
}  // namespace

// Recognizes a call of v1model's digest function and gives the digest's name and type. Both phases
// come through here, so they derive the same name from the same call; empty means that the call is
// no digest.
std::optional<DigestRecord> P4RuntimeArchHandlerV1Model::getDigestCall(
    const ExternFunction *function, p4configv1::P4TypeInfo *typeInfo) {
    if (function->method->name.name != P4V1::V1Model::instance.digestReceiver.name)
        return std::nullopt;
    // Only v1model's digest<T>(receiver, data) sends a digest; a program
    // may overload the name with other parameter lists.
    const auto *declared = function->method->type;
    if (declared->typeParameters->parameters.size() != 1 ||
        declared->parameters->parameters.size() != 2)
        return std::nullopt;
    const auto *call = function->mce;
    INTERNAL_CHECK(call->typeArguments->size() == 1, "%1%: Expected one type argument", call);
    INTERNAL_CHECK(call->arguments->size() == 2, "%1%: Expected 2 arguments", call);
    const auto *typeArg = call->typeArguments->at(0);
    cstring name;
    const p4configv1::P4DataTypeSpec *typeSpec = nullptr;
    // The type argument can take three forms: a struct-like declaration, a name that refers to
    // one, or an unnamed type such as a tuple. The first two give the digest the control-plane
    // name of the type, the third needs a made-up name.
    if (const auto *structLike = typeArg->to<IR::Type_StructLike>()) {
        // A declaration node stands for a name of it: its spec is a
        // reference, its description is entered like the name's.
        name = structLike->controlPlaneName();
        // Called for its entry in typeInfo; the spec used for the digest is the reference built
        // next.
        TypeSpecConverter::convert(refMap, typeMap, typeArg, typeInfo);
        auto *reference = new p4configv1::P4DataTypeSpec();
        // The reference has to go into the field that matches the kind of type, as headers, header
        // unions and structs are listed separately in P4Info. Any other struct-like type is
        // treated as a struct.
        if (typeArg->is<IR::Type_Header>())
            reference->mutable_header()->set_name(name.string());
        else if (typeArg->is<IR::Type_HeaderUnion>())
            reference->mutable_header_union()->set_name(name.string());
        else
            reference->mutable_struct_()->set_name(name.string());
        typeSpec = reference;
    } else {
        typeSpec = TypeSpecConverter::convert(refMap, typeMap, typeArg, typeInfo);
        if (const auto *typeName = typeArg->to<IR::Type_Name>()) {
            const auto *decl = refMap->getDeclaration(typeName->path, true);
            INTERNAL_CHECK(decl != nullptr, "Null referencedType");
            name = decl->controlPlaneName();
        } else {
            // The spec is passed along because it is part of the key by which copies of the call
            // are recognized, so the conversion has to come first.
            name = autoDigestName(call, typeSpec);
        }
    }
    INTERNAL_CHECK(typeSpec != nullptr,
                   "P4 type %1% could not be converted to P4Info P4DataTypeSpec", typeArg);
    // The last field holds the annotations: a digest sent by a function call has no declaration
    // that could carry any.
    return DigestRecord{name, typeSpec, nullptr};
}

// The first phase needs only the name, so there is no P4TypeInfo to pass; the type's description
// is entered by addExternFunction. Several calls may lead to the same name here.
void P4RuntimeArchHandlerV1Model::collectExternFunction(P4RuntimeSymbolTableIface *symbols,
                                                        const ExternFunction *externFunction) {
    if (auto digest = getDigestCall(externFunction, nullptr))
        symbols->add(P4RuntimeSymbolType::P4RT_DIGEST(), digest->name);
}

// Repeats the analysis made during collection, this time with the type info of the P4Info message,
// and writes the digest under the id of its name.
void P4RuntimeArchHandlerV1Model::addExternFunction(const P4RuntimeSymbolTableIface &symbols,
                                                    p4configv1::P4Info *p4info,
                                                    const ExternFunction *externFunction) {
    auto digest = getDigestCall(externFunction, p4info->mutable_type_info());
    if (!digest) return;
    uint32_t id = symbols.getId(P4RuntimeSymbolType::P4RT_DIGEST(), digest->name);
    // Two calls that send the same named type give the same name and so the same id; only the
    // first one adds a message.
    if (!addedDigestIds.insert(id).second) return;
    auto *message = p4info->add_digests();
    Helpers::setPreamble(message->mutable_preamble(), id, digest->name,
                         symbols.getAlias(digest->name), nullptr);
    *message->mutable_type_spec() = *digest->typeSpec;
}

// Adds the idle timeout to what the common method writes. In v1model it is a boolean property, so
// it is read here and not by setIdleTimeout, which expects enum members.
void P4RuntimeArchHandlerV1Model::addTableProperties(const P4RuntimeSymbolTableIface &symbols,
                                                     p4configv1::P4Info *p4info,
                                                     p4configv1::Table *table,
                                                     const IR::TableBlock *tableBlock) {
    P4RuntimeArchHandlerCommon::addTableProperties(symbols, p4info, table, tableBlock);
    const auto *p4table = tableBlock->container;
    // The default for a table without the property, and also what remains after either error
    // below.
    table->set_idle_timeout_behavior(p4configv1::Table::NO_TIMEOUT);
    const auto *property = Helpers::getTableProperty(
        p4table, P4V1::V1Model::instance.tableAttributes.supportTimeout.name);
    if (property == nullptr) return;
    const auto *value = property->value->to<IR::ExpressionValue>();
    if (value == nullptr) {
        error(ErrorType::ERR_UNEXPECTED, "Unexpected value %1% for supports_timeout on table %2%",
              property, p4table);
        return;
    }
    // Only a literal true or false is accepted; an expression that would have to be evaluated is
    // reported.
    const auto *boolean = value->expression->to<IR::BoolLiteral>();
    if (boolean == nullptr) {
        error(ErrorType::ERR_UNEXPECTED,
              "Unexpected non-boolean value %1% for supports_timeout property on table %2%",
              property, p4table);
        return;
    }
    // True selects NOTIFY_CONTROL, while false keeps the NO_TIMEOUT set above.
    if (boolean->value) table->set_idle_timeout_behavior(p4configv1::Table::NOTIFY_CONTROL);
}

// The member templates are defined in this source file, so other files can link against them only
// through these instantiations. A new value of Arch needs a line here as well as names in
// archNames.
template class P4RuntimeArchHandlerCommon<Arch::V1MODEL>;
template class P4RuntimeArchHandlerCommon<Arch::PSA>;
template class P4RuntimeArchHandlerCommon<Arch::PNA>;
// Only PSA and PNA are instantiated for this class; v1model has its own handler, built on the
// common one.
template class P4RuntimeArchHandlerPSAPNA<Arch::PSA>;
template class P4RuntimeArchHandlerPSAPNA<Arch::PNA>;

}  // namespace P4::ControlPlaneAPI::Standard
