/*
 * Turns collected P4_14 objects into a P4_16 program for v1model by appending IR nodes to one
 * shared vector, declarations. loadModel has to put the model's own declarations there first;
 * create then adds types, the metadata and headers structs, externs, parser, controls, deparser,
 * checksum controls and main. That order matters because P4_16 wants a name declared before it is
 * used. Top-level names share allNames, so a newly invented one should come from makeUniqueName.
 * Problems are reported as errors, and create checks the error count between phases and returns
 * null once it is not zero.
 */
#include "frontends/p4-14/fromv1.0/programStructure.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "frontends/common/compiler_options.h"
#include "frontends/common/parser_options.h"
#include "frontends/parsers/parserDriver.h"
#include "frontends/p4/reservedWords.h"
#include "frontends/p4-14/fromv1.0/converters.h"
#include "frontends/p4-14/fromv1.0/expressionConverter.h"
#include "ir/annotations.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4::P4V1 {

// The tables handed allNames draw on one name space across object kinds, while fieldLists and
// actionSelectors get null and stay outside it. Field list names therefore need their own clash
// handling, as createTypes does for the enum member none.
ProgramStructure::ProgramStructure()
    : v1model(V1Model::instance),
      p4lib(P4CoreLibrary::instance()),
      types(&allNames),
      metadata(&allNames),
      headers(&allNames),
      stacks(&allNames),
      controls(&allNames),
      parserStates(&allNames),
      tables(&allNames),
      actions(&allNames),
      counters(&allNames),
      registers(&allNames),
      meters(&allNames),
      // A profile is a top-level instance: a taken name (an action's,
      // v1model's `meter`) would clash with it.
      actionProfiles(&allNames),
      fieldLists(nullptr),
      fieldListCalculations(&allNames),
      actionSelectors(nullptr),
      externTypes(&allNames),
      externs(&allNames),
      valueSets(&allNames),
      declarations(new IR::Vector<IR::Node>()) {
    // With the P4_16 keywords entered as taken, makeUniqueName steps past them: a base that is a
    // keyword comes back with a suffix.
    for (cstring word : reservedWords) allNames.emplace(word, 0);
    // Not keywords, but the parser's built-in states: a P4_14 parser
    // function may be named so.
    allNames.emplace(IR::ParserState::accept, 0);
    allNames.emplace(IR::ParserState::reject, 0);
}

// Returns the base itself when it is free, else the first free of base_0, base_1 and so on, and
// reserves the result. With tmp and tmp_0 taken, the answer is tmp_1. Because of the reservation,
// two calls with the same base never give the same name.
cstring ProgramStructure::makeUniqueName(cstring base) {
    cstring name = base;
    for (int n = 0; allNames.count(name) != 0; ++n)
        name = cstring(base.string() + "_" + std::to_string(n));
    LOG3(" make unique name " << name);
    allNames.emplace(name, 0);
    return name;
}

// A temporary must avoid action parameter names too, which are kept in a separate set. A rejected
// candidate stays reserved in allNames, and that is what moves the loop on: if tmp is a parameter
// name, the first try reserves tmp and the second yields tmp_0.
cstring ProgramStructure::makeActionTemporaryName(cstring base) {
    cstring name = makeUniqueName(base);
    while (actionParameterNames.count(name) != 0) name = makeUniqueName(base);
    return name;
}

// Reserves the names that the v1model library and the generated code use, so that names made
// unique afterwards avoid them. It has to run before P4_14 objects are given output names. A new
// fixed name in the output belongs in this list, ahead of the closing null that ends the loop.
void ProgramStructure::populateOutputNames() {
    static const char *used[] = {
        "packet_in", "packet_out", "NoAction", "exact", "ternary", "lpm", "range", "selector",
        "verify_checksum", "verify_checksum_with_payload", "update_checksum",
        "update_checksum_with_payload", "CounterType", "MeterType", "HashAlgorithm", "CloneType",
        "counter", "direct_counter", "meter", "direct_meter", "register", "action_profile",
        "action_selector", "random", "digest", "mark_to_drop", "hash", "resubmit",
        "resubmit_preserving_field_list", "recirculate", "recirculate_preserving_field_list",
        "clone", "clone3", "clone_preserving_field_list", "truncate", "V1Switch", "main",
        "headers", "metadata", "computeChecksum", "verifyChecksum", "ParserImpl",
        "DeparserImpl", "packet", "hdr", "meta",
        // Every converted table has this property, which an action named so
        // in its list would resolve to.
        "default_action", nullptr};
    for (const char **name = used; *name != nullptr; ++name) {
        // emplace leaves an existing entry as it is, so a name that is already taken does no harm
        // here.
        allNames.emplace(cstring(*name), 0);
        generatedNames.emplace(cstring(*name));
    }
}

