// Counters, meters and registers become v1model extern instances, action
// profiles become action_profile or action_selector instances, and P4_14
// extern types become P4_16 extern types.

#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "frontends/p4-14/fromv1.0/logAs.h"
#include "frontends/p4-14/fromv1.0/primitiveConverter.h"
#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4::P4V1 {

namespace {

// Refers to the type by name only, so the node carries no link to a declaration. The callers here
// use it for the v1model externs and enums.
const IR::Type_Name *typeNamed(cstring name) {
    return new IR::Type_Name(new IR::Path(IR::ID(name)));
}

// Builds `enumeration.member`. The position goes on the whole expression, while the type name
// inside has none, so a report about the value points at the P4_14 object it came from.
const IR::Expression *enumMember(Util::SourceInfo srcInfo, cstring enumeration, cstring member) {
    return new IR::Member(srcInfo,
                          new IR::TypeNameExpression(Util::SourceInfo(), typeNamed(enumeration)),
                          IR::ID(member));
}

// The width comes from `type`, which callers take from the v1model parameter that the number is
// passed to. The 10 is the base the constant is written in.
const IR::Constant *width32(const IR::Type_Bits *type, long value) {
    return new IR::Constant(type, value, 10);
}

// What the control plane needs to size a counter's cells.
void addWidthAnnotations(const IR::Counter *counter, IR::Vector<IR::Annotation> &annotations) {
    // A negative width means that none was given. Zero passes the test and is written as an
    // annotation.
    if (counter->min_width >= 0)
        annotations.push_back(
            new IR::Annotation(IR::ID("min_width"), new IR::Constant(counter->min_width), false));
    if (counter->max_width >= 0)
        annotations.push_back(
            new IR::Annotation(IR::ID("max_width"), new IR::Constant(counter->max_width), false));
}

// The arguments have no names, so they match the constructor's parameters by position and the
// order of `values` matters.
IR::Vector<IR::Argument> *argumentList(std::initializer_list<const IR::Expression *> values) {
    auto *result = new IR::Vector<IR::Argument>();
    for (const auto *value : values) result->push_back(new IR::Argument(value));
    return result;
}

}  // namespace

// Gives the constructor argument that says what is counted. Counters and meters have separate
// enums in v1model, so both the enum and its member depend on the class of `cm`: BYTES on a meter
// gives the bytes member of the meter enum, not the counter one.
const IR::Expression *ProgramStructure::counterType(const IR::CounterOrMeter *cm) {
    const auto &model = v1model.counterOrMeter;
    bool isCounter = cm->is<IR::Counter>();
    // Past this check, `isCounter` being false does mean a meter, which the choices below rely on.
    if (!isCounter && !cm->is<IR::Meter>()) INTERNAL_BUG("%1%: expected a meter", cm);
    const auto &counterKinds = model.counterType;
    const auto &meterKinds = model.meterType;
    cstring member;
    switch (cm->type) {
        case IR::CounterOrMeter::PACKETS:
            member = isCounter ? counterKinds.packets.name : meterKinds.packets.name;
            break;
        case IR::CounterOrMeter::BYTES:
            member = isCounter ? counterKinds.bytes.name : meterKinds.bytes.name;
            break;
        case IR::CounterOrMeter::BOTH:
            // A counter leaves the switch here. A meter goes on to the error below.
            if (isCounter) {
                member = counterKinds.both.name;
                break;
            }
            // The program may say so; v1model meters cannot do it. The
            // packets kind stands in, so the instance is still whole.
            {
                // A name at the instance's position makes the message quote the P4_14 name rather
                // than print the whole object.
                IR::ID meterName(cm->srcInfo, cm->name.name);
                error(ErrorType::ERR_UNSUPPORTED, "%1%: unsupported", &meterName);
            }
            // The callers put the result straight into an argument without testing for null, so a
            // member is needed even after the error.
            member = meterKinds.packets.name;
            break;
        case IR::CounterOrMeter::NONE:
            INTERNAL_BUG("%1%: unsupported", cm);
    }
    return enumMember(cm->srcInfo, isCounter ? counterKinds.name : meterKinds.name, member);
}

