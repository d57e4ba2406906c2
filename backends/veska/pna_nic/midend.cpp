#include "backends/veska/pna_nic/midend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backends/veska/pna_nic/checkUnsupported.h"
#include "backends/veska/pna_nic/findHeldEnums.h"
#include "backends/veska/pna_nic/options.h"
#include "frontends/common/constantFolding.h"
#include "frontends/common/parser_options.h"
#include "frontends/common/qzm_context.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/evaluator/evaluator.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/moveDeclarations.h"
#include "frontends/p4/parserControlFlow.h"
#include "frontends/p4/sideEffects.h"
#include "frontends/p4/simplify.h"
#include "frontends/p4/simplifyParsers.h"
#include "frontends/p4/strengthReduction.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "frontends/p4/validateStringAnnotations.h"
#include "midend/actionSynthesis.h"
#include "midend/compileTimeOps.h"
#include "midend/complexComparison.h"
#include "midend/convertEnums.h"
#include "midend/copyStructures.h"
#include "midend/eliminateInvalidHeaders.h"
#include "midend/eliminateNewtype.h"
#include "midend/eliminateSerEnums.h"
#include "midend/eliminateSwitch.h"
#include "midend/eliminateTuples.h"
#include "midend/expandEmit.h"
#include "midend/expandLookahead.h"
#include "midend/fillEnumMap.h"
#include "midend/flattenHeaders.h"
#include "midend/flattenInterfaceStructs.h"
#include "midend/local_copyprop.h"
#include "midend/nestedStructs.h"
#include "midend/midEndLast.h"
#include "midend/orderArguments.h"
#include "midend/predication.h"
#include "midend/removeAssertAssume.h"
#include "midend/removeLeftSlices.h"
#include "midend/removeMiss.h"
#include "midend/removeSelectBooleans.h"
#include "midend/replaceSelectRange.h"
#include "midend/simplifyExternMethod.h"
#include "midend/simplifyKey.h"
#include "midend/simplifySelectCases.h"
#include "midend/simplifySelectList.h"
#include "midend/tableHit.h"
#include "midend/validateProperties.h"

namespace P4::VESKA {

void MidEnd::excludePasses(const std::vector<cstring> &names, const std::vector<Visitor *> &keep) {
    for (cstring name : names) {
        bool keptOne = false;
        bool others = false;
        for (auto it = passes.begin(); it != passes.end();) {
            if (cstring((*it)->name()) != name) {
                ++it;
            } else if (std::find(keep.begin(), keep.end(), *it) != keep.end()) {
                it = passes.erase(it);
                keptOne = true;
            } else {
                others = true;
                ++it;
            }
        }
        // The pass manager destroys the others and refuses a name that
        // matches nothing.
        if (others || !keptOne) removePasses({name});
    }
}

bool PnaEnumOn32Bits::fromArchitectureFile(const IR::Type_Enum *type) const {
    // A program read back from IR JSON without its input text keeps only
    // the file name of each position; it decides as the live position did,
    // so that the reloaded program gets the enum map it was lowered with.
    // The file name decides, not how the path to it is spelt: PNA programs
    // include the architecture file by other paths, or keep a copy of it.
    return isArchitectureFile(fileOf(type->srcInfo));
}

cstring PnaEnumOn32Bits::fileOf(const Util::SourceInfo &position) {
    return position.isValid() ? position.getSourceFile() : position.getFilename();
}

bool PnaEnumOn32Bits::isArchitectureFile(cstring file) const {
    if (file.isNullOrEmpty()) return false;
    // A program may itself be saved as pna.p4: its declarations stay its own.
    if (file == programFile) return false;
    return std::filesystem::path(file.string()).filename() == filename.string();
}

void PnaEnumOn32Bits::readProgramFile(const IR::P4Program *program) {
    programFile = cstring();
    for (const auto *object : program->objects) {
        const auto *instance = object->to<IR::Declaration_Instance>();
        if (instance != nullptr && instance->name.name == IR::P4Program::main) {
            programFile = fileOf(instance->srcInfo);
            return;
        }
    }
}

bool PnaEnumOn32Bits::convert(const IR::Type_Enum *type) const {
    cstring name = type->name.name;
    if (name == "PNA_PacketPath_t" || name == "PNA_MeterColor_t" || name == "PNA_Direction_t")
        return true;
    if (!fromArchitectureFile(type)) return true;
    return heldAsData.count(name) != 0;
}

PnaConvertEnums::PnaConvertEnums(TypeMap *typeMap, PnaEnumOn32Bits *policy)
    : ConvertEnums(typeMap, policy) {
    passes.insert(passes.begin(), new FindHeldEnums(policy, false));
}

Visitor::profile_t PnaFillEnumMap::init_apply(const IR::Node *root) {
    FindHeldEnums find(pnaPolicy, true);
    root->apply(find);
    return FillEnumMap::init_apply(root);
}

namespace {

// The number of expression nodes of `value` written out as a tree, as the
// pipeline description writes it: an operand shared by several places counts
// at each of them. Each distinct node is walked once, so that a value built
// by many rounds of propagation is measured in time linear in its nodes.
class ExpandedSize : public Inspector {
    std::unordered_map<const IR::Node *, uint64_t> sizes;
    std::vector<uint64_t> open;
    uint64_t total = 0;

