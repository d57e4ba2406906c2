#ifndef TEST_UNIT_BACKEND_CONVERSION_FIXTURE_H_
#define TEST_UNIT_BACKEND_CONVERSION_FIXTURE_H_

// A small PNA program taken through the front end, typed and evaluated, with
// the back end's index filled the way structure discovery fills it, and a
// conversion context over a fresh output document.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "backends/common/portableProgramStructure.h"
#include "backends/veska/common/JsonObjects.h"
#include "backends/veska/common/action.h"
#include "backends/veska/common/control.h"
#include "backends/veska/common/deparser.h"
#include "backends/veska/common/parser.h"
#include "backends/veska/common/expression.h"
#include "backends/veska/common/helpers.h"
#include "frontends/common/compiler_options.h"
#include "frontends/common/constantFolding.h"
#include "frontends/common/parser_options.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/evaluator/evaluator.h"
#include "frontends/p4/frontend.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "frontends/parsers/parserDriver.h"
#include "test/unit/frontend/p4_text.h"
#include "test/unit/ir/diagnostics_capture.h"

namespace P4::Test {

/// The target hook of the converter: no parameter is encoded specially.
class PlainExpressionConverter : public VESKA::ExpressionConverter {
 public:
    using ExpressionConverter::ExpressionConverter;
    Util::IJson *convertParam(const IR::Parameter *, cstring) override { return nullptr; }
};

/// What discovery and inspection record, as far as the converters read it.
class FillStructure : public Inspector {
    PortableProgramStructure *structure;
    const TypeMap *typeMap;

    void addScalars(const IR::Type_Struct *type) {
        for (const auto *field : type->fields)
            structure->scalarMetadataFields.emplace(
                field, cstring(type->name.name.string() + "." + field->name.name.string()));
    }

 public:
    FillStructure(PortableProgramStructure *structure, const TypeMap *typeMap)
        : structure(structure), typeMap(typeMap) {}
    bool preorder(const IR::P4Action *action) override {
        structure->actions.emplace(action, findContext<IR::P4Control>());
        unsigned index = 0;
        for (const auto *p : action->parameters->parameters)
            structure->parameterIndex.emplace(p, index++);
        return false;
    }
    void postorder(const IR::ParameterList *list) override {
        unsigned index = 0;
        for (const auto *p : list->parameters) {
            structure->parameterIndex.emplace(p, index++);
            structure->nonActionParameters.emplace(p);
        }
    }
    void postorder(const IR::Type_Error *type) override {
        unsigned code = 0;
        for (const auto *member : type->members) structure->errorCodes.emplace(member, code++);
    }
    void postorder(const IR::Declaration_MatchKind *kinds) override {
        for (const auto *kind : kinds->members) structure->matchKinds.insert(kind->name.name);
    }
    void postorder(const IR::Type_Struct *type) override {
        // The converters meet the fields of the type map's types.
        addScalars(type);
        if (const auto *known = typeMap->getTypeType(type, false))
            if (const auto *st = known->to<IR::Type_Struct>()) addScalars(st);
    }
};

inline void fillResources(PortableProgramStructure *structure, const IR::Block *block) {
    for (const auto &entry : block->constantValue) {
        structure->resourceMap.emplace(entry.first, entry.second);
        if (const auto *inner = entry.second ? entry.second->to<IR::Block>() : nullptr)
            fillResources(structure, inner);
    }
}

class Conversion {
 public:
    Diagnostics diagnostics;
    CompilerOptions options{"test"};
    const IR::P4Program *program = nullptr;
    ReferenceMap refMap;
    TypeMap typeMap;
    const IR::ToplevelBlock *toplevel = nullptr;
    PortableProgramStructure structure{&refMap, &typeMap};
    PlainExpressionConverter *conv = nullptr;
    VESKA::JsonObjects *json = nullptr;
    VESKA::ConversionContext *ctx = nullptr;