// For instances with cells of their own, reached by index. The index width becomes the type
// argument, and the constructor takes the number of cells, then the kind: an instance_count of
// 1024 that counts packets gives (1024, packets).
const IR::Declaration_Instance *ProgramStructure::convert(const IR::CounterOrMeter *cm,
                                                          cstring newName) {
    LOG_PROGRAM_STRUCTURE(3, "Synthesizing " << cm);
    // Null for a meter. The tests of `counter` below choose the extern and keep the width
    // annotations to counters.
    const auto *counter = cm->to<IR::Counter>();
    cstring externName = counter != nullptr ? v1model.counter.name : v1model.meter.name;
    auto *typeArgs = new IR::Vector<IR::Type>();
    typeArgs->push_back(IR::Type_Bits::get(cm->index_width(), false));
    auto *type = new IR::Type_Specialized(typeNamed(externName), typeArgs);
    auto *args = new IR::Vector<IR::Argument>();
    args->push_back(new IR::Argument(
        cm->srcInfo, width32(v1model.counterOrMeter.sizeType, cm->instance_count)));
    args->push_back(new IR::Argument(counterType(cm)));
    // A local list, so the widths added next stay out of the P4_14 object's own annotations. The
    // name annotation is made from the P4_14 name, while the declaration itself is called
    // `newName`.
    auto annotations = addGlobalNameAnnotation(cm->name.name, cm->annotations);
    if (counter != nullptr) addWidthAnnotations(counter, annotations);
    return new IR::Declaration_Instance(cm->srcInfo, IR::ID(newName), annotations, type, args);
}

// A direct counter has one cell per entry of its table, so unlike the indexed form it takes
// neither an index type nor a size, just the kind.
const IR::Declaration_Instance *ProgramStructure::convertDirectCounter(const IR::Counter *counter,
                                                                       cstring newName) {
    LOG_PROGRAM_STRUCTURE(3, "Synthesizing " << counter);
    const auto *type = typeNamed(v1model.directCounter.name);
    auto annotations = addGlobalNameAnnotation(counter->name.name, counter->annotations);
    addWidthAnnotations(counter, annotations);
    return new IR::Declaration_Instance(counter->srcInfo, IR::ID(newName), annotations, type,
                                        argumentList({counterType(counter)}));
}

// The extern's type argument is the type of the field that receives the meter's result. Returns
// null, with the error reported, when the meter names no such field, so a caller must test the
// result.
const IR::Declaration_Instance *ProgramStructure::convertDirectMeter(const IR::Meter *meter,
                                                                     cstring newName) {
    LOG_PROGRAM_STRUCTURE(3, "Synthesizing " << meter);
    if (meter->result == nullptr) {
        error(ErrorType::ERR_EXPECTED, "%1%: direct meter with no result", meter->name);
        return nullptr;
    }
    const auto *outputType = meter->result->type;
    // The field's type must have been worked out before this runs. Without it there is nothing to
    // specialize the extern with, and translation stops.
    INTERNAL_CHECK_NULL(outputType);
    auto *typeArgs = new IR::Vector<IR::Type>();
    typeArgs->push_back(outputType);
    auto *type = new IR::Type_Specialized(typeNamed(v1model.directMeter.name), typeArgs);
    auto *args = argumentList({counterType(meter)});
    auto annotations = addGlobalNameAnnotation(meter->name.name, meter->annotations);
    // The constructor is given just the kind, so the colour field travels as an annotation. It is
    // converted first, so that the annotation holds a P4_16 expression and not a P4_14 field
    // reference.
    if (meter->pre_color != nullptr) {
        ExpressionConverter converter(this);
        if (const auto *color = converter.convert(meter->pre_color))
            annotations.push_back(new IR::Annotation(IR::ID("pre_color"), color, false));
    }
    return new IR::Declaration_Instance(meter->srcInfo, IR::ID(newName), annotations, type, args);
}

// Makes the `count()` statement for a direct counter. The declaration must be in `counterMap`
// already, under the P4_14 name: a missing one is an internal error, not one reported against the
// program.
const IR::Statement *ProgramStructure::convertCounterCall(cstring counterName) {
    const IR::Declaration_Instance *decl = nullptr;
    auto it = counterMap.find(counterName);
    if (it != counterMap.end()) decl = it->second;
    INTERNAL_CHECK_NULL(decl);
    // The call uses the name of the declaration, not `counterName`, because the instance may have
    // been renamed: a counter `c` declared as `c_0` is called as `c_0.count()`.
    auto *method = new IR::Member(new IR::PathExpression(IR::ID(decl->name.name)),
                                  IR::ID(v1model.directCounter.count.name));
    return new IR::MethodCallStatement(
        new IR::MethodCallExpression(method, new IR::Vector<IR::Argument>()));
}

