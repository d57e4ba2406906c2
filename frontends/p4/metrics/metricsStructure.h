/*
 * Holds the results that the metric passes share: a pass is given Metrics or one of its parts,
 * adds to it during its walk, and the export pass comes after the others. Numbers start at zero
 * and containers empty, so a metric whose pass was not selected keeps those values. The structs
 * only store; averages, maxima and differences are worked out by the passes.
 */
#ifndef FRONTENDS_P4_METRICS_METRICSSTRUCTURE_H_
#define FRONTENDS_P4_METRICS_METRICSSTRUCTURE_H_

#include <cstdint>
#include <vector>

#include "lib/cstring.h"
#include "lib/ordered_map.h"

namespace P4 {

// Used for two kinds of numbers: the raw counts of one walk, and the differences between two
// walks.
struct UnusedCodeCounts {
    uint32_t variables = 0;
    uint32_t states = 0;
    uint32_t enums = 0;
    uint32_t conditionals = 0;
    uint32_t actions = 0;
    uint32_t functions = 0;
    uint32_t parameters = 0;
    uint32_t returns = 0;
};

// Depths are stored per block name during the walk; average and maximum are derived from them at
// its end.
struct NestingDepthMetrics {
    ordered_map<cstring, unsigned> blockNestingDepth;
    double avgNestingDepth = 0.0;
    unsigned maxNestingDepth = 0;
};

struct HalsteadMetrics {
    uint32_t uniqueOperators = 0;
    uint32_t uniqueOperands = 0;
    uint32_t totalOperators = 0;
    uint32_t totalOperands = 0;
    uint32_t vocabulary = 0;
    uint32_t length = 0;
    double difficulty = 0.0;
    double volume = 0.0;
    double effort = 0.0;
    double deliveredBugs = 0.0;
};

struct HeaderMetrics {
    uint32_t numHeaders = 0;
    double avgFieldsNum = 0.0;
    double avgFieldSize = 0.0;
    ordered_map<cstring, unsigned> fieldsNum;
    ordered_map<cstring, unsigned> fieldSizeSum;
};

struct PacketModification {
    uint32_t numOperations = 0;
    uint32_t totalSize = 0;
};

struct HeaderPacketMetrics {
    ordered_map<cstring, PacketModification> perPacket;
    PacketModification total;
};

// The maps are keyed by the table's external name, and key sizes are in bits.
struct MatchActionTableMetrics {
    uint32_t numTables = 0;
    ordered_map<cstring, unsigned> keysNum;
    ordered_map<cstring, unsigned> actionsNum;
    ordered_map<cstring, unsigned> keySizeSum;
    uint32_t totalKeys = 0;
    uint32_t totalKeySizeSum = 0;
    double avgKeySize = 0.0;
    double avgKeysPerTable = 0.0;
    uint32_t maxKeysPerTable = 0;
    uint32_t totalActions = 0;
    double avgActionsPerTable = 0.0;
    uint32_t maxActionsPerTable = 0;
};

struct ParserMetrics {
    ordered_map<cstring, unsigned> stateComplexity;
    uint32_t totalStates = 0;
};

struct ExternMetrics {
    uint32_t externFunctions = 0;
    uint32_t externStructures = 0;
    uint32_t externFunctionCalls = 0;
    uint32_t externStructureUses = 0;
};

/// Everything the metric passes collect in one compilation; the export
/// pass writes it out.
struct Metrics {
    uint32_t linesOfCode = 0;
    uint32_t inlinedActions = 0;
    // Result of the second unused-code run, computed from unusedCodeBefore and the name lists
    // below.
    UnusedCodeCounts unusedCodeInstances;
    UnusedCodeCounts unusedCodeBefore;
    // Names are full scope paths such as "C.a", so equal names in two controls stay apart.
    std::vector<cstring> actionsBefore;
    std::vector<cstring> actionsAfter;
    std::vector<cstring> variablesBefore;
    std::vector<cstring> variablesAfter;
    NestingDepthMetrics nestingDepth;
    HalsteadMetrics halsteadMetrics;
    HeaderMetrics headerMetrics;
    HeaderPacketMetrics headerManipulationMetrics;
    HeaderPacketMetrics headerModificationMetrics;
    MatchActionTableMetrics matchActionTableMetrics;
    ParserMetrics parserMetrics;
    ordered_map<cstring, unsigned> cyclomaticComplexity;
    ExternMetrics externMetrics;
};

}  // namespace P4

#endif  // FRONTENDS_P4_METRICS_METRICSSTRUCTURE_H_
