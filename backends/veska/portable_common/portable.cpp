#include "backends/veska/portable_common/portable.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "backends/veska/common/JsonObjects.h"
#include "backends/veska/common/action.h"
#include "backends/veska/common/expression.h"
#include "backends/veska/common/extern.h"
#include "backends/veska/common/helpers.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/string_map.h"

namespace P4::VESKA {

namespace {

unsigned paddingWidth(unsigned total) { return total % 8 == 0 ? 0 : 8 - total % 8; }

}  // namespace

void PortableCodeGenerator::createErrors(ConversionContext *ctxt,
                                         const PortableProgramStructure *structure) {
    // The target raises and names parser errors by these codes: the ones
    // error constants and verify use.
    std::vector<std::pair<unsigned, cstring>> errors;
    for (const auto &entry : structure->errorCodes)
        errors.emplace_back(entry.second, entry.first->getName().name);
    std::sort(errors.begin(), errors.end());
    for (const auto &error : errors) ctxt->json->add_error(error.second, error.first);
}

namespace {

/// The target lays out fields of at least one bit and refuses a file with
/// an empty one.
void zeroWidthField(const IR::Node *field) {
    // Quoted as written: a field of a nested struct has the flattened name.
    errorAsWritten(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                   "%1%%2%: fields and variables of width 0 are not supported on this target",
                   field);
}

}  // namespace

void PortableCodeGenerator::createStructLike(ConversionContext *ctxt,
                                             const IR::Type_StructLike *st,
                                             PortableProgramStructure *structure) {
    INTERNAL_CHECK_NULL(st);
    LOG5("In createStructLike with struct " << st);
    cstring name = st->controlPlaneName();
    auto *fields = new Util::JsonArray();
    unsigned total = 0;
    bool varbitFound = false;
    std::map<cstring, const IR::StructField *> named;
    for (const auto *field : st->fields) {
        const auto *type = structure->typeMap->getType(field, true);
        LOG5("Iterating field with field " << field << " and type " << type);
        // As references to the field name it: by its control-plane name.
        cstring fieldName = field->controlPlaneName();
        // Two fields of one name would be one field to the target.
        auto [first, fresh] = named.emplace(fieldName, field);
        if (!fresh)
            error(ErrorType::ERR_DUPLICATE, "%1%: conflicting control plane name: %2%", field,
                  first->second);
        // The mid end lifts nested structs and stacks, and lowers other
        // types; only a run that leaves those passes out meets them here.
        if (type->is<IR::Type_StructLike>()) {
            error(ErrorType::ERR_UNSUPPORTED, "%1%: nested structure: not supported on this target",
                  field);
        } else if (type->is<IR::Type_Array>()) {
            error(ErrorType::ERR_UNSUPPORTED, "%1%: nested stack: not supported on this target",
                  field);
        } else if (type->is<IR::Type_Boolean>()) {
            fields->append(fieldEntry(fieldName, 1, false));
            total += 1;
        } else if (const auto *bits = type->to<IR::Type_Bits>()) {
            if (bits->size == 0) zeroWidthField(field);
            fields->append(fieldEntry(fieldName, bits->size, bits->isSigned));
            total += bits->size;
        } else if (const auto *varbits = type->to<IR::Type_Varbits>()) {
            auto *entry = new Util::JsonArray();
            entry->append(fieldName);
            entry->append("*");
            fields->append(entry);
            total += varbits->size;
            if (varbitFound)
                error(ErrorType::ERR_UNSUPPORTED,
                      "%1%: headers with multiple varbit fields are not supported", st);
            varbitFound = true;
        } else if (type->is<IR::Type_Error>()) {
            fields->append(fieldEntry(fieldName, errorWidth, false));
            total += errorWidth;
        } else {
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: a field of type %2%: not supported on this target", field, type);
        }
    }
    unsigned padding = paddingWidth(total);
    if (padding != 0) {
        fields->append(fieldEntry(structure->refMap->newName("_padding"), padding, false));
        total += padding;
    }
    unsigned maxLength = varbitFound ? total / 8 : 0;
    // Instances name their type: a second type under one name would take
    // the first one's layout.
    ctxt->claimName("header_types"_cs, name, st);
    ctxt->json->add_header_type(name, fields, maxLength);
}

void PortableCodeGenerator::createTypes(ConversionContext *ctxt,
                                        PortableProgramStructure *structure) {
    for (const auto &entry : structure->headerTypes)
        createStructLike(ctxt, entry.second, structure);
    for (const auto &entry : structure->metadataTypes)
        createStructLike(ctxt, entry.second, structure);
    for (const auto &entry : structure->headerUnionTypes) {
        const auto *u = entry.second;
        auto *members = new Util::JsonArray();
        for (const auto *field : u->fields) {
            const auto *ht = structure->typeMap->getType(field, true)->to<IR::Type_Header>();
            INTERNAL_CHECK_NULL(ht);
            auto *pair = new Util::JsonArray();
            pair->append(field->name.name);
            // Types are known by the names "header_types" and the instances
            // give them, which a name annotation sets.
            pair->append(ht->controlPlaneName());
            members->append(pair);
        }
        ctxt->claimName("header_union_types"_cs, u->controlPlaneName(), u);
        ctxt->json->add_union_type(u->controlPlaneName(), members);
    }
}

void PortableCodeGenerator::createHeaders(ConversionContext *ctxt,
                                          PortableProgramStructure *structure) {
    auto typeName = [](const IR::Declaration_Variable *variable) {
        const auto *type = variable->type->to<IR::Type_StructLike>();
        INTERNAL_CHECK_NULL(type);
        return type->controlPlaneName();
    };
    // Ids of the instances written, for the stacks that list their elements.
    string_map<unsigned> headerIds, unionIds;
    for (const auto &entry : structure->headers)
        headerIds.emplace(entry.second->name.name,
                          ctxt->json->add_header(typeName(entry.second), entry.second->name.name));
    for (const auto &entry : structure->metadata)
        ctxt->json->add_metadata(typeName(entry.second), entry.second->name.name);
    for (const auto &entry : structure->headerUnions) {
        const auto *u = entry.second->type->to<IR::Type_HeaderUnion>();
        INTERNAL_CHECK_NULL(u);
        auto *ids = new Util::JsonArray();
        for (const auto *field : u->fields) {
            const auto *ht = structure->typeMap->getType(field, true)->to<IR::Type_Header>();
            INTERNAL_CHECK_NULL(ht);
            cstring member = cstring(entry.first.string() + "." + field->controlPlaneName().string());
            ids->append(new Util::JsonValue(ctxt->json->add_header(ht->controlPlaneName(), member)));
        }
        unionIds.emplace(entry.first,
                         ctxt->json->add_union(u->controlPlaneName(), ids, entry.first));
    }
    for (const auto &entry : structure->headerStacks) {
        const auto &stack = entry.second;
        bool unions = stack.element->is<IR::Type_HeaderUnion>();
        const auto &elementIds = unions ? unionIds : headerIds;
        std::vector<unsigned> ids;
        for (unsigned i = 0; i < stack.size; i++) {
            cstring element(entry.first.string() + "[" + std::to_string(i) + "]");
            auto found = elementIds.find(element);
            INTERNAL_CHECK(found != elementIds.end(), "%1%: no element instance", element);
            ids.push_back(found->second);
        }
        // Each kind of type by the name its own array gives it.
        if (unions)
            ctxt->json->add_header_union_stack(stack.element->controlPlaneName(), entry.first,
                                               stack.size, ids);
        else
            ctxt->json->add_header_stack(stack.element->controlPlaneName(), entry.first,
                                         stack.size, ids);
    }
}

namespace {

/// `base`, or else the first of base_0, base_1, ... that `taken` lacks.
cstring freeName(cstring base, const std::set<cstring> &taken) {
    cstring name = base;
    for (unsigned i = 0; taken.count(name) != 0; i++)
        name = cstring(base.string() + "_" + std::to_string(i));
    return name;
}

}  // namespace

// The NIC knows the scalars and their type by no fixed name: a program's
// header, struct or field may take "scalars" or "scalars_t".
cstring PortableCodeGenerator::scalarsName(const PortableProgramStructure *structure) {
    cstring base = structure->scalars.empty() ? "scalars"_cs : structure->scalars.begin()->first;
    std::set<cstring> taken;
    for (const auto &entry : structure->headers) taken.insert(entry.first);
    for (const auto &entry : structure->metadata) taken.insert(entry.first);
    return freeName(base, taken);
}

cstring PortableCodeGenerator::scalarsTypeName(const PortableProgramStructure *structure) {
    std::set<cstring> taken;
    for (const auto &entry : structure->headerTypes) taken.insert(entry.second->controlPlaneName());
    for (const auto &entry : structure->metadataTypes)
        taken.insert(entry.second->controlPlaneName());
    return freeName("scalars_t"_cs, taken);
}

void PortableCodeGenerator::createScalars(ConversionContext *ctxt,
                                          PortableProgramStructure *structure) {
    if (structure->scalars.empty() && structure->scalarMetadataFields.empty()) return;
    const cstring typeName = ctxt->conv->scalarsType();
    // Locals and flattened metadata: valid from the start, cleared per packet.
    ctxt->json->add_metadata(typeName, ctxt->conv->scalarsInstance());
    ctxt->json->add_header_type(typeName);
    unsigned total = 0;
    auto addField = [&](cstring name, const IR::Type *type, const IR::Node *what) {
        unsigned width = 0;
        bool isSigned = false;
        if (const auto *bits = type->to<IR::Type_Bits>()) {
            width = bits->size;
            isSigned = bits->isSigned;
        } else if (type->is<IR::Type_Boolean>()) {
            width = 1;
        } else if (type->is<IR::Type_Error>()) {
            // Laid out as in every other header type.
            width = errorWidth;
        } else {
            INTERNAL_BUG("%1% is not of Type_Bits or Type_Boolean", what);
        }
        if (width == 0) zeroWidthField(what);
        ctxt->json->add_header_field(typeName, fieldEntry(name, width, isSigned));
        total += width;
    };
    for (const auto &entry : structure->scalars) {
        LOG5("Adding a scalar field " << entry.second << " to generated json");
        addField(entry.second->name.name, structure->typeMap->getType(entry.second, true),
                 entry.second);
    }
    for (const auto &entry : structure->scalarMetadataFields) {
        LOG5("Adding a scalar metadata field " << entry.second << " to generated json");
        addField(entry.second, structure->typeMap->getType(entry.first, true), entry.first);
    }
    unsigned padding = paddingWidth(total);
    if (padding != 0)
        ctxt->json->add_header_field(
            typeName, fieldEntry(structure->refMap->newName("_padding"), padding, false));
}

namespace {

/// The two actions take the same parameters, as the control plane sees
/// them: names and widths, in order.
bool sameRuntimeParameters(const TypeMap *typeMap, const IR::P4Action *one,
                           const IR::P4Action *other) {
    const auto &left = one->parameters->parameters;
    const auto &right = other->parameters->parameters;
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (left[i]->externalName() != right[i]->externalName()) return false;
        if (typeMap->getType(left[i], true)->width_bits() !=
            typeMap->getType(right[i], true)->width_bits())
            return false;
    }
    return true;
}

/// Gives every action an entry name of its own: the control plane's name
/// for each action a visible table lists, which is how the control client
/// addresses it, and for any other action that name while it is free, else
/// the action's own unique name (a copy made for a direct call, with other
/// parameters, would otherwise take the name of the action it copies).
void nameActions(PortableProgramStructure *structure) {
    std::set<const IR::P4Action *> listed;
    std::set<const IR::P4Control *> controls;
    for (const auto &entry : structure->actions) {
        if (entry.second == nullptr || !controls.insert(entry.second).second) continue;
        for (const auto *local : entry.second->controlLocals) {
            const auto *table = local->to<IR::P4Table>();
            const auto *list = table ? table->getActionList() : nullptr;
            if (list == nullptr || isHidden(table)) continue;
            for (const auto *element : list->actionList) {
                const auto *decl = structure->refMap->getDeclaration(element->getPath(), true);
                if (const auto *action = decl->to<IR::P4Action>()) listed.insert(action);
            }
        }
    }
    // The control client finds a listed action by its name alone, with one
    // parameter list for the name: actions of one name must agree on it.
    std::map<cstring, const IR::P4Action *> byName;
    for (const auto &entry : structure->actions) {
        const auto *action = entry.first;
        if (listed.count(action) == 0) continue;
        auto [first, fresh] = byName.emplace(action->controlPlaneName(), action);
        if (!fresh && !sameRuntimeParameters(structure->typeMap, first->second, action))
            error(ErrorType::ERR_INVALID,
                  "%1%: actions listed by tables share this control-plane name with different "
                  "parameters%2%",
                  action, first->second->srcInfo);
    }
    std::set<cstring> taken;
    for (const auto *action : listed) taken.insert(action->controlPlaneName());
    for (const auto &entry : structure->actions) {
        const auto *action = entry.first;
        if (listed.count(action) != 0) continue;
        cstring name = action->controlPlaneName();
        if (taken.count(name) != 0) {
            name = action->name.name;
            if (taken.count(name) != 0) name = structure->refMap->newName(name.string_view());
            structure->actionNames.emplace(action, name);
        }
        taken.insert(name);
    }
}

}  // namespace