// Like convertCounterCall, but `meterMap` is keyed by the meter object and not by its name, so the
// caller must pass the same node that was entered there.
const IR::Statement *ProgramStructure::convertMeterCall(const IR::Meter *meter) {
    const IR::Declaration_Instance *decl = nullptr;
    auto it = meterMap.find(meter);
    if (it != meterMap.end()) decl = it->second;
    INTERNAL_CHECK_NULL(decl);
    auto *args = new IR::Vector<IR::Argument>();
    // `read` writes the colour into this field. It is the field whose type convertDirectMeter gave
    // the extern, so the argument and the type parameter agree.
    if (meter->result != nullptr) {
        ExpressionConverter converter(this);
        if (const auto *result = converter.convert(meter->result))
            args->push_back(new IR::Argument(result));
    }
    auto *method = new IR::Member(new IR::PathExpression(IR::ID(decl->name.name)),
                                  IR::ID(v1model.directMeter.read.name));
    return new IR::MethodCallStatement(new IR::MethodCallExpression(method, args));
}

// The cell type is taken from the first source that is present: `valueType` from the caller, then
// the register's width, then its layout, then a default width. A signed register of width 48 with
// no `valueType` gets int<48> cells.
const IR::Declaration_Instance *ProgramStructure::convert(const IR::Register *reg,
                                                          cstring newName,
                                                          const IR::Type *valueType) {
    LOG_PROGRAM_STRUCTURE(3, "Synthesizing " << reg);
    const IR::Type *elementType = nullptr;
    if (valueType != nullptr) {
        // A struct or header is referred to by its name, so that the register uses the declared
        // type and does not hold a second copy of its definition. The name is used as it stands,
        // without the lookup made for a layout below.
        if (const auto *structLike = valueType->to<IR::Type_StructLike>())
            elementType = new IR::Type_Name(new IR::Path(structLike->name));
        else
            elementType = valueType;
    } else if (reg->width > 0) {
        // At the register: a width past the limit is reported there.
        elementType = IR::Type_Bits::get(reg->srcInfo, reg->width, reg->signed_);
    } else if (!reg->layout.name.isNullOrEmpty()) {
        // The layout's type may be declared under another name, which `registerLayoutType` gives.
        // With no entry, or an empty one, the name from the program is kept.
        cstring layoutName = reg->layout.name;
        auto it = registerLayoutType.find(layoutName);
        if (it != registerLayoutType.end() && !it->second.isNullOrEmpty())
            layoutName = it->second;
        // At the layout as written: a name that declares nothing is
        // reported there.
        elementType = new IR::Type_Name(reg->layout.srcInfo,
                                        new IR::Path(IR::ID(reg->layout.srcInfo, layoutName)));
    } else {
        warning(ErrorType::WARN_MISSING, "%1%: Register width unspecified; using %2%", reg->name,
                defaultRegisterWidth);
        elementType = IR::Type_Bits::get(static_cast<int>(defaultRegisterWidth), false);
    }
    // The order is fixed by the extern: the cell type first, then the index type.
    auto *typeArgs = new IR::Vector<IR::Type>();
    typeArgs->push_back(elementType);
    typeArgs->push_back(IR::Type_Bits::get(reg->index_width(), false));
    auto *type = new IR::Type_Specialized(typeNamed(v1model.registers.name), typeArgs);
    // `instance_count` is not consulted for a direct register. The declaration is still made, with
    // size 0, so that references to the register resolve.
    long size = reg->direct ? 0 : reg->instance_count;
    // The architecture has no register of one cell per table entry.
    if (reg->direct)
        warning(ErrorType::WARN_UNSUPPORTED,
                "%1%: a direct register has no cells in the converted program: its reads and "
                "writes do nothing",
                reg->name);
    auto *args = argumentList({width32(v1model.registers.sizeType, size)});
    auto annotations = addGlobalNameAnnotation(reg->name.name, reg->annotations);
    return new IR::Declaration_Instance(reg->srcInfo, IR::ID(newName), annotations, type, args);
}

