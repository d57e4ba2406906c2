#include "frontends/p4/frontend.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string_view>

#include "frontends/common/constantFolding.h"
#include "frontends/p4/actionsInlining.h"
#include "frontends/p4/checkConstants.h"
#include "frontends/p4/checkCoreMethods.h"
#include "frontends/p4/checkNamedArgs.h"
#include "frontends/p4/checkShadowing.h"
#include "frontends/p4/createBuiltins.h"
#include "frontends/p4/defaultArguments.h"
#include "frontends/p4/defaultValues.h"
#include "frontends/p4/deprecated.h"
#include "frontends/p4/dontcareArgs.h"
#include "frontends/p4/duplicateActionControlPlaneNameCheck.h"
#include "frontends/p4/entryPriorities.h"
#include "frontends/p4/evaluator/evaluator.h"
#include "frontends/p4/functionsInlining.h"
#include "frontends/p4/hierarchicalNames.h"
#include "frontends/p4/inlining.h"
#include "frontends/p4/instantiateDirectCalls.h"
#include "frontends/p4/leftOutDefaults.h"
#include "frontends/p4/localizeActions.h"
#include "frontends/p4/metrics/metricsPassManager.h"
#include "frontends/p4/moveConstructors.h"
#include "frontends/p4/moveDeclarations.h"
#include "frontends/p4/moveInitializers.h"
#include "frontends/p4/parseAnnotations.h"
#include "frontends/p4/parserControlFlow.h"
#include "frontends/p4/redundantParsers.h"
#include "frontends/p4/removeOpAssign.h"
#include "frontends/p4/removeParameters.h"
#include "frontends/p4/removeReturns.h"
#include "frontends/p4/resetHeaders.h"
#include "frontends/p4/setHeaders.h"
#include "frontends/p4/sideEffectOrdering.h"
#include "frontends/p4/simplify.h"
#include "frontends/p4/simplifyDefUse.h"
#include "frontends/p4/simplifyParsers.h"
#include "frontends/p4/simplifySwitch.h"
#include "frontends/p4/specializeAll.h"
#include "frontends/p4/specializeGenericFunctions.h"
#include "frontends/p4/specializeGenericTypes.h"
#include "frontends/p4/switchAddDefault.h"
#include "frontends/p4/staticAssert.h"
#include "frontends/p4/strengthReduction.h"
#include "frontends/p4/structInitializers.h"
#include "frontends/p4/tableKeyNames.h"
#include "frontends/p4/toP4/toP4.h"
#include "frontends/p4/typeChecking/bindVariables.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "frontends/p4/uniqueNames.h"
#include "frontends/p4/uselessCasts.h"
#include "frontends/p4/validateParsedProgram.h"
#include "frontends/p4/validateStringAnnotations.h"
#include "lib/error.h"
#include "lib/nullstream.h"
#include "lib/written_text.h"

namespace P4 {

const cstring staticAssertMethodName = cstring("static_assert");

namespace {

/// Visits nothing: a named point of the pass list, for dumps.
class NoVisit : public Inspector {
 public:
    bool preorder(const IR::P4Program*) override { return false; }
};

/// Switches the shared type map's strict-struct flag, which tells
/// struct-like types apart by name, around a type inference.
class SetStrictStruct : public NoVisit {
    TypeMap* typeMap;
    bool strict;

 public:
    SetStrictStruct(TypeMap* typeMap, bool strict) : typeMap(typeMap), strict(strict) {}
    Visitor::profile_t init_apply(const IR::Node* root) override {
        typeMap->strictStruct = strict;
        return Inspector::init_apply(root);
    }
};

/// After the first round of folding and control-flow simplification.
class FrontEndDump : public NoVisit {
 public:
    FrontEndDump() { setName("FrontEndDump"); }
};

/// The very end of the front end.
class FrontEndLast : public NoVisit {
 public:
    FrontEndLast() { setName("FrontEndLast"); }
};

/// Writes the parsed program back as P4 into the "--pp" file.
class PrettyPrint : public Inspector {
    std::filesystem::path ppFile;
    std::filesystem::path inputFile;

