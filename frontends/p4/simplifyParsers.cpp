/*
 * Rewrites one parser at a time, in steps that share the graph, the reachable set and the saved
 * error count. On the way down, the parser's preorder builds the transition graph over state names
 * and trims it to what "start" reaches, then the preorder of each state drops those not reached.
 * On the way up, the parser's postorder merges chains using the trimmed graph.
 */
#include "frontends/p4/simplifyParsers.h"

#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/error.h"
#include "lib/log.h"

namespace P4 {

// Gives both maps an entry even for a state without edges, so that collapseChains can call at()
// for any node.
void SimplifyParsers::Graph::node(cstring name) {
    if (callees.count(name) != 0) return;
    nodes.push_back(name);
    callees[name];
    callers[name];
}

// Parallel edges are kept: two select cases that lead to b give b two callers, so b is not merged.
void SimplifyParsers::Graph::edge(cstring from, cstring to) {
    node(from);
    node(to);
    callees[from].push_back(to);
    callers[to].push_back(from);
}

// Edges follow the transitions; a select without a default case may also
// leave for "reject".
void SimplifyParsers::buildGraph(const IR::P4Parser* parser) {
    graph = Graph();
    for (const auto* state : parser->states) {
        const IR::Expression* select = state->selectExpression;
        if (select == nullptr) continue;
        cstring from = state->name.name;
        if (const auto* next = select->to<IR::PathExpression>()) {
            graph.edge(from, next->path->name.name);
        } else if (const auto* cases = select->to<IR::SelectExpression>()) {
            bool hasDefault = false;
            for (const auto* selectCase : cases->selectCases) {
                graph.edge(from, selectCase->state->path->name.name);
                if (selectCase->keyset->is<IR::DefaultExpression>()) hasDefault = true;
            }
            if (!hasDefault) graph.edge(from, IR::ParserState::reject);
        }
    }
}

const IR::Node* SimplifyParsers::preorder(IR::P4Control* control) {
    prune();
    return control;
}

const IR::Node* SimplifyParsers::preorder(IR::P4Parser* parser) {
    // Compared again in postorder: an error reported in between leaves the chains unmerged.
    errorsBefore = errorCount();
    reachable.clear();
    buildGraph(parser);
    if (parser->states.getDeclaration(IR::ParserState::start) == nullptr) {
        error(ErrorType::ERR_NOT_FOUND, "%1%: parser does not have a `start' state", parser);
        prune();
        return parser;
    }
    std::vector<cstring> work = {IR::ParserState::start};
    while (!work.empty()) {
        cstring state = work.back();
        work.pop_back();
        // The emplace fails for a name already seen, which ends the walk on transition loops.
        if (!reachable.emplace(state, true).second) continue;
        auto callees = graph.callees.find(state);
        if (callees != graph.callees.end())
            work.insert(work.end(), callees->second.begin(), callees->second.end());
    }
    // The graph keeps only what "start" reaches.
    Graph kept;
    // Edges from unreachable states would block merging: if a and an unreachable u both lead to b,
    // trimming cuts the callers of b from two to one, and a can then absorb b.
    for (cstring from : graph.nodes) {
        if (reachable.count(from) == 0) continue;
        kept.node(from);
        for (cstring to : graph.callees[from])
            if (reachable.count(to) != 0) kept.edge(from, to);
    }
    graph = kept;
    if (reachable.count(IR::ParserState::accept) == 0 &&
        reachable.count(IR::ParserState::reject) == 0)
        error(ErrorType::ERR_UNREACHABLE, "%1%: Parser never reaches accept or reject state",
              parser);
    LOG1("Parser " << parser << " has " << graph.nodes.size() << " reachable states");
    return parser;
}

const IR::Node* SimplifyParsers::preorder(IR::ParserState* state) {
    prune();
    cstring name = state->name.name;
    // An empty map holds no reachability result, so nothing is removed on its account.
    if (reachable.empty() || name == IR::ParserState::start || name == IR::ParserState::reject ||
        reachable.count(name) != 0)
        return state;
    if (name != IR::ParserState::accept) {
        LOG1("Removing unreachable state " << state);
        // A null result takes the state out of the parser's list.
        return nullptr;
    }
    // Given once per parser, though the mid end's run finds the state the
    // front end's kept: the built-in state has no position of its own.
    warn(ErrorType::WARN_UNREACHABLE, "%2% state in %1% is unreachable",
         findContext<IR::P4Parser>(), state);
    return state;
}

const IR::Node* SimplifyParsers::postorder(IR::P4Parser* parser) {
    if (errorCount() == errorsBefore) collapseChains(parser);
    reachable.clear();
    return parser;
}

// With start -> a -> b -> accept, each by a plain transition, chain is {start: a, a: b} and pred
// is {a: start, b: a}. Only start is then emitted, holding the components of all three and the
// transition of b.
void SimplifyParsers::collapseChains(IR::P4Parser* parser) const {
    auto stateNamed = [&](cstring name) -> const IR::ParserState* {
        const auto* decl = parser->states.getDeclaration(name);
        return decl ? decl->to<IR::ParserState>() : nullptr;
    };
    std::map<cstring, cstring> chain, pred;
    for (cstring from : graph.nodes) {
        const auto* state = stateNamed(from);
        if (state == nullptr) continue;
        const auto& annotations = state->annotations;
        // A name annotation can stay on the head of a chain, but any other annotation keeps the
        // state from absorbing its successor.
        if (annotations.size() > 1 ||
            (annotations.size() == 1 &&
             annotations.at(0)->name.name != IR::Annotation::nameAnnotation))
            continue;
        const auto& out = graph.callees.at(from);
        // One edge also implies that selectExpression is not null, since buildGraph adds outgoing
        // edges only for states that have one.
        if (out.size() != 1) continue;
        // A select with one case still evaluates its key, and a lookahead
        // there may end the parser (PacketTooShort): the merged state would
        // keep only the next state's transition.
        if (const auto* select = state->selectExpression->to<IR::SelectExpression>()) {
            bool calls = false;
            forAllMatching<IR::MethodCallExpression>(
                select->select, [&calls](const IR::MethodCallExpression*) { calls = true; });
            if (calls) continue;
        }
        cstring to = out.front();
        if (to == IR::ParserState::accept || to == IR::ParserState::reject ||
            to == IR::ParserState::start)
            continue;
        const auto* next = stateNamed(to);
        // The merged state keeps only the head's name and annotations, so the successor must have
        // no annotations to lose and no second caller that still needs its name.
        if (next == nullptr || graph.callers.at(to).size() != 1 || !next->annotations.empty())
            continue;
        chain[from] = to;
        pred[to] = from;
    }
    if (chain.empty()) return;
    IR::IndexedVector<IR::ParserState> states;
    for (const auto* state : parser->states) {
        cstring name = state->name.name;
        if (pred.count(name) != 0) continue;
        // A chain starts at a state that leads on to another and that none
        // leads to.
        if (chain.count(name) == 0) {
            states.push_back(state);
            continue;
        }
        LOG1("Chaining states into " << state);
        IR::IndexedVector<IR::StatOrDecl> components;
        const IR::ParserState* current = state;
        // Ends because chain has no cycle: a loop reachable from "start" either contains "start",
        // which is never a successor here, or is entered from outside at a state that then has two
        // callers.
        while (true) {
            for (const auto* component : current->components) components.push_back(component);
            auto next = chain.find(current->name.name);
            if (next == chain.end()) break;
            current = stateNamed(next->second);
            LOG1("Adding " << current << " to chain");
        }
        // The transition comes from the last state; those in between only led to the next link.
        states.push_back(new IR::ParserState(state->srcInfo, state->name, state->annotations,
                                             components, current->selectExpression));
    }
    parser->states = states;
}

}  // namespace P4