IR::Vector<IR::Annotation> ProgramStructure::addGlobalNameAnnotation(
    cstring name, const IR::Vector<IR::Annotation> &annotations) {
    return IR::Annotations::maybeAddNameAnnotation(annotations, cstring("." + name.string()));
}

// Preprocesses and parses a P4_16 file and appends its top-level objects to declarations. Any
// failure returns early with nothing appended, so callers learn of it through the error count.
void ProgramStructure::include(cstring file, cstring ppoptions) {
    // Files are remembered by name alone, and before they are read: a second call returns at once
    // even if its preprocessor options differ or the first attempt failed.
    if (!includedFiles.insert(file).second) return;
    // An empty value is a directory too: the current one.
    const char *fromEnvironment = std::getenv("QZM_16_INCLUDE_PATH");
    // The environment variable, when set, replaces the built-in include path instead of being
    // searched in addition to it.
    std::filesystem::path directory = fromEnvironment ? fromEnvironment : p4includePath;
    std::filesystem::path path = directory / file.string_view();

    CompilerOptions options("Compile a P4 program");
    if (!ppoptions.isNull())
        options.preprocessorOptions =
            cstring(options.preprocessorOptions.string() + " " + ppoptions.string());
    options.languageVersion = CompilerOptions::FrontendVersion::P4_16;
    options.inputFile = path;
    // Earlier errors stop the work here, because the error count is global and the check after
    // parsing could not tell old errors from new ones.
    if (errorCount() > 0) return;
    auto stream = options.preprocess();
    if (!stream) return;
    const auto *program = P4ParserDriver::parse(stream->get(), path.string(), 1);
    stream->reset();
    if (program == nullptr || errorCount() > 0) return;
    // Appending keeps the order of the file, so declarations that build on earlier ones still
    // follow them.
    for (const auto *declaration : program->objects) declarations->push_back(declaration);
}

// Must run before create, whose output refers to the model's types and externs by name.
void ProgramStructure::loadModel() {
    include(v1model.file, cstring(std::string("-DV1MODEL_VERSION=") + V1Model::versionCurrent));
    cstring standard = v1model.standardMetadataType.name;
    // The standard metadata type comes from the included model and reaches controls as a parameter
    // of its own. Entering it in these sets keeps createTypes from declaring it a second time and
    // createStructures from adding it as a field of the metadata or headers struct.
    metadataTypesExcluded.insert(standard);
    metadataTypesInHeaders.insert(standard);
    headerTypesExcluded.insert(standard);
    headerTypesInHeaders.insert(standard);
    parameterTypes.insert(standard);
}

namespace {

// Reports each field list that contains itself, directly or through others
// (a calculation among its elements stands for the lists of its input), once
// per cycle: the conversion of such a list would never end.
void checkFieldListCycles(const NamedObjectTable<IR::FieldList> &fieldLists,
                          const NamedObjectTable<IR::FieldListCalculation> &calculations) {
    // Open marks a list on the current depth-first path, Done one whose elements have all been
    // followed. Meeting an Open list closes a cycle; meeting a Done one is plain sharing and no
    // error.
    enum class State { Open, Done };
    std::map<const IR::FieldList *, State> states;
    // With a containing b and b containing a, visit(a) opens a, then b, finds a still Open and
    // reports a. It does not descend into a again, so the walk ends even on cyclic input. The
    // lambda calls itself, which is why it is held in a std::function and not in auto.
    std::function<void(const IR::FieldList *)> visit = [&](const IR::FieldList *list) {
        states.emplace(list, State::Open);
        for (const auto *element : list->fields) {
            const auto *path = element->to<IR::PathExpression>();
            if (path == nullptr) continue;
            // A field list takes precedence over a calculation of the same name. A calculation can
            // name several input lists, and each that exists is followed; unknown names are passed
            // over here.
            std::vector<const IR::FieldList *> nestedLists;
            if (const auto *nested = fieldLists.get(path->path->name.name))
                nestedLists.push_back(nested);
            else if (const auto *calculation = calculations.get(path->path->name.name))
                if (calculation->input != nullptr)
                    for (const auto &name : calculation->input->names)
                        if (const auto *nested = fieldLists.get(name.name))
                            nestedLists.push_back(nested);
            for (const auto *nested : nestedLists) {
                auto it = states.find(nested);
                if (it == states.end())
                    visit(nested);
                else if (it->second == State::Open)
                    error(ErrorType::ERR_INVALID, "%1%: field list contains itself",
                          nested->name);
            }
        }
        states[list] = State::Done;
    };
    fieldLists.forEach([&](const IR::FieldList *list, cstring) {
        // Lists already reached through another list are not started again, which keeps a cycle
        // from being reported once per member.
        if (states.count(list) == 0) visit(list);
    });
}

}  // namespace

