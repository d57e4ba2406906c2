/*
 * Estimates how many header operations, and how many bits, each kind of packet meets. Before the
 * main walk, a separate visitor turns each parser into a state graph and follows its paths from
 * the start state, joining the names of extracted headers into packet types such as
 * "ethernet-ipv4". The main walk then sizes assignments, extracts and validity changes through the
 * type map. Each is booked in a total and under the packet types whose text contains the header's
 * name, so the parser analysis has to come first.
 */
#include "frontends/p4/metrics/headerPacketMetrics.h"

#include <string>

#include "frontends/p4/metrics/headerMetrics.h"

namespace P4 {

namespace {

// Gives null for a state the parser does not declare; addEdge relies on this to drop the edge.
const IR::ParserState *stateNamed(const IR::P4Parser *parser, cstring name) {
    const auto *decl = parser->states.getDeclaration(name);
    return decl ? decl->to<IR::ParserState>() : nullptr;
}

// Duplicates are kept: two select cases leading to the same state give two equal edges.
void addEdge(ParserStateGraph &graph, const IR::ParserState *from, const IR::ParserState *to) {
    if (to != nullptr) graph[from].push_back(to);
}

/// The transitions of one parser; states the IR does not list (accept and
/// reject may be implicit) extract nothing, so their edges are dropped.
ParserStateGraph buildGraph(const IR::P4Parser *parser) {
    ParserStateGraph graph;
    for (const auto *state : parser->states) {
        const auto *next = state->selectExpression;
        // A state without a transition gets no entry in the graph, so readers must look states up
        // with find and accept a miss.
        if (next == nullptr) continue;
        if (const auto *path = next->to<IR::PathExpression>()) {
            addEdge(graph, state, stateNamed(parser, path->path->name.name));
        } else if (const auto *select = next->to<IR::SelectExpression>()) {
            bool hasDefault = false;
            for (const auto *c : select->selectCases) {
                hasDefault = hasDefault || c->keyset->is<IR::DefaultExpression>();
                addEdge(graph, state, stateNamed(parser, c->state->path->name.name));
            }
            // In P4 a select in which no case matches goes to reject, so without a default case
            // that edge exists too.
            if (!hasDefault) addEdge(graph, state, stateNamed(parser, IR::ParserState::reject));
        }
    }
    return graph;
}

/// The type of `e`. Without optimisation no check follows the front end's
/// last rewrite, whose member accesses (the header made valid before a list
/// is assigned to it) have no types yet: such a member has its field's.
const IR::Type *typeOf(const TypeMap *typeMap, const IR::Expression *e) {
    // A recorded type wins. Otherwise the base of the member is resolved first: if only `hdr` has
    // a type, `hdr.ipv4` gets the type of the field `ipv4` in that struct. The recursion ends at a
    // typed expression or at one that is no member, which gives null.
    if (const auto *type = typeMap->getType(e, false)) return type;
    const auto *member = e->to<IR::Member>();
    if (member == nullptr) return nullptr;
    const auto *base = typeOf(typeMap, member->expr);
    const auto *structLike = base ? base->to<IR::Type_StructLike>() : nullptr;
    const auto *field =
        structLike ? structLike->fields.getDeclaration<IR::StructField>(member->member.name)
                   : nullptr;
    return field ? typeMap->getType(field, false) : nullptr;
}

}  // namespace

/// The states of `graph` from which a state on a cycle can be reached.
std::set<const IR::ParserState *> statesReachingCycles(const ParserStateGraph &graph) {
    // States without outgoing edges are missing from the map and yield an empty list.
    auto successors = [&graph](const IR::ParserState *state) {
        auto it = graph.find(state);
        return it == graph.end() ? std::vector<const IR::ParserState *>() : it->second;
    };
    // A state is on a cycle when a walk from its successors comes back to it.
    std::set<const IR::ParserState *> onCycle;
    // For a -> b -> c -> b, the walks from b and c return to their origin, the one from a does
    // not, so onCycle becomes {b, c}. The backward pass below then adds a. `seen` makes each walk
    // finite, and a walk stops as soon as its origin is found.
    for (const auto &entry : graph) {
        std::set<const IR::ParserState *> seen;
        std::vector<const IR::ParserState *> work = entry.second;
        while (!work.empty() && onCycle.count(entry.first) == 0) {
            const auto *state = work.back();
            work.pop_back();
            if (state == entry.first) onCycle.insert(state);
            if (!seen.insert(state).second) continue;
            for (const auto *next : successors(state)) work.push_back(next);
        }
    }
    // Then every state that reaches one of them, backwards.
    std::unordered_map<const IR::ParserState *, std::vector<const IR::ParserState *>> callers;
    for (const auto &entry : graph)
        for (const auto *next : entry.second) callers[next].push_back(entry.first);
    std::set<const IR::ParserState *> result;
    std::vector<const IR::ParserState *> work(onCycle.begin(), onCycle.end());
    while (!work.empty()) {
        const auto *state = work.back();
        work.pop_back();
        // A state already in the result is not expanded again, which ends the backward walk on
        // cycles.
        if (!result.insert(state).second) continue;
        for (const auto *caller : callers[state]) work.push_back(caller);
    }
    return result;
}

// The graph is replaced for each parser, while the packet types of all parsers collect in one set.
// The cycle set must be ready before the search, which consults it at each state. Returning false
// is enough because the search reads the states directly.
bool ParserAnalyzer::preorder(const IR::P4Parser *parser) {
    *graph = buildGraph(parser);
    reachesCycle = statesReachingCycles(*graph);
    explored.clear();
    if (const auto *start = stateNamed(parser, IR::ParserState::start)) {
        std::unordered_map<const IR::ParserState *, cstring> stateTypes;
        std::unordered_set<const IR::ParserState *> onPath;
        dfsCumulativeTypes(start, *graph, cstring::empty, stateTypes, onPath);
    }
    return false;
}

// Walks the paths depth first, carrying the packet type built so far. Each state adds its type to
// the set, so the prefixes of a path count too: a path through ethernet and ipv4 gives "ethernet"
// and "ethernet-ipv4".
void ParserAnalyzer::dfsCumulativeTypes(
    const IR::ParserState *state, const ParserStateGraph &graph, cstring cumulativeType,
    std::unordered_map<const IR::ParserState *, cstring> &stateTypes,
    std::unordered_set<const IR::ParserState *> &onPath) {
    // If no cycle lies ahead, what follows depends only on the state and the incoming type, so
    // each such pair is explored once. This spares repeated work where branches rejoin. Ahead of a
    // cycle the result also depends on which states are on the current path, so nothing is skipped
    // there.
    if (reachesCycle.count(state) == 0 && !explored.emplace(state, cumulativeType).second) return;
    // A state already on the path ends the branch, so a loop is passed once and the recursion
    // stays finite.
    if (!onPath.insert(state).second) return;
    cstring t = getPacketType(state);
    cstring type;
    // The separator is added only between two non-empty parts, so a state that extracts nothing
    // passes the incoming type on unchanged.
    if (cumulativeType.isNullOrEmpty())
        type = t;
    else if (t.isNullOrEmpty())
        type = cumulativeType;
    else
        type = cstring(cumulativeType.string() + "-" + t.string());
    if (type.isNull()) type = cstring::empty;
    stateTypes[state] = type;
    packetTypes->insert(type);
    auto it = graph.find(state);
    if (it != graph.end())
        for (const auto *callee : it->second)
            dfsCumulativeTypes(callee, graph, type, stateTypes, onPath);
    // Leaving the state takes it off the path, so that other branches may pass through it.
    onPath.erase(state);
}

// The first extract whose argument is a member decides: `packet.extract(hdr.ipv4)` gives "ipv4",
// and later extracts in the state are not looked at.
cstring ParserAnalyzer::getPacketType(const IR::ParserState *state) const {
    for (const auto *component : state->components) {
        const auto *statement = component->to<IR::MethodCallStatement>();
        if (statement == nullptr) continue;
        const auto *method = statement->methodCall->method->to<IR::Member>();
        if (method == nullptr || method->member.name != "extract") continue;
        const auto *args = statement->methodCall->arguments;
        if (args->empty()) continue;
        const auto *target = args->front()->expression->to<IR::Member>();
        if (target == nullptr) continue;
        return target->member.name;
    }
    return cstring::empty;
}

unsigned HeaderPacketMetricsPass::getHeaderFieldSize(const IR::Type *type) const {
    return headerFieldSize(typeMap, type);
}

unsigned HeaderPacketMetricsPass::getHeaderSize(const IR::Type_Header *header) const {
    unsigned size = 0;
    for (const auto *field : header->fields) size += headerFieldSize(typeMap, field);
    return size;
}

// Adds one operation of `size` bits to each packet type that contains `name` as a substring, and
// once to the total. With the types "ethernet" and "ethernet-ipv4", a 48-bit change to `ethernet`
// is booked under both but raises the total by 48 only, so the per-packet figures need not add up
// to it.
void HeaderPacketMetricsPass::updateMetrics(const cstring &name, unsigned long size,
                                            bool isModification) {
    auto &side = isModification ? metrics->headerModificationMetrics
                                : metrics->headerManipulationMetrics;
    std::string text = name.isNull() ? std::string() : name.string();
    auto add = static_cast<uint32_t>(size);
    for (cstring packetType : packetTypes) {
        if (packetType.string().find(text) == std::string::npos) continue;
        auto &entry = side.perPacket[packetType];
        entry.numOperations += 1;
        entry.totalSize += add;
    }
    side.total.numOperations += 1;
    side.total.totalSize += add;
}

// The analyzer writes through these pointers into the pass's own members, where updateMetrics
// reads the packet types.
void HeaderPacketMetricsPass::analyzeParsers(const IR::P4Program *program) {
    ParserAnalyzer analyzer(&parserCallGraph, &packetTypes);
    program->apply(analyzer);
}

bool HeaderPacketMetricsPass::preorder(const IR::P4Program *program) {
    analyzeParsers(program);
    return true;
}

// Both flags are reset per state, since the limit on counted headers in the call handler applies
// to one state at a time.
bool HeaderPacketMetricsPass::preorder(const IR::ParserState *) {
    insideParserState = true;
    stateHeaderCounted = false;
    return true;
}

void HeaderPacketMetricsPass::postorder(const IR::ParserState *) {
    insideParserState = false;
    stateHeaderCounted = false;
}

// Assigning a whole header counts all its bits under the header's name; `hdr.ipv4.ttl = 1` counts
// the 8 bits of the field under "ipv4". Targets that are neither a header nor a field of one, such
// as metadata, are ignored.
bool HeaderPacketMetricsPass::preorder(const IR::AssignmentStatement *statement) {
    const auto *left = statement->left->to<IR::Member>();
    if (left == nullptr) return false;
    const auto *type = typeOf(typeMap, left);
    if (type == nullptr) return false;
    unsigned size = 0;
    cstring name;
    if (const auto *header = type->to<IR::Type_Header>()) {
        size = getHeaderSize(header);
        name = left->member.name;
    } else {
        const auto *baseType = typeOf(typeMap, left->expr);
        if (baseType == nullptr || !baseType->is<IR::Type_Header>()) return false;
        size = getHeaderFieldSize(type);
        // The header itself must be a member as well, because its member name is what packet types
        // are matched by.
        const auto *base = left->expr->to<IR::Member>();
        if (base == nullptr) return false;
        name = base->member.name;
    }
    updateMetrics(name, size, true);
    return false;
}

bool HeaderPacketMetricsPass::preorder(const IR::MethodCallStatement *statement) {
    const auto *call = statement->methodCall;
    const auto *method = call->method->to<IR::Member>();
    if (method == nullptr) return false;
    cstring m = method->member.name;
    const IR::Expression *target = nullptr;
    // The validity calls act on the header they are called on, extract on its first argument.
    // Other methods leave the target null and are not counted.
    if (m == "setValid" || m == "setInvalid")
        target = method->expr;
    else if (m == "extract" && !call->arguments->empty())
        target = call->arguments->front()->expression;
    // Within a parser state only the first extract or setValid counts, while setInvalid is let
    // through each time. For extract(a), setInvalid(a), extract(b) that makes two operations, a's
    // extract and the setInvalid.
    if (insideParserState) {
        if (stateHeaderCounted) {
            if (m != "setInvalid") return false;
        } else if (m == "extract" || m == "setValid") {
            stateHeaderCounted = true;
        } else if (m != "setInvalid") {
            return false;
        }
    }
    if (target == nullptr) return false;
    const auto *type = typeOf(typeMap, target);
    const auto *header = type ? type->to<IR::Type_Header>() : nullptr;
    if (header == nullptr) return false;
    int32_t size = 0;
    for (const auto *field : header->fields)
        size += static_cast<int32_t>(headerFieldSize(typeMap, field));
    // A header that is not reached as a member, such as a local variable, goes by the name of its
    // type.
    cstring name;
    if (const auto *member = target->to<IR::Member>())
        name = member->member.name;
    else
        name = header->toString();
    // Going through uint32_t keeps a negative int from being sign-extended where unsigned long has
    // 64 bits.
    updateMetrics(name, static_cast<unsigned long>(static_cast<uint32_t>(size)), false);
    return false;
}

}  // namespace P4