 public:
    explicit PrettyPrint(const CompilerOptions& options)
        : ppFile(options.prettyPrintFile), inputFile(options.inputFile) {
        setName("PrettyPrint");
    }
    bool preorder(const IR::P4Program* program) override {
        if (ppFile.empty()) return false;
        // A file that cannot be opened is reported, and the text is discarded.
        std::ostream* out = openResultFile(ppFile, true);
        {
            ToP4 printer(out, false, inputFile);
            program->apply(printer);
        }
        closeOutputFile(out, ppFile);
        return false;
    }
};

/// Repeated case labels of a switch, as written, before type inference.
class ValidateSwitchStatements : public Inspector {
    /// Where the case's label names a constant: folded by now, the label
    /// holds the value at the constant's declaration, and the case is
    /// where the program wrote the name. Invalid for other labels.
    static Util::SourceInfo writtenName(const IR::SwitchCase* switchCase) {
        const auto& at = switchCase->srcInfo;
        if (!at.isValid() || at.getSources() == nullptr) return {};
        auto start = at.getStart();
        std::string_view line = at.getSources()->getLine(start.getLineNumber());
        unsigned end = start.getColumnNumber();
        while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) ||
                                     line[end] == '_' || line[end] == '.'))
            ++end;
        Util::SourceInfo name(at.getSources(), start,
                              Util::SourcePosition(start.getLineNumber(), end));
        return Util::writtenConstantName(switchCase->label->srcInfo, at, name);
    }

    static void reportRepeat(const IR::SwitchCase* repeat, const IR::SwitchCase* first) {
        auto repeatAt = writtenName(repeat);
        auto firstAt = writtenName(first);
        if (!repeatAt.isValid() && !firstAt.isValid()) {
            error(ErrorType::ERR_INVALID, "%1%: duplicate case label %2%", repeat->label,
                  first->label);
            return;
        }
        // Named by what was written, at the cases: the constant's
        // declaration is one place for every switch that repeats it.
        auto place = [](const Util::SourceInfo& written, const IR::Expression* label) {
            return written.isValid() ? written : label->srcInfo;
        };
        auto text = [](const Util::SourceInfo& written, const IR::Expression* label) {
            return written.isValid() ? Util::writtenText(written) : label->toString();
        };
        error(ErrorType::ERR_INVALID, "%1%%2%: duplicate case label %3%%4%",
              place(repeatAt, repeat->label), text(repeatAt, repeat->label),
              text(firstAt, first->label), place(firstAt, first->label));
    }

 public:
    bool preorder(const IR::SwitchStatement* statement) override {
        const IR::Expression* lastDefault = nullptr;
        const auto& cases = statement->cases;
        // Only labels of one name, one value or one member (E.A) can be
        // equivalent: each is compared with the later ones of its group,
        // not with every later label, which would cost the square of a
        // switch over many actions or enum members.
        std::map<std::string, std::vector<size_t>> groups;
        std::vector<const std::vector<size_t>*> groupOf;
        for (const auto* switchCase : cases) {
            const IR::Expression* label = switchCase->label;
            std::string key = "*";
            if (const auto* path = label->to<IR::PathExpression>())
                key = "p" + path->path->name.name.string();
            else if (const auto* constant = label->to<IR::Constant>())
                key = "c" + constant->value.str();
            else if (const auto* member = label->to<IR::Member>())
                key = "m" + member->member.name.string();
            auto& group = groups[key];
            group.push_back(groupOf.size());
            groupOf.push_back(&group);
        }
        // Each repeat is reported once, against the first label it repeats.
        std::vector<bool> repeated(cases.size(), false);
        for (size_t i = 0; i < cases.size(); i++) {
            const IR::Expression* label = cases[i]->label;
            if (label->is<IR::DefaultExpression>()) {
                if (lastDefault != nullptr)
                    error(ErrorType::ERR_INVALID, "%1%: multiple 'default' labels %2%", label,
                          lastDefault);
                lastDefault = label;
                continue;
            }
            if (repeated[i]) continue;
            const auto& group = *groupOf[i];
            for (auto it = std::upper_bound(group.begin(), group.end(), i); it != group.end();
                 ++it) {
                if (repeated[*it] || !cases[*it]->label->equiv(*label)) continue;
                repeated[*it] = true;
                reportRepeat(cases[*it], cases[i]);
            }
        }
        return true;
    }
};

}  // namespace