// Declares the types the later phases refer to: the enum of preserved field lists, metadata
// structs, register layouts, then header types. Field list cycles are checked first, ahead of any
// conversion of the lists.
void ProgramStructure::createTypes() {
    checkFieldListCycles(fieldLists, fieldListCalculations);
    // The enum exists only if some field list is preserved.
    if (!preservedFieldLists.empty()) {
        // The index travels as bit<8>: member values must fit it.
        if (preservedFieldLists.size() > 255) {
            // Value 0 is taken by the none member, which leaves 1 to 255 for lists. A 256th list
            // would need the value 256, which bit<8> cannot hold.
            error(ErrorType::ERR_OVERLIMIT, "%1%: more than 255 preserved field lists",
                  (*preservedFieldLists.begin())->name);
            return;
        }
        fieldListsEnum = makeUniqueName("FieldLists"_cs);
        std::set<cstring> listNames;
        for (const auto *list : preservedFieldLists) listNames.insert(list->name.name);
        // Enum members form their own scope, so this name has to be free among the lists only:
        // with a list called none, the zero member becomes none_0.
        cstring none = "none"_cs;
        for (int n = 0; listNames.count(none) != 0; ++n)
            none = cstring("none_" + std::to_string(n));
        IR::IndexedVector<IR::SerEnumMember> members;
        members.push_back(new IR::SerEnumMember(IR::ID(none), new IR::Constant(0u)));
        // Values follow the iteration order of preservedFieldLists: the first list gets 1, the
        // second 2.
        unsigned value = 1;
        for (const auto *list : preservedFieldLists)
            members.push_back(new IR::SerEnumMember(list->srcInfo, list->name,
                                                    new IR::Constant(value++)));
        declarations->push_back(new IR::Type_SerEnum(IR::ID(fieldListsEnum),
                                                     IR::Type_Bits::get(8, false), members));
    }
    // Holds the types already declared, so that several instances of one type yield one
    // declaration.
    std::unordered_set<const IR::Type *> converted;
    metadata.forEach([&](const IR::HeaderOrMetadata *instance, cstring) {
        INTERNAL_CHECK(instance->type != nullptr, "Null type");
        cstring typeName = instance->type->externalName();
        // Types the model declares, or that are passed as parameters, must not be declared again.
        // The lookup uses the external name, the one the program gave.
        if (metadataTypesInHeaders.count(typeName) != 0 || parameterTypes.count(typeName) != 0)
            return;
        createType(instance->type, false, &converted);
    });
    registers.forEach([&](const IR::Register *reg, cstring) {
        // A register without a layout has plain bit cells and needs no type here.
        if (reg->layout.name.isNullOrEmpty()) return;
        const auto *type = types.get(reg->layout.name);
        if (type == nullptr || converted.count(type) != 0) return;
        if (type->is<IR::Type_Struct>()) {
            registerLayoutType.emplace(reg->layout.name, createType(type, false, &converted));
        } else if (type->is<IR::Type_Header>()) {
            // A header type used as a layout gets a struct with the same fields. Its name is
            // fresh, so it can stand beside the header declaration of the same type, and @name
            // keeps the layout name. registerLayoutType then leads from the layout name to the new
            // struct.
            auto *layout = new IR::Type_Struct(
                type->srcInfo, IR::ID(makeUniqueName(type->name.name)),
                IR::Annotations::maybeAddNameAnnotation(type->annotations, reg->layout.name),
                type->fields);
            checkHeaderType(layout, false);
            LOG3("Added type " << dbp(layout) << " named " << layout->name.name << " from "
                               << dbp(type));
            declarations->push_back(layout);
            registerLayoutType.emplace(reg->layout.name, layout->name.name);
        } else {
            INTERNAL_BUG("%1%: unexpected type", type);
        }
    });
    converted.clear();
    headers.forEach([&](const IR::Header *instance, cstring) {
        INTERNAL_CHECK(instance->type != nullptr, "Null type");
        cstring typeName = instance->type->externalName();
        if (headerTypesInHeaders.count(typeName) != 0 || parameterTypes.count(typeName) != 0)
            return;
        createType(instance->type, true, &converted);
    });
    // Stack elements are headers too. They share the converted set with the plain headers, so a
    // type used by both is declared once.
    stacks.forEach([&](const IR::HeaderStack *stack, cstring) {
        INTERNAL_CHECK(stack->type != nullptr, "Null type");
        createType(stack->type, true, &converted);
    });
}