// A profile without a selector becomes an action_profile, and one with a selector an
// action_selector, which also needs the hash taken from the selector's key. Returns null, after an
// error, when that hash has no algorithm.
const IR::Declaration_Instance *ProgramStructure::convertActionProfile(
    const IR::ActionProfile *profile, cstring newName) {
    const IR::ActionSelector *selector = nullptr;
    cstring selectorName = profile->selector.name;
    // A null name means that the profile asks for no selector. When a given name is not found, the
    // error is reported and `selector` stays null, so the profile is still declared, as a plain
    // action_profile.
    if (!selectorName.isNull()) {
        selector = actionSelectors.get(selectorName);
        if (selector == nullptr && !selectorName.isNullOrEmpty())
            error(ErrorType::ERR_NOT_FOUND, "Cannot locate action selector %1%",
                  profile->selector);
    }
    auto annotations = addGlobalNameAnnotation(profile->name.name);
    const IR::Type *type = nullptr;
    auto *args = new IR::Vector<IR::Argument>();
    if (selector == nullptr) {
        type = typeNamed(v1model.actionProfile.name);
        args->push_back(new IR::Argument(new IR::Constant(
            profile->srcInfo, v1model.actionProfile.sizeType, profile->size, 10)));
    } else {
        type = typeNamed(v1model.actionSelector.name);
        // The selector's key names a field_list_calculation, which supplies both the algorithm and
        // the output width used below.
        const auto *calculation = fieldListCalculations.get(selector->key.name);
        INTERNAL_CHECK(calculation != nullptr, "%1%: no field list calculation", selector->key);
        const auto *algorithm = convertHashAlgorithms(calculation->algorithm);
        if (algorithm == nullptr) {
            // Said here: the tables that name the profile would otherwise
            // find no declaration of it.
            error(ErrorType::ERR_INVALID, "%1%: field_list_calculation without algorithm",
                  &calculation->name);
            return nullptr;
        }
        // Positional again: algorithm, size, then output width. The last two are both plain
        // numbers, so swapping them would not stand out.
        args->push_back(new IR::Argument(algorithm));
        args->push_back(new IR::Argument(new IR::Constant(
            profile->srcInfo, v1model.actionSelector.sizeType, profile->size, 10)));
        args->push_back(new IR::Argument(
            width32(v1model.actionSelector.widthType, calculation->output_width)));
        // The constructor has no parameter for the selector's mode or type, so each is kept as a
        // string annotation when the program gives it.
        if (!selector->mode.name.isNull())
            annotations.push_back(new IR::Annotation(
                IR::ID(modeAnnotation),
                new IR::StringLiteral(selector->mode.srcInfo, selector->mode.name), false));
        if (!selector->type.name.isNull())
            annotations.push_back(new IR::Annotation(
                IR::ID(typeAnnotation),
                new IR::StringLiteral(selector->type.srcInfo, selector->type.name), false));
        // Without a field list (already reported) the instance goes without
        // the list's annotations.
        for (const auto *list : getFieldLists(calculation))
            if (list != nullptr)
                for (const auto *annotation : list->annotations) annotations.push_back(annotation);
    }
    return new IR::Declaration_Instance(profile->srcInfo, IR::ID(newName), annotations, type,
                                        args);
}

// Converts each P4_14 extern type with the converter registered for its name and adds the result
// to the program's declarations, unless that very node is there already.
void ProgramStructure::createExterns() {
    for (const auto &[name, type] : externTypes.byName) {
        cstring newName = externTypes.newNames[type];
        const auto *converted =
            ExternConverter::get(type->name.name)->convertExternType(this, type, newName);
        // A converter that returns null leaves the type without a declaration and without an entry
        // in `externRemap`.
        if (converted == nullptr) continue;
        // Recorded before the search below, so a type that was declared earlier is remapped too. A
        // type that its converter returns unchanged gets no entry.
        if (converted != type) externRemap[type] = converted;
        // A converter may hand back a type that is declared already; another
        // declaration of the name (from an include file, say) is no reason
        // to leave it out.
        const IR::Node *first = nullptr;
        // Finds the first declaration with the converted type's name. The search goes by name, but
        // the decision after it compares nodes.
        for (const auto *node : *declarations) {
            const auto *declaration = node->to<IR::IDeclaration>();
            if (declaration != nullptr && declaration->getName().name == converted->name.name) {
                first = node;
                break;
            }
        }
        // With no declaration of that name `first` is null, which differs from `converted`, so the
        // type is added. It is also added when the name belongs to a different node, and skipped
        // when the node found is `converted` itself.
        if (first != converted) declarations->push_back(converted);
    }
}

}  // namespace P4::P4V1