void FrontEnd::checkParsedProgram(const IR::P4Program* program) {
    PassManager checks({new ValidateParsedProgram(true), new ValidateSwitchStatements()});
    checks.setStopOnError(true);
    program->apply(checks);
}

const IR::P4Program* FrontEnd::run(const CompilerOptions& options, const IR::P4Program* program,
                                   std::ostream* outStream) {
    if (program == nullptr && !options.listFrontendPasses) return nullptr;

    // Shared by every pass of this run that takes types; kept for the stage
    // after the run.
    auto* typeMap = new TypeMap();
    types = typeMap;
    MetricsPassManager metrics(options.selectedMetrics, typeMap, options.metrics,
                               options.inputFile);
    ParseAnnotations* parseAnnotations = policy->getParseAnnotations();
    if (parseAnnotations == nullptr) parseAnnotations = new ParseAnnotations(false);

    // The list grows with the front-end passes; these are the ones built.
    const bool foldInlinedFrom = policy->foldInlinedFrom();
    // Unused declarations are kept for inspection when their removal is left out.
    const auto& excluded = options.frontendPassesToExclude;
    auto excludes = [&](const char* name) {
        return options.excludeFrontendPasses &&
               std::find(excluded.begin(), excluded.end(), cstring(name)) != excluded.end();
    };
    const bool keepUnused = excludes("RemoveAllUnusedDeclarations");
    PassManager passes;
    passes.addPasses({
        new ParseAnnotationBodies(parseAnnotations, typeMap),
        new PrettyPrint(options),
        new ValidateParsedProgram(),
        new CreateBuiltins(),
        new CheckShadowing(),
        new WarnAboutUnusedDeclarations(*policy),
        new ConstantFolding(nullptr, true, nullptr, policy->getConstantFoldingPolicy()),
        new ValidateSwitchStatements(),
        new ValidateStringAnnotations(),
        new InstantiateDirectCalls(),
        new Deprecated(),
        new CheckNamedArgs(),
        new SetStrictStruct(typeMap, true),
        new TypeInference(typeMap, false, false, false),
        new SetStrictStruct(typeMap, false),
        new ValidateMatchAnnotations(typeMap),
        new ValidateValueSets(),
        new DefaultValues(typeMap),
        new BindTypeVariables(typeMap),
        new EntryPriorities(),
        new PassRepeated({
            new SpecializeGenericTypes(typeMap),
            new DefaultArguments(typeMap),
            new SetStrictStruct(typeMap, true),
            new TypeInference(typeMap, false, true, false),
            new SetStrictStruct(typeMap, false),
            new SpecializeGenericFunctions(typeMap),
        }),
        new CheckCoreMethods(typeMap),
        new StaticAssert(typeMap),
    });
    // Without the default arguments, a call that leaves out a parameter
    // with a default value would reach the passes after it incomplete. The
    // check needs the program's types (a test driver may leave them out).
    if (excludes("P4::PassRepeated") && !excludes("P4::TypeInference"))
        passes.addPasses({new RefuseLeftOutDefaults(typeMap)});
    metrics.addUnusedCode(passes, true);
    passes.addPasses({new RemoveParserIfs(typeMap)});
    passes.addPasses({new StructInitializers(typeMap)});
    passes.addPasses({new TableKeyNames(typeMap)});
    passes.addPasses({new PassRepeated({
        new ConstantFolding(typeMap, true, nullptr, policy->getConstantFoldingPolicy()),
        new StrengthReduction(typeMap, nullptr, policy->enableSubConstToAddTransform()),
        new Reassociation(),
        new UselessCasts(typeMap),
    })});
    passes.addPasses({new SimplifyControlFlow(typeMap, foldInlinedFrom)});
    passes.addPasses({new SwitchAddDefault()});
    passes.addPasses({new FrontEndDump()});
    passes.addPasses({new RemoveAllUnusedDeclarations(*policy, true)});
    passes.addPasses({new UniqueNames()});
    passes.addPasses({new SimplifyParsers()});
    passes.addPasses({new ResetHeaders(typeMap)});
    passes.addPasses({new MoveDeclarations()});
    passes.addPasses({new MoveInitializers()});
    passes.addPasses({new SideEffectOrdering(typeMap, policy->skipSideEffectOrdering())});
    if (policy->removeOpAssign()) passes.addPasses({new RemoveOpAssign()});
    passes.addPasses({new SimplifyControlFlow(typeMap, foldInlinedFrom)});
    passes.addPasses({new SimplifySwitch(typeMap)});
    passes.addPasses({new MoveDeclarations()});
    passes.addPasses({new SimplifyDefUse(typeMap)});
    passes.addPasses({new UniqueParameters(typeMap)});
    passes.addPasses({new SimplifyControlFlow(typeMap, foldInlinedFrom)});
    passes.addPasses({new SpecializeAll(typeMap, policy, keepUnused)});
    passes.addPasses({new RemoveParserControlFlow(typeMap)});
    passes.addPasses({new RemoveReturns()});
    passes.addPasses({new RemoveDontcareArgs(typeMap)});
    passes.addPasses({new MoveConstructors()});
    passes.addPasses({new RemoveAllUnusedDeclarations(*policy, true)});
    passes.addPasses({new RemoveRedundantParsers(typeMap, *policy)});
    passes.addPasses({new ClearTypeMap(typeMap)});
    passes.addPasses({new EvaluatorPass(nullptr, typeMap)});
    if (policy->optimize(options))
        passes.addPasses({new Inline(typeMap, *policy, options.optimizeSubparserInlining)});
    // A converted P4_14 program declares a copy of an action in every control
    // whose tables use it, and in every table with a direct counter or meter;
    // the copies keep the P4_14 name, the one action the control plane knows.
    if (options.controlPlaneAPIGenEnabled() && !options.isv1())
        passes.addPasses({new DuplicateActionControlPlaneNameCheck()});
    if (policy->optimize(options)) {
        passes.addPasses({new InlineActions(typeMap, *policy)});
        metrics.addInlined(passes);
        passes.addPasses({new LocalizeAllActions(*policy)});
        passes.addPasses({new UniqueNames()});
        passes.addPasses({new UniqueParameters(typeMap)});
        passes.addPasses({new RemoveActionParameters(typeMap)});
        passes.addPasses({new InlineFunctions(typeMap, *policy)});
    }
    // Not an optimisation: the back end writes a list assigned to a header
    // as its fields only, and this is what makes the header valid.
    passes.addPasses({new SetHeaders(typeMap)});
    if (policy->optimize(options)) {
        passes.addPasses({new CheckConstants(typeMap)});
        passes.addPasses({new ConstantFolding(typeMap, true, nullptr,
                                              policy->getConstantFoldingPolicy())});
        passes.addPasses({new SimplifyControlFlow(typeMap, foldInlinedFrom)});
        passes.addPasses({new RemoveParserControlFlow(typeMap)});
        passes.addPasses({new UniqueNames()});
        passes.addPasses({new MoveDeclarations()});
        passes.addPasses({new SimplifyDefUse(typeMap)});
        passes.addPasses({new RemoveAllUnusedDeclarations(*policy, true)});
        passes.addPasses({new SimplifyControlFlow(typeMap, foldInlinedFrom)});
    }
    metrics.addUnusedCode(passes, false);
    metrics.addMetricPasses(passes);
    passes.addPasses({
        new CheckShadowing(),
        new HierarchicalNames(),
        new FrontEndLast(),
    });

    if (options.listFrontendPasses) {
        if (outStream != nullptr) {
            passes.listPasses(*outStream, cstring("\n"));
            *outStream << std::endl;
        }
        return nullptr;
    }
    if (options.excludeFrontendPasses) passes.removePasses(options.frontendPassesToExclude);

    passes.setName("FrontEnd");
    passes.setStopOnError(true);
    passes.addDebugHooks(hooks, true);
    passes.releasePassesAfterRun();
    return program->apply(passes);
}

}  // namespace P4