// Converts one type, declares it under its output name and returns that name. The header flag
// chooses between header and struct when the type is rebuilt, and decides whether varbit fields
// are accepted.
cstring ProgramStructure::createType(const IR::Type_StructLike *type, bool header,
                                     std::unordered_set<const IR::Type *> *converted) {
    if (converted->count(type) != 0) return type->name.name;
    // Marked before the conversion starts, so a repeated request for the same type finds it
    // already taken care of.
    converted->insert(type);
    cstring newName = types.get(type);
    TypeConverter converter(this);
    const auto *result = type->apply(converter)->checkedTo<IR::Type_StructLike>();
    // The output name differs from the P4_14 one when that was taken. The type is then rebuilt
    // under the new name, with the old one kept in @name for the control plane.
    if (result->name.name != newName) {
        auto annotations = IR::Annotations::maybeAddNameAnnotation(type->annotations,
                                                                   type->name.name);
        if (header)
            result = new IR::Type_Header(result->srcInfo, IR::ID(newName), annotations,
                                         result->fields);
        else
            result = new IR::Type_Struct(result->srcInfo, IR::ID(newName), annotations,
                                         result->fields);
    }
    // Recorded under the external name, so a lookup by the program's own name finds the converted
    // header, renamed or not.
    if (header) finalHeaderType.emplace(type->externalName(), result);
    checkHeaderType(result, !header);
    LOG3("Added type " << dbp(result) << " named " << newName << " from " << dbp(type));
    declarations->push_back(result);
    converted->insert(result);
    return newName;
}

// Checks that fields are bit types, or varbit in headers. It reports and carries on, so one pass
// shows all bad fields of a type; the caller still declares the type and create stops later on the
// error count.
void ProgramStructure::checkHeaderType(const IR::Type_StructLike *type, bool metadata) {
    LOG3("Checking " << dbp(type) << " " << (metadata ? "M" : "H"));
    for (const auto *field : type->fields) {
        if (field->type->is<IR::Type_Varbits>()) {
            if (metadata)
                error(ErrorType::ERR_INVALID, "%1%: varbit types illegal in metadata", field);
            // A varbit field is settled at this point; falling through would report it a second
            // time as an unexpected type.
            continue;
        }
        // bool, int and the like are the program's error, not ours.
        if (!field->type->is<IR::Type_Bits>())
            error(ErrorType::ERR_INVALID, "%1%: unexpected type", field);
    }
}