    void add(uint64_t size) {
        uint64_t &into = open.empty() ? total : open.back();
        into = std::min(into + size, UINT64_MAX / 2);
    }

 public:
    bool preorder(const IR::Node *node) override {
        if (!node->is<IR::Expression>()) return false;
        open.push_back(1);
        return true;
    }
    void postorder(const IR::Node *node) override {
        if (!node->is<IR::Expression>()) return;
        uint64_t size = open.back();
        open.pop_back();
        sizes.emplace(node, size);
        add(size);
    }
    void revisit(const IR::Node *node) override {
        auto it = sizes.find(node);
        if (it != sizes.end()) add(it->second);
    }

    static uint64_t of(const IR::Expression *value) {
        ExpandedSize measure;
        value->apply(measure);
        return measure.total;
    }
};

// Propagating a value into a variable read twice doubles the value written
// out; chained through a few statements (a one's complement sum, say) that
// grows the pipeline description exponentially. Past this size a value stays
// in its variable.
constexpr uint64_t kMaxPropagatedNodes = 512;

// A key names one field of one header on the NIC, or a field masked by a
// constant. An action selector hashes whole fields, so a masked input of one
// is read into a temporary too, and so is a validity: the NIC leaves the
// fields of an invalid header out of a selector's input. A field masked by
// zero (a constructor argument, say) is read into a temporary as well: the
// folding after this pass makes the key the constant 0, which names no field.
class PnaKeyPolicy : public OrPolicy {
 public:
    explicit PnaKeyPolicy(TypeMap *typeMap)
        : OrPolicy(new IsValid(typeMap, false), new IsMask(false)) {}
    bool isSimpleElement(const IR::KeyElement *element, const Visitor_Context *ctxt) override {
        if (element->matchType->path->name.name == "selector" &&
            (element->expression->is<IR::BAnd>() ||
             element->expression->is<IR::MethodCallExpression>()))
            return false;
        if (const auto *band = element->expression->to<IR::BAnd>()) {
            for (const auto *operand : {band->left, band->right})
                if (const auto *mask = operand->to<IR::Constant>(); mask && mask->value == 0)
                    return false;
        }
        return OrPolicy::isSimpleElement(element, ctxt);
    }
};

/// Whether `control` is a deparser: the only block that writes a packet.
bool isDeparser(const IR::P4Control *control, TypeMap *typeMap) {
    for (const auto *parameter : control->getApplyParameters()->parameters) {
        const auto *name = parameter->type->to<IR::Type_Name>();
        if (name != nullptr && name->path->name.name == "packet_out") return true;
        // Through a typedef too.
        const IR::Type *type = typeMap ? typeMap->getType(parameter, false) : nullptr;
        if (type == nullptr) type = parameter->type;
        const auto *ext = type->to<IR::Type_Extern>();
        if (ext != nullptr && ext->name.name == "packet_out") return true;
    }
    return false;
}

}  // namespace

bool PnaNicMidEnd::mayPropagate(TypeMap *typeMap, const IR::Expression *value,
                                const DeclarationLookup *lookup) {
    if (ExpandedSize::of(value) > kMaxPropagatedNodes) return false;
    const auto *call = value->to<IR::MethodCallExpression>();
    if (call == nullptr) return true;
    // A value built by this propagation itself (a stack index replaced by
    // its constant) is not typed yet: such a call stays where it is written.
    if (typeMap->getType(call->method, false) == nullptr) return false;
    const auto *instance = MethodInstance::resolve(call, lookup, typeMap);
    // A call that matches no single method stays where it is written.
    if (instance == nullptr) return false;
    const auto *externMethod = instance->to<ExternMethod>();
    if (externMethod == nullptr) return true;
    cstring externName = externMethod->originalExternType->name.name;
    cstring methodName = externMethod->method->name.name;
    if (externName == "Register") return false;
    if (methodName == "read") return false;
    return !(externName == "Meter" && methodName == "execute");
}

const IR::Argument *summedData(const MethodInstance *instance) {
    const auto *method = instance != nullptr ? instance->to<ExternMethod>() : nullptr;
    if (method == nullptr) return nullptr;
    cstring type = method->originalExternType->name.name;
    cstring name = method->method->name.name;
    if (!(type == "Hash" && name == "get_hash") &&
        !(type == "InternetChecksum" && (name == "add" || name == "subtract")))
        return nullptr;
    for (const auto *parameter : method->getActualParameters()->parameters)
        if (parameter->name.name == "data") return instance->substitution.lookup(parameter);
    return nullptr;
}

namespace {

/// Whether the use at `context` is the whole data argument of a hash or a
/// checksum.
bool isSummedData(const Visitor_Context *context, TypeMap *typeMap,
                  const DeclarationLookup *lookup) {
    if (typeMap == nullptr || lookup == nullptr || context == nullptr) return false;
    const auto *argument = context->parent;
    if (argument == nullptr || !argument->original->is<IR::Argument>()) return false;
    // The arguments are a vector of the call.
    const auto *arguments = argument->parent;
    const auto *callContext = arguments != nullptr ? arguments->parent : nullptr;
    const auto *call =
        callContext != nullptr ? callContext->original->to<IR::MethodCallExpression>() : nullptr;
    if (call == nullptr || typeMap->getType(call->method, false) == nullptr) return false;
    const auto *instance = MethodInstance::resolve(call, lookup, typeMap);
    return instance != nullptr && summedData(instance) == argument->original;
}

}  // namespace

bool PnaNicMidEnd::mayPropagateTo(const Visitor_Context *context, const IR::Expression *value,
                                  TypeMap *typeMap, const DeclarationLookup *lookup) {
    // A variable, or fields and constant-indexed elements of one.
    if (isPlainRead(value) && !value->is<IR::Literal>()) return true;
    // The data of a hash or a checksum written alone is a list of one.
    bool inList = isSummedData(context, typeMap, lookup);
    for (const auto *c = context; c != nullptr; c = c->parent) {
        if (c->node->is<IR::ListExpression>() || c->node->is<IR::StructExpression>()) {
            if (c->parent != nullptr && c->parent->node->is<IR::Argument>()) inList = true;
        } else if (c->node->is<IR::Statement>() && !inList) {
            return true;
        } else if (const auto *control = c->node->to<IR::P4Control>()) {
            return !(inList && isDeparser(control, typeMap));
        } else if (c->node->is<IR::P4Parser>() || c->node->is<IR::Function>()) {
            return true;
        }
        // An action goes on to its control: a deparser's own actions run in
        // the deparser.
    }
    return true;
}

PnaNicMidEnd::PnaNicMidEnd(CompilerOptions &options, std::ostream *outStream)
    : PortableMidEnd(options) {
    auto *convertEnums = new PnaConvertEnums(&typeMap, new PnaEnumOn32Bits("pna.p4"_cs));
    auto *evaluator = new EvaluatorPass(&refMap, &typeMap);
    auto storeToplevel = [this, evaluator]() { toplevel = evaluator->getToplevelBlock(); };

    // Read from the current context, not from `options`: the listing turns
    // "--fromJSON" off there before it builds its mid end.
    auto &contextOptions = QZMContextWithOptions<PnaNicOptions>::get().options();
    if (contextOptions.loadFromIrJson) {
        auto *fillEnumMap = new PnaFillEnumMap(new PnaEnumOn32Bits("pna.p4"_cs), &typeMap);
        addPasses({
            // The loaded names skipped the front end's checks; an empty one
            // would reach the pipeline description as an empty key.
            new ValidateStringAnnotations(),
            new ResolveReferences(&refMap),
            new TypeChecking(&refMap, &typeMap),
            new CheckUnsupported(),
            fillEnumMap,
            [this, fillEnumMap]() { enumMap = fillEnumMap->enumMap; },
            evaluator,
            storeToplevel,
        });
        return;
    }

    // Every entry stands on the line below its comment, in list order; an
    // entry whose pass is not built yet has only its comment.
    addPasses({
        // RemoveAssertAssume (with "--ndebug")
        options.ndebugMode ? new RemoveAssertAssume(&typeMap) : nullptr,
        // TypeChecking
        new TypeChecking(&refMap, &typeMap),
        // A function with an `if` called from a parser state reaches the
        // mid end with the `if` in the state: the front end inlines it into
        // a block that keeps its declarations until after its own parser
        // control-flow removal. Runs only when some parser holds an `if`.
        new RemoveParserIfs(&typeMap),
        // SimplifyExternMethodCalls
        new SimplifyExternMethodCalls(&typeMap),
        // TypeChecking
        new TypeChecking(&refMap, &typeMap),
        // CheckUnsupported; "-O0" leaves direct action calls with
        // arguments that only the front end's optimisation makes runnable.
        options.optimizationLevel == 0 ? new CheckUnsupported(&refMap, &typeMap)
                                       : new CheckUnsupported(),
        // RemoveMiss
        new RemoveMiss(&typeMap),
        // EliminateNewtype
        new EliminateNewtype(&typeMap),
        // EliminateInvalidHeaders
        new EliminateInvalidHeaders(&typeMap),
        // EliminateSerEnums
        new EliminateSerEnums(&typeMap),
        // ConvertEnums
        convertEnums,
        // store the enum map
        [this, convertEnums]() { enumMap = convertEnums->getEnumMap(); },
        // OrderArguments
        new OrderArguments(&typeMap),
        // TypeChecking
        new TypeChecking(&refMap, &typeMap),
        // SimplifyKey: a key names one field of one header on the NIC, so a
        // stack element at a run-time index is read into a temporary.
        new SimplifyKey(&typeMap, new PnaKeyPolicy(&typeMap)),
        // ConstantFolding
        new ConstantFolding(&typeMap, true),
        // StrengthReduction
        new StrengthReduction(&typeMap, nullptr, true),
        // SimplifySelectCases
        new SimplifySelectCases(&typeMap, true),
        // ExpandLookahead
        new ExpandLookahead(&typeMap, nullptr, true),
        // ExpandEmit
        new ExpandEmit(&typeMap),
        // SimplifyParsers
        new SimplifyParsers(),
        // StrengthReduction
        new StrengthReduction(&typeMap, nullptr, true),
        // EliminateTuples
        new EliminateTuples(&typeMap),
        // SimplifyComparisons
        new SimplifyComparisons(&typeMap),
        // CopyStructures
        new CopyStructures(&typeMap, true, false, false),
        // NestedStructs
        new NestedStructs(&typeMap),
        // SimplifySelectList
        new SimplifySelectList(&typeMap),
        // RemoveSelectBooleans
        new RemoveSelectBooleans(&typeMap),
        // FlattenHeaders
        new FlattenHeaders(&typeMap),
        // FlattenInterfaceStructs
        new FlattenInterfaceStructs(&typeMap),
        // ReplaceSelectRange
        new ReplaceSelectRange(100),
        // Predication
        new Predication(),
        // MoveDeclarations
        new MoveDeclarations(false),
        // ConstantFolding
        new ConstantFolding(&typeMap, true),
        // LocalCopyPropagation
        new LocalCopyPropagation(&typeMap, nullptr, copyPropagationPolicy(), false),
        // PassRepeated: ConstantFolding, StrengthReduction
        new PassRepeated({
            new ConstantFolding(&typeMap, true),
            new StrengthReduction(&typeMap, nullptr, true),
        }),
        // MoveDeclarations
        new MoveDeclarations(false),
        // ValidateTableProperties; the language's priority properties were
        // read by the front end and are no unknown ones.
        new ValidateTableProperties({cstring("pna_implementation"), cstring("pna_direct_counter"),
                                     cstring("pna_direct_meter"), cstring("pna_idle_timeout"),
                                     cstring("size"), cstring("largest_priority_wins"),
                                     cstring("priority_delta")}),
        // SimplifyControlFlow
        new SimplifyControlFlow(&typeMap, true),
        // CompileTimeOperations
        new CompileTimeOperations(),
        // TableHit
        new TableHit(&typeMap),
        // EliminateSwitch
        new EliminateSwitch(&typeMap),
        // MoveActionsToTables
        new MoveActionsToTables(&refMap, &typeMap),
        // RemoveLeftSlices
        new RemoveLeftSlices(&typeMap),
        // TypeChecking
        new TypeChecking(&refMap, &typeMap),
        // MidEndLast
        new MidEndLast(),
        // EvaluatorPass
        evaluator,
        // store the toplevel block
        storeToplevel,
    });

    if (options.listMidendPasses) {
        if (outStream != nullptr) {
            listPasses(*outStream, cstring("\n"));
            *outStream << std::endl;
        }
        return;
    }
    if (options.excludeMidendPasses) excludePasses(options.midendPassesToExclude, {convertEnums, evaluator});
}

}  // namespace P4::VESKA
