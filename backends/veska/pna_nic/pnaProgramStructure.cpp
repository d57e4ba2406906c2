#include "backends/veska/pna_nic/pnaProgramStructure.h"

#include <string>

#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/written_text.h"

namespace P4::VESKA {

namespace {

/// The three standard-metadata struct types of pna.p4, by which the back
/// end knows them.
bool isStandardMetadata(cstring typeName) {
    return typeName == "pna_main_parser_input_metadata_t" ||
           typeName == "pna_main_input_metadata_t" || typeName == "pna_main_output_metadata_t";
}

/// The instance of a stack's element `index`.
cstring elementName(cstring stack, size_t index) {
    return cstring(stack.string() + "[" + std::to_string(index) + "]");
}

}  // namespace

// ----------------------------------------------------------------------------
// Binding

Visitor::profile_t ParsePnaArchitecture::init_apply(const IR::Node *root) {
    pna()->blockKinds.clear();
    return Inspector::init_apply(root);
}

void ParsePnaArchitecture::modelError(const char *format, const IR::INode *node) {
    std::string text = std::string(format) + "\nAre you using an up-to-date 'pna.p4'?";
    error(ErrorType::ERR_MODEL, text.c_str(), node->getNode());
}

bool ParsePnaArchitecture::preorder(const IR::PackageBlock *package) {
    struct Binding {
        const char *missing;
        const char *wrongKind;
        bool (*rightKind)(const IR::CompileTimeValue *);
        const IR::CompileTimeValue *value = nullptr;
    };
    auto isParser = [](const IR::CompileTimeValue *v) { return v->is<IR::ParserBlock>(); };
    auto isControl = [](const IR::CompileTimeValue *v) { return v->is<IR::ControlBlock>(); };
    Binding bindings[] = {
        {"Package %1% has no parameter named 'main_parser'",
         "%1%: 'main_parser' argument should be in bound", isParser},
        {"Package %1% has no parameter named 'main_control'",
         "%1%: 'main_control' argument should be in bound", isControl},
        {"Package %1% has no parameter named 'main_deparser'",
         "%1%: 'main_deparser' argument should be in bound", isControl},
    };
    const cstring names[] = {"main_parser"_cs, "main_control"_cs, "main_deparser"_cs};
    for (unsigned i = 0; i < 3; i++) {
        auto &binding = bindings[i];
        binding.value = package->findParameterValue(names[i]);
        if (binding.value == nullptr) {
            modelError(binding.missing, package);
            return false;
        }
        if (!binding.rightKind(binding.value)) {
            modelError(binding.wrongKind, package);
            return false;
        }
    }
    const auto *parser = bindings[0].value;
    const auto *control = bindings[1].value;
    const auto *deparser = bindings[2].value;
    const auto *parserDecl = parser->to<IR::ParserBlock>()->container;
    const auto *controlDecl = control->to<IR::ControlBlock>()->container;
    const auto *deparserDecl = deparser->to<IR::ControlBlock>()->container;
    // The NIC runs the pipeline and the deparser as two blocks of their own,
    // each converted from its own declaration.
    if (controlDecl == deparserDecl) {
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: control %2% cannot be both 'main_control' and 'main_deparser' on VESKA",
              package->node, controlDecl->name.name);
        return false;
    }
    auto &kinds = pna()->blockKinds;
    kinds.emplace(parserDecl, PARSER);
    kinds.emplace(controlDecl, PIPELINE);
    kinds.emplace(deparserDecl, DEPARSER);
    structure->pipelineControls.insert(controlDecl->name.name);
    structure->nonPipelineControls.insert(deparserDecl->name.name);
    return false;
}

// ----------------------------------------------------------------------------
// Inspection

void InspectPnaProgram::addHeaderType(const IR::Type_StructLike *type) {
    if (const auto *hu = type->to<IR::Type_HeaderUnion>()) {
        for (const auto *field : hu->fields) {
            const auto *ht = typeMap->getType(field, true)->to<IR::Type_Header>();
            INTERNAL_CHECK_NULL(ht);
            addHeaderType(ht);
        }
        structure->headerUnionTypes.emplace(hu->name.name, hu);
    } else if (const auto *header = type->to<IR::Type_Header>()) {
        if (!structure->headerTypes.emplace(header->name.name, header).second) return;
        // The NIC keeps every header's validity in a hidden field of that
        // name, which keys and expressions would read instead.
        for (const auto *field : header->fields)
            if (field->controlPlaneName() == "$valid$")
                error(ErrorType::ERR_UNSUPPORTED,
                      "%1%: VESKA keeps a header's validity in a field named $valid$: no "
                      "header field may take that name",
                      field);
    } else if (const auto *st = type->to<IR::Type_Struct>()) {
        structure->metadataTypes.emplace(st->name.name, st);
    }
}