void PortableCodeGenerator::createActions(ConversionContext *ctxt,
                                          PortableProgramStructure *structure) {
    nameActions(structure);
    auto *converter = new ActionConverter(ctxt, true);
    converter->setName("ConvertActions");
    // Only the package's blocks run on the target: the actions of a control
    // they apply themselves (left uninlined) have no fields to work on, and
    // the apply is refused where it is written.
    auto runs = [&](const IR::P4Control *control) {
        if (control == nullptr) return true;
        for (const auto *blocks : {&structure->pipelines, &structure->deparsers})
            for (const auto &block : *blocks)
                if (block.second == control) return true;
        return false;
    };
    for (const auto &entry : structure->actions)
        if (runs(entry.second)) converter->noteParameterUses(entry.first);
    for (const auto &entry : structure->actions)
        if (runs(entry.second)) entry.first->apply(*converter);
}

void PortableCodeGenerator::createGlobals(ConversionContext *ctxt) {
    // Last, so that a direct counter or meter finds the table its control
    // attached it to.
    for (const auto &entry : ctxt->toplevel->constantValue) {
        const auto *instance = entry.first->to<IR::Declaration_Instance>();
        const auto *eb = entry.second ? entry.second->to<IR::ExternBlock>() : nullptr;
        if (instance != nullptr && eb != nullptr)
            ExternConverter::cvtExternInstance(ctxt, instance, eb, true);
    }
}

cstring PortableCodeGenerator::convertHashAlgorithm(cstring name) {
    return ExternConverter::architectureHashAlgorithm(name);
}

}  // namespace P4::VESKA