// Builds the two structs that v1model passes between its blocks: one field per metadata instance,
// and one per header and header stack. The types are referenced by output name, so createTypes
// must have run.
void ProgramStructure::createStructures() {
    auto makeField = [](const IR::HeaderOrMetadata *instance, const IR::Type *type) {
        return new IR::StructField(instance->name.srcInfo, instance->name,
                                   addGlobalNameAnnotation(instance->name.name,
                                                           instance->annotations),
                                   type);
    };
    // Uses the name from the types table, not the P4_14 name, since createType may have declared
    // the type under another one.
    auto typeNameOf = [this](const IR::Type_StructLike *type) {
        return new IR::Type_Name(type->name.srcInfo,
                                 new IR::Path(IR::ID(type->name.srcInfo, types.get(type))));
    };
    auto *meta = new IR::Type_Struct(IR::ID(v1model.metadataType.name));
    metadata.forEach([&](const IR::HeaderOrMetadata *instance, cstring) {
        INTERNAL_CHECK(instance->type != nullptr, "Null type");
        // Excluded types, such as standard metadata, are passed separately and get no field.
        if (metadataTypesExcluded.count(types.get(instance->type)) != 0) return;
        // A warning is enough: the two instances land in different structs, so their fields do not
        // collide.
        if (const auto *header = headers.get(instance->name.name)) {
            // Named by their names: the instances print only their class.
            IR::ID metadataName(instance->srcInfo, instance->name.name);
            IR::ID headerName(header->srcInfo, header->name.name);
            warning(ErrorType::WARN_DUPLICATE,
                    "%1%: header and metadata instances %2% with the same name", &metadataName,
                    &headerName);
        }
        meta->fields.push_back(makeField(instance, typeNameOf(instance->type)));
    });
    declarations->push_back(meta);
    auto *hdrs = new IR::Type_Struct(IR::ID(v1model.headersType.name));
    headers.forEach([&](const IR::Header *instance, cstring) {
        INTERNAL_CHECK(instance->type != nullptr, "Null type");
        if (headerTypesExcluded.count(types.get(instance->type)) != 0) return;
        hdrs->fields.push_back(makeField(instance, typeNameOf(instance->type)));
    });
    stacks.forEach([&](const IR::HeaderStack *stack, cstring) {
        INTERNAL_CHECK(stack->type != nullptr, "Null type");
        // A stack becomes an array field: a stack of 4 vlan_t headers gives vlan_t[4].
        auto *array = new IR::Type_Array(stack->name.srcInfo, typeNameOf(stack->type),
                                         new IR::Constant(stack->size));
        hdrs->fields.push_back(makeField(stack, array));
    });
    declarations->push_back(hdrs);
}

// Builds the type of a control and, as a side effect, points conversionContext at its parameters.
// Expressions converted afterwards refer to these parameters, so the call must come before the
// body of the control is converted.
const IR::Type_Control *ProgramStructure::controlType(IR::ID name) {
    auto *params = new IR::ParameterList();
    // Adds an inout parameter and returns a reference to it. The calls below fix the parameter
    // order: headers, metadata, standard metadata.
    auto parameter = [&](cstring paramName, cstring typeName) {
        auto *param = new IR::Parameter(IR::ID(paramName), IR::Direction::InOut,
                                        new IR::Type_Name(new IR::Path(IR::ID(typeName))));
        params->parameters.push_back(param);
        return paramReference(param);
    };
    // The parameter names come from the ingress model whatever control is being built.
    const auto &ingressModel = v1model.ingress;
    conversionContext->headersRef =
        parameter(ingressModel.headers.name, v1model.headersType.name);
    conversionContext->metadataRef =
        parameter(ingressModel.metadata.name, v1model.metadataType.name);
    conversionContext->standardMetadataRef =
        parameter(ingressModel.standardMetadata.name, v1model.standardMetadataType.name);
    return new IR::Type_Control(name, params);
}

namespace {

// P4_14 lets fields, instances and field lists take names that P4_16
// reserves. Each such name takes one free among all member names of the
// program, everywhere it is used; a field keeps the P4_14 name in @name for
// the control plane.
class RenameReservedMembers : public Transform {
    // Maps each reserved member name in use to its replacement; filled in the constructor and then
    // read by the visitors.
    std::map<cstring, cstring> renamed;

 public:
    // Gathers names from the declarations as they are now, so the pass must be constructed after
    // the last declaration has been added.
    explicit RenameReservedMembers(const IR::Vector<IR::Node> &declarations) {
        setName("RenameReservedMembers");
        std::set<cstring> taken;
        struct Names : public Inspector {
            std::set<cstring> *taken;
            explicit Names(std::set<cstring> *taken) : taken(taken) {}
            void postorder(const IR::StructField *field) override { taken->insert(field->name.name); }
            void postorder(const IR::SerEnumMember *member) override {
                taken->insert(member->name.name);
            }
        } names(&taken);
        declarations.apply(names);
        for (cstring name : taken) {
            // A table's apply is a member too; P4_14 has no field of that name.
            if (reservedWords.count(name) == 0 || name == "apply") continue;
            cstring newName;
            // The null start value forces a first round. A reserved name x becomes x_0, or x_1 if
            // some member is already called x_0; a candidate must be neither in use nor reserved.
            for (int n = 0; newName.isNull() || taken.count(newName) != 0 ||
                            reservedWords.count(newName) != 0;
                 ++n)
                newName = cstring(name.string() + "_" + std::to_string(n));
            renamed.emplace(name, newName);
        }
        for (const auto &[name, newName] : renamed) taken.insert(newName);
    }
    // Lets create skip the traversal when there is nothing to rename.
    bool any() const { return !renamed.empty(); }