void InspectPnaProgram::addHeaderInstance(const IR::Type_StructLike *type, cstring name,
                                          bool unionMember) {
    const auto *variable = new IR::Declaration_Variable(IR::ID(name), type);
    if (unionMember) {
        // The union's own instances are "union.member"; this copy only
        // must not take a name another instance has.
        if (structure->metadata.count(name) != 0 || structure->headerUnions.count(name) != 0)
            return;
    } else if (memberCopies.erase(name) != 0) {
        structure->headers.erase(name);
    }
    if (type->is<IR::Type_Header>()) {
        if (structure->headers.emplace(name, variable).second && unionMember)
            memberCopies.insert(name);
    } else if (type->is<IR::Type_Struct>())
        structure->metadata.emplace(name, variable);
    else if (type->is<IR::Type_HeaderUnion>())
        structure->headerUnions.emplace(name, variable);
}

void InspectPnaProgram::addTypesAndInstances(const IR::Type_StructLike *type, bool isHeader) {
    for (const auto *field : type->fields) {
        const auto *ft = typeMap->getType(field, true);
        const auto *st = ft->to<IR::Type_StructLike>();
        if (st == nullptr) continue;
        if (isHeader && st->is<IR::Type_Struct>()) {
            error(ErrorType::ERR_INVALID,
                  "Type %1% should only contain headers, header stacks, or header unions", type);
            return;
        }
        addHeaderType(st);
    }
    for (const auto *field : type->fields) {
        const auto *ft = typeMap->getType(field, true);
        cstring name = field->controlPlaneName();
        if (ft->is<IR::Type_StructLike>() || ft->is<IR::Type_Array>())
            claimInstanceName(type, field);
        if (const auto *header = ft->to<IR::Type_Header>()) {
            addHeaderInstance(header, name);
        } else if (const auto *hu = ft->to<IR::Type_HeaderUnion>()) {
            for (const auto *member : hu->fields) {
                const auto *memberType = typeMap->getType(member, true)->to<IR::Type_Header>();
                addHeaderInstance(memberType, member->controlPlaneName(), true);
            }
            structure->headerUnionTypes.emplace(hu->name.name, hu);
            addHeaderInstance(hu, name);
        } else if (const auto *st = ft->to<IR::Type_Struct>()) {
            structure->metadataTypes.emplace(st->name.name, st);
            addHeaderInstance(st, name);
        } else if (const auto *stack = ft->to<IR::Type_Array>()) {
            addStackInstances(stack, name, field);
        } else {
            cstring scalar = refMap->newName(type->name.name.string() + "." +
                                             field->name.name.string());
            if (ft->is<IR::Type_Bits>() || ft->is<IR::Type_Boolean>() ||
                ft->is<IR::Type_Error>())
                structure->scalarMetadataFields.emplace(field, scalar);
            else if (ft->is<IR::Type_Varbits>())
                // The scalars header holds fixed-width fields only: a varbit
                // has a place in a header alone. Quoted as written: a field
                // of a nested struct has the flattened name.
                Util::errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                                     "%1%%2%: VESKA does not support a metadata field of type %3%",
                                     field, ft->toString());
            else
                INTERNAL_BUG("%1%: Unhandled type for %2%", ft, field);
        }
    }
}

void InspectPnaProgram::claimInstanceName(const IR::Type_StructLike *owner,
                                          const IR::StructField *field) {
    cstring name = field->controlPlaneName();
    claimInstanceName(owner, field, name);
    // A stack's elements are instances of their own, named by index, and so
    // are a union's members, named after the union: a header given such a
    // name would be the same instance as the element or the member.
    const auto *type = typeMap->getType(field, true);
    auto claimMembers = [&](const IR::Type *unionType, cstring unionName) {
        if (const auto *hu = unionType->to<IR::Type_HeaderUnion>())
            for (const auto *member : hu->fields)
                claimInstanceName(owner, field,
                                  cstring(unionName.string() + "." +
                                          member->controlPlaneName().string()));
    };
    claimMembers(type, name);
    if (const auto *stack = type->to<IR::Type_Array>()) {
        const auto *element = typeMap->getTypeType(stack->elementType, true);
        for (size_t i = 0; i < stack->getSize(); i++) {
            claimInstanceName(owner, field, elementName(name, i));
            claimMembers(element, elementName(name, i));
        }
    }
}

