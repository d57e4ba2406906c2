/*
 * Turns an evaluated PNA program into the JSON description of a pipeline. PnaNicBackend::convert
 * drives the work: it binds the package's blocks to their roles, rewrites and re-evaluates the
 * program, binds again, collects types and instances, and has ConvertPnaToJson write the document.
 * The steps share one PnaProgramStructure, a local of convert, which earlier steps fill and later
 * ones read, so their order matters. PnaNicExpressionConverter supplies the JSON for standard
 * metadata fields and counter types while the code is written.
 */
#include "backends/veska/pna_nic/pnaNic.h"

#include "backends/common/discoverStructure.h"
#include "backends/veska/common/control.h"
#include "backends/veska/common/deparser.h"
#include "backends/veska/common/helpers.h"
#include "backends/veska/common/lowerExpressions.h"
#include "backends/veska/common/neverValidHeaders.h"
#include "backends/veska/common/parser.h"
#include "backends/veska/pna_nic/lowerSelectByDirection.h"
#include "backends/veska/pna_nic/removeComplexExpressions.h"
#include "backends/veska/pna_nic/unpassedParameters.h"
#include "frontends/common/constantFolding.h"
#include "frontends/p4/cloner.h"
#include "frontends/p4/evaluator/evaluator.h"
#include "frontends/p4/simplify.h"
#include "frontends/p4/strengthReduction.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/unusedDeclarations.h"
#include "ir/pass_manager.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4 {

// Emplace keeps the first value recorded for a node, so reaching a block twice changes nothing. A
// null value is recorded but not visited. Visiting a nested parser block leads back here through
// its preorder, so inner parsers are recorded at any depth.
void BuildResourceMap::addValues(const IR::InstantiatedBlock *block, bool nested) {
    resourceMap->emplace(block->getContainer()->getNode(), block);
    for (const auto &entry : block->constantValue) {
        resourceMap->emplace(entry.first, entry.second);
        if (nested && entry.second != nullptr && entry.second->is<IR::Block>())
            visit(entry.second->to<IR::Block>());
    }
}

// Returning false in these overloads stops the default walk, so blocks are reached only through
// the explicit visits that start at the main package. Without a main package nothing is recorded.
bool BuildResourceMap::preorder(const IR::ToplevelBlock *toplevel) {
    if (const auto *main = toplevel->getMain()) visit(main);
    return false;
}

bool BuildResourceMap::preorder(const IR::PackageBlock *package) {
    for (const auto &entry : package->constantValue)
        if (entry.second != nullptr && entry.second->is<IR::Block>())
            visit(entry.second->to<IR::Block>());
    return false;
}

bool BuildResourceMap::preorder(const IR::ParserBlock *parser) {
    addValues(parser, true);
    return false;
}

bool BuildResourceMap::preorder(const IR::ControlBlock *control) {
    // The converters look up instance declarations only, all of which a
    // control's own values hold.
    addValues(control, false);
    return false;
}

}  // namespace P4