    const IR::Node *postorder(IR::StructField *field) override {
        auto it = renamed.find(field->name.name);
        if (it == renamed.end()) return field;
        auto annotations =
            IR::Annotations::maybeAddNameAnnotation(field->annotations, field->name.name);
        return new IR::StructField(field->srcInfo, IR::ID(field->name.srcInfo, it->second),
                                   annotations, field->type);
    }
    const IR::Node *postorder(IR::SerEnumMember *member) override {
        auto it = renamed.find(member->name.name);
        if (it != renamed.end()) member->name = IR::ID(member->name.srcInfo, it->second);
        return member;
    }
    // Matches by member name alone, whatever the expression before the dot, which is why
    // replacements are chosen for the whole program and not per struct.
    const IR::Node *postorder(IR::Member *member) override {
        auto it = renamed.find(member->member.name);
        if (it != renamed.end()) member->member = IR::ID(member->member.srcInfo, it->second);
        return member;
    }
};

}  // namespace

// Runs the phases in dependency order and returns the finished program, or null after errors.
const IR::P4Program *ProgramStructure::create(Util::SourceInfo source) {
    createTypes();
    createStructures();
    createExterns();
    // The flag is up just while the parser is built, so code called from there can tell parser
    // conversion from the rest.
    convertingParser = true;
    createParser();
    convertingParser = false;
    // Errors from the type, struct, extern and parser phases are gathered and end the work here,
    // before controls are built on top of them.
    if (errorCount() != 0) return nullptr;
    createControls();
    if (errorCount() != 0) return nullptr;
    createDeparser();
    createChecksumVerifications();
    createChecksumUpdates();
    createMain();
    if (errorCount() != 0) return nullptr;
    auto *program = new IR::P4Program(source, *declarations);
    // Runs last, because only now are all field declarations and their uses in the list.
    RenameReservedMembers rename(*declarations);
    if (rename.any()) program = program->apply(rename)->checkedTo<IR::P4Program>()->clone();
    program->validate();
    return program;
}

// Declares the switch instance, main. Its constructor arguments are positional: parser, checksum
// verification, ingress, egress, checksum update, deparser.
void ProgramStructure::createMain() {
    auto *emptyArgs = new IR::Vector<IR::Argument>();
    auto construct = [emptyArgs](IR::ID name) {
        return new IR::Argument(new IR::ConstructorCallExpression(
            new IR::Type_Name(new IR::Path(name)), emptyArgs));
    };
    auto *args = new IR::Vector<IR::Argument>();
    // The names of these three controls are read below, so their create methods must have run
    // first.
    INTERNAL_CHECK(verifyChecksums && updateChecksums && deparser,
                   "createMain before the checksum controls and the deparser");
    args->push_back(construct(IR::ID(v1model.parser.name)));
    args->push_back(construct(verifyChecksums->name));
    // By their output names: a control is renamed when its P4_14 name is
    // taken in the output. A derived structure may have set only the names.
    cstring ingressName = ingress != nullptr ? controls.get(ingress) : ingressReference.name;
    args->push_back(construct(IR::ID(ingressReference.srcInfo, ingressName)));
    // Without an egress control in the program, the model's own egress name is used.
    args->push_back(
        construct(IR::ID(egressName.isNullOrEmpty() ? v1model.egress.name : egressName)));
    args->push_back(construct(updateChecksums->name));
    args->push_back(construct(deparser->name));
    auto *result = new IR::Declaration_Instance(
        IR::ID(IR::P4Program::main), new IR::Type_Name(new IR::Path(IR::ID(v1model.sw.name))),
        args);
    result->validate();
    declarations->push_back(result);
}

// Header and stack names are tested before metadata, so a name that is both a header and a
// metadata instance counts as a header. A name in none of the tables is an internal error.
bool ProgramStructure::isHeader(const IR::ConcreteHeaderRef *reference) const {
    cstring name = reference->ref->name.name;
    if (headers.contains(name) || stacks.contains(name)) return true;
    if (metadata.contains(name)) return false;
    INTERNAL_BUG("Unexpected reference %1%", reference);
}