void InspectPnaProgram::claimInstanceName(const IR::Type_StructLike *owner,
                                          const IR::StructField *field, cstring name) {
    // The NIC fills and reads the standard metadata under these names.
    for (const char *standard : {"pna_main_parser_input_metadata", "pna_main_input_metadata",
                                 "pna_main_output_metadata"}) {
        if (name == standard) {
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: VESKA names the standard metadata %2%: no header or metadata field may "
                  "take that name",
                  field, name);
            return;
        }
    }
    // The instance is named by the field, and the parameters of every block
    // that shares the struct lead to the same field again.
    auto [entry, fresh] = instanceFields.emplace(name, std::make_pair(owner, field));
    const auto &[firstOwner, firstField] = entry->second;
    if (!fresh && (firstOwner->name != owner->name || firstField->name != field->name))
        error(ErrorType::ERR_DUPLICATE, "%1%: conflicting control plane name: %2%", field,
              firstField);
}

void InspectPnaProgram::addStackInstances(const IR::Type_Array *stack, cstring name,
                                          const IR::Node *where) {
    // Elements are headers or header unions, each an instance of its own; a
    // union element's members follow with the unions.
    const auto *elementType = typeMap->getTypeType(stack->elementType, true);
    if (!elementType->is<IR::Type_Header>() && !elementType->is<IR::Type_HeaderUnion>()) {
        // A variable of the compiler's (a copy, a field of a struct local
        // taken apart) has no name in the program: it is quoted by place.
        const auto *variable = where->to<IR::Declaration_Variable>();
        if (variable != nullptr && !variable->name.srcInfo.isValid())
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%VESKA supports stacks of headers only, not of %2%", where->srcInfo,
                  elementType->toString());
        else
            // A field is quoted as written: one of a nested struct has the
            // flattened name.
            Util::errorQuoting(ErrorType::ERR_UNSUPPORTED,
                               "%1%%2%: VESKA supports stacks of headers only, not of %3%", where,
                               where->srcInfo,
                               where->is<IR::StructField>() ? Util::writtenText(where->srcInfo)
                                                            : cstring(),
                               elementType->toString());
        return;
    }
    const auto *element = elementType->to<IR::Type_StructLike>();
    addHeaderType(element);
    auto size = static_cast<unsigned>(stack->getSize());
    for (unsigned i = 0; i < size; i++)
        addHeaderInstance(element, elementName(name, i));
    structure->headerStacks.emplace(name, PortableProgramStructure::Stack{element, size});
}

bool InspectPnaProgram::preorder(const IR::Parameter *parameter) {
    // An extern's parameters describe no storage of the pipeline: only
    // the arguments of its calls do, and those are converted where used.
    // So do those of an abstract method an instance implements.
    if (findContext<IR::Method>() != nullptr) return false;
    if (findContext<IR::Function>() != nullptr &&
        findContext<IR::Declaration_Instance>() != nullptr)
        return false;
    const auto *type = typeMap->getType(parameter, true);
    const auto *st = type->to<IR::Type_StructLike>();
    if (st == nullptr) return false;
    if (st->is<IR::Type_Header>()) {
        if (structure->headerTypes.count(st->name.name) != 0) return false;
    } else if (st->is<IR::Type_Struct>()) {
        if (structure->metadataTypes.count(st->name.name) != 0) return false;
    } else if (st->is<IR::Type_HeaderUnion>()) {
        if (structure->headerUnionTypes.count(st->name.name) != 0) return false;
    }
    cstring declared = parameter->type->toString();
    if (isStandardMetadata(declared)) {
        addHeaderType(st);
        addHeaderInstance(st, cstring(declared.string().substr(0, declared.size() - 2)));
    }
    addTypesAndInstances(st, isHeaders(st));
    return false;
}

