#ifndef FRONTENDS_P4_METRICS_HEADERPACKETMETRICS_H_
#define FRONTENDS_P4_METRICS_HEADERPACKETMETRICS_H_

#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "frontends/p4/metrics/metricsStructure.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// The states each parser state's transition can go to, in the order the
/// transition names them; a select without a default also goes to reject.
using ParserStateGraph =
    std::unordered_map<const IR::ParserState *, std::vector<const IR::ParserState *>>;

/// Collects the packet types (extracted header names joined by "-") along
/// every simple path from each parser's start state.
class ParserAnalyzer : public Inspector {
    ParserStateGraph *graph;
    std::set<cstring> *packetTypes;
    /// The states from which a state on a cycle can be reached: below the
    /// others, what a walk finds does not depend on the path to them.
    std::set<const IR::ParserState *> reachesCycle;
    /// The states below which the walk went with a packet type so far; the
    /// paths rejoining there add no packet type a second time.
    std::set<std::pair<const IR::ParserState *, cstring>> explored;

 public:
    ParserAnalyzer(ParserStateGraph *graph, std::set<cstring> *packetTypes)
        : graph(graph), packetTypes(packetTypes) {
        setName("ParserAnalyzer");
    }
    bool preorder(const IR::P4Parser *parser) override;
    void dfsCumulativeTypes(const IR::ParserState *state, const ParserStateGraph &graph,
                            cstring cumulativeType,
                            std::unordered_map<const IR::ParserState *, cstring> &stateTypes,
                            std::unordered_set<const IR::ParserState *> &onPath);
    cstring getPacketType(const IR::ParserState *state) const;
};

/// Header validity changes, extractions and assignments, booked per packet
/// type.
class HeaderPacketMetricsPass : public Inspector {
    TypeMap *typeMap;
    Metrics *metrics;
    ParserStateGraph parserCallGraph;
    std::set<cstring> packetTypes;
    bool insideParserState = false;
    bool stateHeaderCounted = false;

 public:
    HeaderPacketMetricsPass(TypeMap *typeMap, Metrics &metrics)
        : typeMap(typeMap), metrics(&metrics) {
        setName("HeaderPacketMetricsPass");
    }
    unsigned getHeaderFieldSize(const IR::Type *type) const;
    unsigned getHeaderSize(const IR::Type_Header *header) const;
    void updateMetrics(const cstring &name, unsigned long size, bool isModification);
    /// Collects the packet types of every parser of `program`; the walk
    /// does this first.
    void analyzeParsers(const IR::P4Program *program);

    bool preorder(const IR::P4Program *program) override;
    bool preorder(const IR::ParserState *) override;
    void postorder(const IR::ParserState *) override;
    bool preorder(const IR::AssignmentStatement *statement) override;
    bool preorder(const IR::MethodCallStatement *statement) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_METRICS_HEADERPACKETMETRICS_H_