namespace {

// One node per header, so that every mention of a header meets in the
// header-order graph.
class HeaderRepresentation {
    const IR::Expression *hdrsParam;
    // The maps own the identity of the nodes: the graph compares expressions by pointer, so two
    // extracts of ipv4 must yield the same Member object or they would become two unrelated graph
    // nodes.
    std::map<cstring, const IR::Expression *> headerMembers;
    std::map<cstring, const IR::Expression *> fakeHeaders;
    std::map<const IR::Expression *, std::map<int, const IR::Expression *>> stackElements;
    std::map<const IR::Expression *, const IR::Expression *> nextElements;

 public:
    explicit HeaderRepresentation(const IR::Expression *hdrsParam) : hdrsParam(hdrsParam) {
        INTERNAL_CHECK(hdrsParam != nullptr, "Null hdrsParam");
    }

    // Returns the shared node for an extract operand: a member of the headers parameter, an
    // indexed stack element, or the next element of a stack. After a user error it returns the
    // stack node, so the caller can go on.
    const IR::Expression *getHeader(const IR::Expression *expression) {
        INTERNAL_CHECK(expression != nullptr, "Null expression");
        if (const auto *ref = expression->to<IR::ConcreteHeaderRef>()) {
            cstring name = ref->ref->name.name;
            auto &node = headerMembers[name];
            if (node == nullptr) node = new IR::Member(hdrsParam, IR::ID(name));
            return node;
        }
        // The stack itself is resolved through the same method, so its node is shared and can
        // serve as the key of the element maps.
        if (const auto *item = expression->to<IR::HeaderStackItemRef>()) {
            const auto *stack = getHeader(item->base_);
            if (const auto *path = item->index_->to<IR::PathExpression>()) {
                // The one symbolic index accepted is next; other indexes have to be constants.
                if (path->path->name.name != IR::Type_Array::next) {
                    error(ErrorType::ERR_EXPRESSION, "%1%: Illegal extract stack expression",
                          path);
                    return stack;
                }
                auto &node = nextElements[stack];
                if (node == nullptr) node = new IR::Member(stack, IR::Type_Array::next);
                return node;
            }
            const auto *index = item->index_->to<IR::Constant>();
            INTERNAL_CHECK(index != nullptr, "%1%: expected a constant", item->index_);
            // The index becomes an int key, so a value that is negative or too large for int is
            // refused before the conversion.
            if (!index->fitsInt() || index->value < 0) {
                error(ErrorType::ERR_EXPRESSION, "%1%: Illegal extract stack expression",
                      item->index_);
                return stack;
            }
            auto &node = stackElements[stack][index->value.convert_to<int>()];
            if (node == nullptr) node = new IR::ArrayIndex(stack, index);
            return node;
        }
        INTERNAL_BUG("%1%: Unexpected expression in 'extract'", expression);
    }

    // Stands for a parser function that extracts nothing, so that order passes through it. If a
    // extracts eth, b nothing and c ipv4, the edges run from eth to b to ipv4. The literal is
    // dropped before emission.
    const IR::Expression *getFakeHeader(cstring name) {
        auto &node = fakeHeaders[name];
        if (node == nullptr) node = new IR::StringLiteral(name);
        return node;
    }
};

}  // namespace

// Plain v1model case: packet and headers parameters, no extra locals, and an editor that returns
// the body unchanged.
void ProgramStructure::createDeparser() {
    auto *packet = new IR::Parameter(IR::ID(v1model.deparser.packet.name), IR::Direction::None,
                                     new IR::Type_Name(new IR::Path(IR::ID(p4lib.packetOut.name))));
    auto *headers = new IR::Parameter(
        IR::ID(v1model.deparser.headers.name), IR::Direction::In,
        new IR::Type_Name(new IR::Path(IR::ID(v1model.headersType.name))));
    conversionContext->headersRef = paramReference(headers);
    createDeparserInternal(IR::ID(v1model.deparser.name), packet, headers, {}, {},
                           [](IR::BlockStatement *body) { return body; });
}