bool InspectPnaProgram::preorder(const IR::Declaration_Variable *variable) {
    // The pipeline lays a parser's or control's own variables out as fields
    // that start at 0: the front end moves another initial value into the
    // body, and without that pass it would be lost.
    const auto *owner = getContext();
    if (owner != nullptr && owner->node->is<IR::IndexedVector<IR::Declaration>>())
        owner = owner->parent;
    const auto *initial = variable->initializer;
    bool zero = initial != nullptr && ((initial->is<IR::Constant>() &&
                                        initial->to<IR::Constant>()->value == 0) ||
                                       (initial->is<IR::BoolLiteral>() &&
                                        !initial->to<IR::BoolLiteral>()->value));
    if (initial != nullptr && !zero && owner != nullptr &&
        (owner->node->is<IR::P4Control>() || owner->node->is<IR::P4Parser>()))
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: a parser's or control's own variable is given its initial value only by "
              "MoveInitializers, which cannot be excluded here",
              variable);
    const auto *type = typeMap->getType(variable, true);
    cstring name = refMap->newName("scalars");
    // An error local, such as the code a verify picks at run time, is a
    // scalar field of the error's width like any error field.
    if (type->is<IR::Type_Bits>() || type->is<IR::Type_Boolean>() ||
        type->is<IR::Type_Error>()) {
        structure->scalars.emplace(name, variable);
    } else if (type->is<IR::Type_Header>() || type->is<IR::Type_Struct>() ||
               type->is<IR::Type_HeaderUnion>()) {
        // The converters name a header, header union or struct local by its
        // own name (a struct one that stays, such as the parameters given
        // whole to add_entry; a union one, such as the copy of a union passed
        // to a function): it needs an instance of that name, or its
        // references would dangle.
        const auto *structLike = type->to<IR::Type_StructLike>();
        addHeaderType(structLike);
        addHeaderInstance(structLike, variable->name.name);
    } else if (const auto *stack = type->to<IR::Type_Array>()) {
        // A stack local (the copy of a stack passed to a function) is named
        // by its elements and as a stack, like a stack in the headers.
        addStackInstances(stack, variable->name.name, variable);
    } else if (type->is<IR::Type_SpecializedCanonical>()) {
        // A struct type with type arguments has fields the front end's
        // specialization has not made concrete: there is nothing to lay out.
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: a variable of a generic type is laid out only once the front end has "
              "specialized the type (P4::PassRepeated), which cannot be excluded here",
              variable);
    } else if (type->is<IR::Type_Varbits>()) {
        // A varbit value lives only in a header on this target: a local one
        // would be named by the JSON without any instance holding it.
        // A variable of the compiler's (the copy of a value it computes
        // apart) has no name in the program: the value is quoted by place.
        if (variable->name.srcInfo.isValid())
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: VESKA does not support a variable-length value outside a header",
                  variable);
        else
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%VESKA does not support a variable-length value outside a header; "
                  "this use copies the value into a variable",
                  variable->srcInfo);
    }
    return false;
}

void InspectPnaProgram::postorder(const IR::P4Parser *parser) {
    auto found = pna()->blockKinds.find(parser);
    if (found == pna()->blockKinds.end() || found->second != PARSER) return;
    structure->parsers.emplace("main_parser"_cs, parser);
    // The headers and the metadata are laid out from a struct's fields, one
    // instance or scalar each; the main blocks share their types, so the
    // parser's parameters stand for all three.
    const auto &parameters = parser->getApplyParameters()->parameters;
    const char *roles[] = {"headers", "metadata"};
    const IR::Type_Struct *types[2] = {nullptr, nullptr};
    for (size_t i = 0; i < 2 && i + 1 < parameters.size(); i++) {
        const auto *parameter = parameters.at(i + 1);
        const auto *type = typeMap->getType(parameter, true);
        types[i] = type->to<IR::Type_Struct>();
        if (types[i] == nullptr) {
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: VESKA supports only a struct as the type of the main blocks' %2%, not %3%",
                  parameter, roles[i], type->toString());
        }
    }
    // Two parameters of one struct type (with fields) would share its
    // instances and scalars.
    if (types[0] != nullptr && types[1] != nullptr && types[0]->name == types[1]->name &&
        !types[0]->fields.empty()) {
        const auto *headers = parameters.at(1);
        const auto *metadata = parameters.at(2);
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: VESKA lays out the headers and the metadata by the fields of their types: "
              "metadata of the headers' type %2% would be the same storage as the headers, and "
              "a write to a field of %3% would change the same field of %4%",
              metadata, types[1]->name.name, metadata->name.name, headers->name.name);
    }
}

void InspectPnaProgram::postorder(const IR::P4Control *control) {
    auto found = pna()->blockKinds.find(control);
    if (found == pna()->blockKinds.end()) return;
    if (found->second == PIPELINE)
        structure->pipelines.emplace("main_control"_cs, control);
    else if (found->second == DEPARSER)
        structure->deparsers.emplace("main_deparser"_cs, control);
}

}  // namespace P4::VESKA