namespace P4::VESKA {

// ----------------------------------------------------------------------------
// Expressions

Util::IJson *PnaNicExpressionConverter::convertParam(const IR::Parameter *param,
                                                     cstring fieldName) {
    cstring typeName = param->type->toString();
    if (typeName.isNullOrEmpty()) return nullptr;
    if (typeName == "PNA_CounterType_t") {
        auto *result = new Util::JsonObject();
        result->emplace("name", param->toString());
        result->emplace("type", "hexstr");
        unsigned code;
        if (fieldName == "BYTES") {
            code = 0;
        } else if (fieldName == "PACKETS") {
            code = 1;
        } else if (fieldName == "PACKETS_AND_BYTES") {
            code = 2;
        } else {
            error(ErrorType::ERR_MODEL,
                  "%1%: Exptected a PNA_CounterType_t\nInvalid metadata parameter value for PNA",
                  fieldName);
            return nullptr;
        }
        // An enum declares no width: its members count as 32 bits.
        const auto *type = typeMap->getType(param, false);
        // With false, getType returns null for an unknown type instead of failing, hence the null
        // test. An enum that has already been replaced by bit<N> gives N.
        unsigned width =
            type != nullptr && type->is<IR::Type_Bits>() ? type->width_bits() : 32;
        result->emplace("value", stringRepr(code, (width + 31) / 32));
        return result;
    }
    if (cstring instance = standardMetadataInstance(param); !instance.isNullOrEmpty()) {
        auto *result = new Util::JsonObject();
        result->emplace("type", "field");
        auto *value = mkArrayField(result, "value"_cs);
        value->append(instance);
        value->append(fieldName);
        return result;
    }
    // Null without an error: the parameter is of neither kind and has no special encoding here.
    return nullptr;
}

// Looks for the block position that holds this very parameter node. The comparison is by pointer,
// so param has to come from the same version of the program as the blocks InspectPnaProgram stored
// in structure. A parameter of equal name and type declared elsewhere, such as an action's, does
// not match.
cstring PnaNicExpressionConverter::standardMetadataInstance(const IR::Parameter *param) const {
    // The package binds the standard metadata by place in the main blocks'
    // signatures: a typedef of its type names it as well, and the program's
    // own metadata may have the same type and is still a struct apart.
    struct Place {
        const IR::ParameterList *parameters;
        size_t index;
        const char *instance;
    };
    // A role with no block gives null, which the loop below skips. The lambda is generic because
    // one map holds parsers and the others controls.
    auto applyParameters = [](const auto &blocks, cstring role) -> const IR::ParameterList * {
        auto found = blocks.find(role);
        return found == blocks.end() ? nullptr : found->second->getApplyParameters();
    };
    const auto *parser = applyParameters(structure->parsers, "main_parser"_cs);
    const auto *control = applyParameters(structure->pipelines, "main_control"_cs);
    const auto *deparser = applyParameters(structure->deparsers, "main_deparser"_cs);
    // Indexes count from 0, so 3 is the fourth parameter. The control's and the deparser's fourth
    // parameters map to one instance, so both blocks name the same storage.
    const Place places[] = {
        {parser, 3, "pna_main_parser_input_metadata"},
        {control, 2, "pna_main_input_metadata"},
        {control, 3, "pna_main_output_metadata"},
        {deparser, 3, "pna_main_output_metadata"},
    };
    for (const auto &place : places) {
        // The size is tested before at(), which throws when out of range: a control with three
        // parameters is skipped for index 3 but can still match at index 2.
        if (place.parameters == nullptr || place.parameters->parameters.size() <= place.index ||
            place.parameters->parameters.at(place.index) != param)
            continue;
        // The instance holds the fields of the type pna.p4 declares there.
        const auto *type = typeMap->getType(param, true)->to<IR::Type_Struct>();
        // The type map sees through a typedef to the struct itself. For control index 2 that
        // struct has to be named pna_main_input_metadata_t, the instance name plus "_t"; with any
        // other type the result is empty and convertParam returns null.
        if (type == nullptr || type->name.name != cstring(std::string(place.instance) + "_t"))
            return cstring::empty;
        return cstring(place.instance);
    }
    return cstring::empty;
}

// ----------------------------------------------------------------------------
// Code generation

void PnaCodeGenerator::createParsers(ConversionContext *ctxt,
                                     PortableProgramStructure *structure) {
    auto *converter = new ParserConverter(ctxt, "main_parser"_cs);
    converter->setName("ParserConverter");
    // The lookup by at() throws when the role is absent, so this method and the two below may run
    // only after InspectPnaProgram has stored the main blocks.
    structure->parsers.at("main_parser"_cs)->apply(*converter);
}

void PnaCodeGenerator::createControls(ConversionContext *ctxt,
                                      PortableProgramStructure *structure) {
    auto *converter = new ControlConverter<Standard::Arch::PNA>(ctxt, "main_control"_cs, true);
    converter->setName("ControlConverter");
    structure->pipelines.at("main_control"_cs)->apply(*converter);
}

void PnaCodeGenerator::createDeparsers(ConversionContext *ctxt,
                                       PortableProgramStructure *structure) {
    auto *converter = new DeparserConverter(ctxt, "main_deparser"_cs);
    converter->setName("DeparserConverter");
    structure->deparsers.at("main_deparser"_cs)->apply(*converter);
}

// The pass keeps bare pointers to its arguments, so they have to stay valid until the program has
// been walked.
ConvertPnaToJson::ConvertPnaToJson(ReferenceMap *refMap, TypeMap *typeMap,
                                   const IR::ToplevelBlock *toplevel, JsonObjects *json,
                                   PortableProgramStructure *structure)
    : refMap(refMap), typeMap(typeMap), toplevel(toplevel), json(json), structure(structure) {
    INTERNAL_CHECK(refMap != nullptr, "Null refMap");
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    INTERNAL_CHECK(toplevel != nullptr, "Null toplevel");
    INTERNAL_CHECK(json != nullptr, "Null json");
    codeGenerator = new PnaCodeGenerator(32);
}

// The program node is the root of the walk, so this runs once. The error count tested halfway is
// cumulative: an error reported by an earlier pass ends the conversion there as well.
void ConvertPnaToJson::postorder(const IR::P4Program *) {
    // The names the scalars instance and its type get, which are "scalars"
    // and "scalars_t" only when no name of the program took them first.
    auto *conv = new PnaNicExpressionConverter(refMap, typeMap, structure,
                                               PortableCodeGenerator::scalarsName(structure),
                                               PortableCodeGenerator::scalarsTypeName(structure));
    auto *ctxt = new ConversionContext(refMap, typeMap, toplevel, 0, structure, conv, json);
    codeGenerator->createErrors(ctxt, structure);
    codeGenerator->createTypes(ctxt, structure);
    codeGenerator->createHeaders(ctxt, structure);
    codeGenerator->createScalars(ctxt, structure);
    // The code refers to the fields laid out above: one the target cannot
    // lay out (of width 0) leaves nothing for it to name.
    if (errorCount() > 0) return;
    codeGenerator->createExterns();
    codeGenerator->createParsers(ctxt, structure);
    codeGenerator->createActions(ctxt, structure);
    codeGenerator->createControls(ctxt, structure);
    codeGenerator->createDeparsers(ctxt, structure);
    codeGenerator->createGlobals(ctxt);
    keepNeverValidHeadersAsMetadata(json);
}

// ----------------------------------------------------------------------------
// The driver

Backend::Backend(const VESKAOptions &options, ReferenceMap *refMap, TypeMap *typeMap,
                 const EnumMap *enumMap)
    : refMap(refMap), typeMap(typeMap), enumMap(enumMap), json(new JsonObjects()) {
    refMap->setIsV1(options.isv1());
}

// Gives up by returning early, without a result code: when there is no main package, when a
// lowering fails, or when errors are pending after the second binding. The document then has no
// program info, which is added only at the end.
void PnaNicBackend::convert(const IR::ToplevelBlock *tlb) {
    INTERNAL_CHECK(tlb != nullptr, "Null tlb");
    PnaProgramStructure structure(refMap, typeMap);
    ParsePnaArchitecture parseArchitecture(&structure);

    const auto *main = tlb->getMain();
    if (main == nullptr) return;
    // Only a warning: a package with another name is still converted if it has the three
    // parameters the binding looks up.
    if (main->type->name != "PNA_NIC")
        warning(ErrorType::WARN_INVALID,
                "%1%: the main package should be called PNA_NIC; are you using the wrong "
                "architecture?",
                main->type->name);
    // The first binding has to precede the simplify list, whose two policies read the control
    // names it stores. They hold pointers to the sets and consult them only when the passes run.
    main->apply(parseArchitecture);

    static const RemoveUnusedPolicy removeUnused;
    // Loose statements are first wrapped in actions, and the action calls then moved into tables;
    // the deparser's are left alone through SkipControls. Type checking is repeated after rewrites
    // because new nodes have no entry in the type map until then. Complex expressions are removed
    // only in the main control, and the control flow is simplified again after that.
    PassManager simplify = {
        new ClearTypeMap(typeMap),
        new SynthesizeActions(refMap, typeMap, new SkipControls(&structure.nonPipelineControls)),
        new MoveActionsToTables(refMap, typeMap),
        new TypeChecking(refMap, typeMap),
        new SimplifyControlFlow(typeMap, true),
        new LowerExpressions(typeMap),
        new PassRepeated({new ConstantFolding(typeMap), new StrengthReduction(typeMap)}),
        new TypeChecking(refMap, typeMap),
        new PnaRemoveComplexExpressions(typeMap, new ProcessControls(&structure.pipelineControls)),
        new SimplifyControlFlow(typeMap, true),
        new RemoveAllUnusedDeclarations(removeUnused),
        new CloneSharedExpressions(),
        new ClearTypeMap(typeMap),
    };
    auto *evaluator = new EvaluatorPass(refMap, typeMap);
    // The block is fetched in a step of its own because it exists only after the evaluator has
    // run. If the list stops earlier, toplevel stays null, which is tested after the list is
    // applied.
    simplify.addPasses({evaluator, [this, evaluator]() { toplevel = evaluator->getToplevelBlock(); }});
    simplify.addDebugHook(options.getDebugHook(), false);
    // Apart from the list, so that the list's passes keep their numbers in
    // the dumps.
    LowerSelectByDirection lowerSelectByDirection(refMap, typeMap);
    const auto *lowered = tlb->getProgram()->apply(lowerSelectByDirection);
    if (lowered == nullptr) return;
    // Here main is still the package block of the incoming program, as the rewritten program has
    // not been evaluated yet.
    BindUnpassedParameters bindUnpassed(refMap, main);
    if (bindUnpassed.any()) {
        // Compares with a snapshot, so only errors raised by this pass stop the work: with 2
        // before and 2 after it goes on, with 3 after it returns.
        auto errors = errorCount();
        lowered = lowered->apply(bindUnpassed);
        if (lowered == nullptr || errorCount() > errors) return;
    }
    // The returned program is not needed: the evaluated block leads to the final one through
    // getProgram.
    lowered->apply(simplify);
    if (toplevel == nullptr) return;

    // Built only now because its keys are node pointers, and the passes above replace the nodes
    // they change.
    BuildResourceMap buildResourceMap(&structure.resourceMap);
    toplevel->apply(buildResourceMap);
    main = toplevel->getMain();
    if (main == nullptr) return;
    // Blocks are bound again for the same reason: blockKinds is keyed by declaration, and
    // InspectPnaProgram would not find a rewritten block under its old node. The binding clears
    // that map first, while the sets of control names just receive the same names again.
    main->apply(parseArchitecture);
    if (errorCount() > 0) return;

    const auto *program = toplevel->getProgram();
    auto *discover = new DiscoverStructure(&structure);
    auto *inspect = new InspectPnaProgram(refMap, typeMap, &structure);
    // The order is fixed: the converter reads the blocks, types and instances that the two passes
    // before it collect in structure.
    PassManager toJson = {
        discover,
        inspect,
        new ConvertPnaToJson(refMap, typeMap, toplevel, json, &structure),
    };
    // Members are written in the order of their declaration, each with the number its enum's
    // representation gives it.
    for (const auto &entry : *enumMap) {
        for (const auto *member : entry.first->members)
            json->add_enum(entry.first->name.name, member->name.name,
                           entry.second->indexOf(member->name.name));
    }
    program->apply(toJson);
    json->add_program_info(cstring(options.inputFile.string()));
    json->add_meta_info();
}

}  // namespace P4::VESKA