// Derives the emit order from the parser. Extracted headers become graph nodes, edges follow the
// order of extraction within and across parser functions, and a sort of that graph gives the
// sequence. bodyEditor may change or replace the block of emits before the control is built.
void ProgramStructure::createDeparserInternal(
    IR::ID name, const IR::Parameter *packetParam, const IR::Parameter *headersParam,
    std::vector<const IR::Parameter *> extraParams, IR::IndexedVector<IR::Declaration> extraLocals,
    std::function<IR::BlockStatement *(IR::BlockStatement *)> bodyEditor) {
    INTERNAL_CHECK(static_cast<bool>(bodyEditor), "Null bodyEditor");
    HeaderRepresentation representation(paramReference(headersParam));
    CallGraph<const IR::Expression *> headerOrder("headerOrder"_cs);
    auto edge = [&](const IR::Expression *from, const IR::Expression *to) {
        // A header that follows itself is a stack filled in a loop.
        if (from == to && from->is<IR::Member>()) return;
        headerOrder.calls(from, to);
    };
    // The node where a function is entered: its first extracted header, or its placeholder when it
    // extracts nothing.
    auto firstHeader = [&](cstring function) {
        auto it = extracts.find(function);
        if (it == extracts.end()) return representation.getFakeHeader(function);
        INTERNAL_CHECK(!it->second.empty(), "empty vector in extracts");
        return representation.getHeader(it->second.at(0));
    };
    for (cstring function : parsers.nodes) {
        const auto *successors = parsers.getCallees(function);
        // After the extracts, last is the node the function is left by, and the edges to its
        // successors start there. In a function extracting eth then vlan, the successors hang on
        // vlan.
        const IR::Expression *last = nullptr;
        auto it = extracts.find(function);
        if (it != extracts.end()) {
            INTERNAL_CHECK(!it->second.empty(), "empty vector in extracts");
            for (const auto *operand : it->second) {
                const auto *header = representation.getHeader(operand);
                if (last != nullptr) edge(last, header);
                last = header;
            }
        } else {
            last = representation.getFakeHeader(function);
        }
        if (successors == nullptr) continue;
        for (cstring successor : *successors) edge(last, firstHeader(successor));
    }
    const auto *start = firstHeader(IR::ParserState::start);
    // Packets also enter at the functions marked as entry points: what they
    // extract is emitted too. The sort starts at start, so that the order of
    // the headers it reaches is the one a program without entry points gets;
    // read backwards, the headers only entry points extract come before
    // them, the entry points in name order.
    std::vector<const IR::Expression *> starts{start};
    for (auto it = parserStates.byName.rbegin(); it != parserStates.byName.rend(); ++it) {
        const auto &[name, function] = *it;
        if (name == IR::ParserState::start) continue;
        for (const auto *annotation : function->annotations)
            if (annotation->name.name == "packet_entry") {
                // One push per function is enough, however many such annotations it carries.
                starts.push_back(firstHeader(name));
                break;
            }
    }
    std::vector<const IR::Expression *> order;
    if (headerOrder.sort(starts, order))
        warning(ErrorType::WARN_ORDERING,
                "%1%: the order of headers in deparser is not uniquely determined by parser!",
                start);
    auto *body = new IR::BlockStatement();
    // The sort yields later headers first, so the walk goes backwards to emit them in parse order.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const auto *node = *it;
        if (node->is<IR::StringLiteral>()) continue;
        // A member of a member is the next element of a stack. next has no meaning when emitting,
        // so the whole stack is emitted in its place.
        if (const auto *member = node->to<IR::Member>())
            if (member->expr->is<IR::Member>()) node = member->expr;
        auto *method = new IR::Member(paramReference(packetParam), p4lib.packetOut.emit.name);
        auto *args = new IR::Vector<IR::Argument>();
        args->push_back(new IR::Argument(node));
        body->components.push_back(
            new IR::MethodCallStatement(new IR::MethodCallExpression(method, args)));
    }
    body = bodyEditor(body);
    auto *params = new IR::ParameterList();
    params->parameters.push_back(packetParam);
    params->parameters.push_back(headersParam);
    // Extra parameters follow packet and headers, in the order given.
    for (const auto *param : extraParams) params->parameters.push_back(param);
    auto *type = new IR::Type_Control(name, params);
    auto *control = new IR::P4Control(name, type, extraLocals, body);
    // createMain takes the name of the deparser from this field, so it must be set before main is
    // built.
    deparser = control;
    declarations->push_back(control);
}

}  // namespace P4::P4V1