    /// Front end, types, evaluation and the index; false on any failure.
    bool load(const std::string &text) {
        // Declarations of the shipped include files are the system's own.
        p4includePath = QZM_P4INCLUDE_DIR;
        auto run = preprocessProgram(text);
        if (run.status != 0) return false;
        std::istringstream in(run.out);
        program = P4ParserDriver::parse(in, "test.p4");
        if (program == nullptr) return false;
        // Dead-write removal would take the tested assignments away; the
        // inliners would copy the tested actions under other names.
        options.excludeFrontendPasses = true;
        // The expression and specialization passes would reshape the tested bodies.
        for (const char *name : {"SimplifyDefUse", "Inline", "InlineActions", "LocalizeAllActions",
                                 "RemoveActionParameters", "InlineFunctions", "SideEffectOrdering",
                                 "P4::PassRepeated", "SpecializeAll", "P4::RemoveOpAssign",
                                 "RemoveDontcareArgs", "StructInitializers", "P4::DefaultValues",
                                 "InstantiateDirectCalls"})
            options.frontendPassesToExclude.push_back(cstring(name));
        program = FrontEnd().run(options, program);
        if (program == nullptr || diagnostics.errors() != 0) return false;
        // The back end's own list folds what the front end leaves.
        ConstantFolding folding(&typeMap, false);
        program = program->apply(folding);
        if (program == nullptr) return false;
        typeMap.clear();
        TypeChecking typeChecking(&refMap, &typeMap, true);
        program = program->apply(typeChecking);
        if (program == nullptr) return false;
        Evaluator evaluator(&refMap, &typeMap);
        program->apply(evaluator);
        toplevel = evaluator.getToplevelBlock();
        if (toplevel == nullptr || diagnostics.errors() != 0) return false;
        FillStructure fill(&structure, &typeMap);
        program->apply(fill);
        fillResources(&structure, toplevel);
        conv = new PlainExpressionConverter(&refMap, &typeMap, &structure, "scalars"_cs, "scalars_t"_cs);
        json = new VESKA::JsonObjects();
        ctx = new VESKA::ConversionContext(&refMap, &typeMap, toplevel, 0, &structure, conv,
                                           json);
        return true;
    }

    /// The container bound to the package parameter `name` of main.
    template <class T>
    const T *bound(const char *name) const {
        const auto *block = toplevel->getMain()->getParameterValue(cstring(name));
        if (const auto *parser = block->to<IR::ParserBlock>())
            return parser->container->template to<T>();
        if (const auto *control = block->to<IR::ControlBlock>())
            return control->container->template to<T>();
        return nullptr;
    }

    /// Every action, in the index's order, as the code generator does.
    void convertActions() {
        VESKA::ActionConverter converter(ctx, true);
        for (const auto &entry : structure.actions) entry.first->apply(converter);
    }
    void convertParser() {
        VESKA::ParserConverter converter(ctx, "main_parser"_cs);
        bound<IR::P4Parser>("main_parser")->apply(converter);
    }
    void convertControl() {
        VESKA::ControlConverter<VESKA::Standard::Arch::PNA> converter(ctx, "main_control"_cs,
                                                                      true);
        bound<IR::P4Control>("main_control")->apply(converter);
    }
    void convertDeparser() {
        VESKA::DeparserConverter converter(ctx, "main_deparser"_cs);
        bound<IR::P4Control>("main_deparser")->apply(converter);
    }

    template <class T>
    const T *find(cstring name) const {
        const T *found = nullptr;
        forAllMatching<T>(program, [&](const T *node) {
            if (found == nullptr && (node->name.name == name || node->name.originalName == name))
                found = node;
        });
        return found;
    }
};

/// A PNA program from its pieces: `types` declares headers_t and meta_t,
/// the main parser P holds `states`, the main control C holds `control`
/// (locals and its apply block), and the deparser D applies `deparser`.
inline std::string pnaProgram(const std::string &types, const std::string &control,
                              const std::string &deparser = "pkt.emit(hdr.eth);",
                              const std::string &states =
                                  "state start { pkt.extract(hdr.eth); transition accept; }") {
    return "#include <core.p4>\n#include <pna.p4>\n" + types +
           "\nparser P(packet_in pkt, out headers_t hdr, inout meta_t meta,\n"
           "         in pna_main_parser_input_metadata_t istd) {\n" +
           states +
           "\n}\ncontrol C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t "
           "istd,\n          inout pna_main_output_metadata_t ostd) {\n" +
           control +
           "\n}\ncontrol D(packet_out pkt, inout headers_t hdr, in meta_t meta,\n"
           "          in pna_main_output_metadata_t ostd) {\n    apply {\n" +
           deparser + "\n    }\n}\nPNA_NIC(P(), C(), D()) main;\n";
}

/// Compact JSON text, for comparing small values.
inline std::string text(const Util::IJson *json) {
    if (json == nullptr) return "null";
    std::ostringstream out;
    json->serialize(out);
    std::string result;
    bool inString = false;
    for (char c : out.str()) {
        if (c == '"') inString = !inString;
        if (!inString && (c == ' ' || c == '\n')) continue;
        result += c;
    }
    return result;
}

inline bool startsWith(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace P4::Test

#endif  // TEST_UNIT_BACKEND_CONVERSION_FIXTURE_H_
