#include "backends/veska/pna_nic/midend.h"

#include <algorithm>

#include "backends/veska/pna_nic/checkUnsupported.h"
#include "backends/veska/pna_nic/options.h"
#include "frontends/common/constantFolding.h"
#include "frontends/common/qzm_context.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/evaluator/evaluator.h"
#include "frontends/p4/moveDeclarations.h"
#include "frontends/p4/simplify.h"
#include "frontends/p4/simplifyParsers.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "midend/compileTimeOps.h"
#include "midend/complexComparison.h"
#include "midend/copyStructures.h"
#include "midend/eliminateTuples.h"
#include "midend/expandEmit.h"
#include "midend/expandLookahead.h"
#include "midend/flattenHeaders.h"
#include "midend/flattenInterfaceStructs.h"
#include "midend/nestedStructs.h"
#include "midend/midEndLast.h"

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

PnaNicMidEnd::PnaNicMidEnd(CompilerOptions &options, std::ostream *outStream)
    : PortableMidEnd(options) {
    auto *evaluator = new EvaluatorPass(&refMap, &typeMap);
    auto storeToplevel = [this, evaluator]() { toplevel = evaluator->getToplevelBlock(); };

    // Read from the current context, not from `options`: the listing turns
    // "--fromJSON" off there before it builds its mid end.
    auto &contextOptions = QZMContextWithOptions<PnaNicOptions>::get().options();
    if (contextOptions.loadFromIrJson) {
        addPasses({
            new ResolveReferences(&refMap),
            new TypeChecking(&refMap, &typeMap),
            new CheckUnsupported(),
            evaluator,
            storeToplevel,
        });
        return;
    }

    // Every entry stands on the line below its comment, in list order; an
    // entry whose pass is not built yet has only its comment.
    addPasses({
        // RemoveAssertAssume (with "--ndebug")
        // TypeChecking
        new TypeChecking(&refMap, &typeMap),
        // SimplifyExternMethodCalls
        // TypeChecking
        new TypeChecking(&refMap, &typeMap),
        // CheckUnsupported
        new CheckUnsupported(),
        // RemoveMiss
        // EliminateNewtype
        // EliminateInvalidHeaders
        // EliminateSerEnums
        // ConvertEnums
        // store the enum map
        // OrderArguments
        // TypeChecking
        new TypeChecking(&refMap, &typeMap),
        // SimplifyKey
        // ConstantFolding
        new ConstantFolding(&typeMap, true),
        // StrengthReduction
        // SimplifySelectCases
        // ExpandLookahead
        new ExpandLookahead(&typeMap, nullptr, true),
        // ExpandEmit
        new ExpandEmit(&typeMap),
        // SimplifyParsers
        new SimplifyParsers(),
        // StrengthReduction
        // EliminateTuples
        new EliminateTuples(&typeMap),
        // SimplifyComparisons
        new SimplifyComparisons(&typeMap),
        // CopyStructures
        new CopyStructures(&typeMap, true, false, false),
        // NestedStructs
        new NestedStructs(&typeMap),
        // SimplifySelectList
        // RemoveSelectBooleans
        // FlattenHeaders
        new FlattenHeaders(&typeMap),
        // FlattenInterfaceStructs
        new FlattenInterfaceStructs(&typeMap),
        // ReplaceSelectRange
        // Predication
        // MoveDeclarations
        new MoveDeclarations(false),
        // ConstantFolding
        new ConstantFolding(&typeMap, true),
        // LocalCopyPropagation
        // PassRepeated: ConstantFolding, StrengthReduction
        // MoveDeclarations
        new MoveDeclarations(false),
        // ValidateTableProperties
        // SimplifyControlFlow
        new SimplifyControlFlow(&typeMap, true),
        // CompileTimeOperations
        new CompileTimeOperations(),
        // TableHit
        // EliminateSwitch
        // MoveActionsToTables
        // RemoveLeftSlices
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
        listPasses(*outStream, cstring("\n"));
        *outStream << std::endl;
        return;
    }
    if (options.excludeMidendPasses) excludePasses(options.midendPassesToExclude, {evaluator});
}

}  // namespace P4::VESKA
