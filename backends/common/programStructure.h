#ifndef BACKENDS_COMMON_PROGRAMSTRUCTURE_H_
#define BACKENDS_COMMON_PROGRAMSTRUCTURE_H_

#include <set>

#include "backends/common/metermap.h"
#include "ir/ir.h"
#include "lib/cstring.h"
#include "lib/ordered_map.h"
#include "lib/ordered_set.h"

namespace P4 {

/// The back end's index of the lowered program, so that converters never
/// search the IR. A plain holder: the discovery passes fill it, the
/// converters read it and add action ids, direct counters and meters. Node
/// keys compare by identity; the first entry for a key stays.
class ProgramStructure {
 public:
    /// Every action, with the control declaring it (null at top level).
    ordered_map<const IR::P4Action *, const IR::P4Control *> actions;
    /// The 0-based position of each parameter in its list.
    ordered_map<const IR::Parameter *, unsigned> parameterIndex;
    /// Parameters of every list not nested in an action.
    ordered_set<const IR::Parameter *> nonActionParameters;
    /// Each converted action's id in "actions".
    ordered_map<const IR::P4Action *, unsigned> actionIds;
    /// The name of each action's "actions" entry, when it is not the
    /// action's control-plane name.
    ordered_map<const IR::P4Action *, cstring> actionNames;
    /// The code of each member of the error type: the core errors 0-6 in
    /// their declaration order, the program's own from 7 in member order.
    ordered_map<const IR::IDeclaration *, unsigned> errorCodes;
    DirectMeterMap directMeterMap;
    /// Each direct counter, by control-plane name, with its one table.
    ordered_map<cstring, const IR::P4Table *> directCounterTables;
    /// Metadata fields laid out in the scalars header, with their names
    /// there; insertion order keeps the layout stable.
    ordered_map<const IR::StructField *, cstring> scalarMetadataFields;
    /// All declared match kinds, sorted by text.
    std::set<cstring> matchKinds;
    /// The compile-time values bound in the evaluated blocks.
    ordered_map<const IR::Node *, const IR::CompileTimeValue *> resourceMap;
};

}  // namespace P4

#endif  // BACKENDS_COMMON_PROGRAMSTRUCTURE_H_
