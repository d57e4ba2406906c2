/*
 * Walks a control body to build a graph of its table applications and conditionals, then tests
 * whether all nodes of one table can share one place in a pipeline. CFG::build makes the entry and
 * exit nodes, has CFGBuilder record on the nodes the edges that lead into them, and afterwards
 * mirrors those edges as successors. An edge's endpoint is therefore the source when the edge sits
 * in a predecessor set and the target when it sits in a successor set. checkImplementable reads
 * the successors, so build has to run first; it reports the first problem it meets and returns
 * false.
 */
#include "backends/veska/common/controlFlowGraph.h"

#include <map>
#include <string>
#include <vector>

#include "lib/ordered_map.h"

#include "frontends/p4/methodInstance.h"
#include "frontends/p4/tableApply.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/written_text.h"

namespace P4::VESKA {

unsigned CFG::Node::crtId = 0;

// The name comes from the table alone, so two applications of one table give two nodes with the
// same name. Code that compares places must look at the table, as isDestination and
// sameDestination do.
CFG::TableNode::TableNode(const IR::P4Table *table, const IR::Expression *invocation)
    : Node(table->controlPlaneName()), table(table), invocation(invocation) {
    INTERNAL_CHECK(invocation != nullptr, "%1%: Null invocation", table);
}

// The id makes the name: id 7 gives "node_7". A table may already bear that name, which
// renameClashingIfs settles once the graph is complete.
CFG::IfNode::IfNode(const IR::IfStatement *statement) : statement(statement) {
    name = cstring("node_" + std::to_string(id));
}

CFG::Edge::Edge(Node *node) : Edge(node, EdgeKind::Unconditional, cstring()) {}
CFG::Edge::Edge(Node *node, bool value)
    : Edge(node, value ? EdgeKind::True : EdgeKind::False, cstring()) {}
CFG::Edge::Edge(Node *node, cstring label) : Edge(node, EdgeKind::Label, label) {}
// The other constructors end here. The label is a null cstring unless the kind is Label;
// computeSuccessors copies kind and label together to keep that so.
CFG::Edge::Edge(Node *node, EdgeKind kind, cstring label)
    : kind(kind), endpoint(node), label(label) {
    INTERNAL_CHECK(node != nullptr, "Null node");
}

// Valid for True and False edges; an unconditional or labelled edge ends in an internal error
// rather than a default value.
bool CFG::Edge::boolValue() const {
    if (kind == EdgeKind::True) return true;
    if (kind == EdgeKind::False) return false;
    INTERNAL_BUG("Edge is not Boolean");
}

namespace {
const char *nameOf(const CFG::Node *node) {
    return node->name.isNull() ? "<null>" : node->name.c_str();
}
}  // namespace

void CFG::Edge::dbprint(std::ostream &out) const {
    out << nameOf(endpoint);
    switch (kind) {
        case EdgeKind::True:
            out << "(true)";
            break;
        case EdgeKind::False:
            out << "(false)";
            break;
        case EdgeKind::Label:
            out << "(" << label << ")";
            break;
        case EdgeKind::Unconditional:
            break;
    }
}

void CFG::EdgeSet::dbprint(std::ostream &out) const {
    for (const auto *edge : edges) out << " " << static_cast<const void *>(edge);
}

// Matches by node or by table: two nodes made for separate applications of one table count as the
// same place, though their pointers differ.
bool CFG::EdgeSet::isDestination(const Node *node) const {
    for (const auto *edge : edges) {
        if (edge->endpoint == node) return true;
        const auto *mine = edge->endpoint->to<TableNode>();
        const auto *theirs = node->to<TableNode>();
        if (mine && theirs && mine->table == theirs->table) return true;
    }
    return false;
}

// Compares destinations and ignores kinds and labels, so hit to A and miss to B equals hit to B
// and miss to A; sameRouting tells those apart. Both directions are needed: with {A, A} against
// {A, B} the sizes agree and the left side is found in the right, but B is missing from the left.
bool CFG::EdgeSet::checkSame(const EdgeSet &other) const {
    if (edges.size() != other.edges.size()) return false;
    for (const auto *edge : edges)
        if (!other.isDestination(edge->endpoint)) return false;
    for (const auto *edge : other.edges)
        if (!isDestination(edge->endpoint)) return false;
    return true;
}

void CFG::Node::dbprint(std::ostream &out) const {
    out << nameOf(this) << " =>";
    for (const auto *edge : successors.edges) out << " " << static_cast<const void *>(edge);
}

void CFG::Node::addPredecessors(const EdgeSet *set) {
    LOG2("Add to predecessors of " << name << ":" << set);
    if (set == nullptr) return;
    predecessors.mergeWith(set);
}

// The predecessor edge points back at its source, so the mirrored edge is added there and points
// at this node. Edges added to predecessors after this call would have no successor counterpart,
// which is why build calls it last, once the exit node has its edges.
void CFG::Node::computeSuccessors() {
    for (auto *edge : predecessors.edges)
        edge->endpoint->successors.emplace(new Edge(this, edge->kind, edge->label));
}

// A node is marked before its successors are printed, so shared nodes appear once and the
// recursion ends. Successors come out ahead of the node itself.
void CFG::dbprintNode(std::ostream &out, Node *node, std::set<Node *> &done) const {
    if (!done.insert(node).second) return;
    for (auto *edge : node->successors.edges) dbprintNode(out, edge->endpoint, done);
    out << std::endl << node;
}

void CFG::dbprint(std::ostream &out) const {
    out << "CFG for " << control;
    std::set<Node *> done;
    for (auto *node : nodes) dbprintNode(out, node, done);
}

CFG::TableNode *CFG::makeNode(const IR::P4Table *table, const IR::Expression *invocation) {
    auto *node = new TableNode(table, invocation);
    nodes.emplace(node);
    return node;
}

CFG::IfNode *CFG::makeNode(const IR::IfStatement *statement) {
    auto *node = new IfNode(statement);
    nodes.emplace(node);
    return node;
}

CFG::DummyNode *CFG::makeNode(cstring name) {
    auto *node = new DummyNode(name);
    nodes.emplace(node);
    return node;
}

namespace {

/// Edge sets joined in order, each edge kept at its first place. A join
/// is flattened only where a node takes the edges, so that joining the
/// branches of an if copies nothing: an else-if chain would otherwise copy
/// the edges of the whole chain at every level.
class JoinedEdges {
    /// A leaf's edges; for a join, its flattening once made.
    mutable const CFG::EdgeSet *edges;
    // Both are null in a leaf and both are set in a join; flatten follows them only while edges is
    // null.
    const JoinedEdges *first = nullptr;
    const JoinedEdges *second = nullptr;

 public:
    explicit JoinedEdges(const CFG::EdgeSet *edges) : edges(edges) {}
    JoinedEdges(const JoinedEdges *first, const JoinedEdges *second)
        : edges(nullptr), first(first), second(second) {}

    // The result is kept and handed to later callers as the same object, so nobody may add to it.
    // Callers here pass it to addPredecessors, which only reads it.
    const CFG::EdgeSet *flatten() const {
        if (edges != nullptr) return edges;
        auto *result = new CFG::EdgeSet();
        // Left to right without recursion: joins nest as deep as the code.
        std::vector<const JoinedEdges *> pending{this};
        while (!pending.empty()) {
            const JoinedEdges *next = pending.back();
            pending.pop_back();
            // A leaf, or an inner join flattened earlier, is merged whole without going down into
            // its parts.
            if (next->edges != nullptr) {
                result->mergeWith(next->edges);
                continue;
            }
            // The second part goes in first because the stack gives back the last one pushed. For
            // ((a, b), c), c is pushed and then (a, b); that one pops and pushes b and then a, so
            // the merge order is a, b, c.
            pending.push_back(next->second);
            pending.push_back(next->first);
        }
        edges = result;
        return edges;
    }
};

// Walks a control body, keeping the edges through which control reaches
// the statement being visited.
class CFGBuilder : public Inspector {
    CFG *cfg;
    // Edges that the next node will take as its predecessors. Visiting a statement replaces this
    // with the edges leaving that statement, and an empty set means control does not get past it.
    const JoinedEdges *live;
    ReferenceMap *refMap;
    TypeMap *typeMap;

    static const JoinedEdges *only(CFG::Edge *edge) {
        return new JoinedEdges(new CFG::EdgeSet(edge));
    }
    // An empty set, not a null pointer, so a table applied after a return still gets a node, just
    // one without predecessors.
    static const JoinedEdges *none() { return new JoinedEdges(new CFG::EdgeSet()); }

 public:
    // The walk starts with one unconditional edge from the entry node, so that node must exist
    // before the builder is constructed.
    CFGBuilder(CFG *cfg, ReferenceMap *refMap, TypeMap *typeMap)
        : cfg(cfg), live(only(new CFG::Edge(cfg->entryNode))), refMap(refMap), typeMap(typeMap) {
        setName("CFGBuilder");
    }
    const CFG::EdgeSet *liveEdges() const { return live->flatten(); }

    // Control leaves for the exit node here, and nothing flows on to the statements that follow.
    // An exit statement is treated the same way.
    bool preorder(const IR::ReturnStatement *) override {
        cfg->exitNode->addPredecessors(live->flatten());
        live = none();
        return false;
    }
    bool preorder(const IR::ExitStatement *) override {
        cfg->exitNode->addPredecessors(live->flatten());
        live = none();
        return false;
    }
    bool preorder(const IR::EmptyStatement *) override { return false; }
    // The mid end refuses loops; one left when that check is excluded
    // would otherwise be dropped from the pipeline unseen.
    bool preorder(const IR::ForStatement *loop) override { return refuseLoop(loop); }
    bool preorder(const IR::ForInStatement *loop) override { return refuseLoop(loop); }
    bool refuseLoop(const IR::Statement *loop) {
        error(ErrorType::ERR_UNSUPPORTED, "%sVESKA does not support loops", loop->srcInfo);
        return false;
    }
    // Statements without a handler of their own, such as assignments, make no node and leave the
    // live edges as they were.
    bool preorder(const IR::Statement *) override { return false; }
    // Declarations among the components are passed over. The components are visited by hand, in
    // order, so false is returned to keep the visitor from walking them again.
    bool preorder(const IR::BlockStatement *block) override {
        for (const auto *component : block->components)
            if (const auto *statement = component->to<IR::Statement>()) visit(statement);
        return false;
    }
    // Only a table application makes a node; other calls leave the live edges untouched. The edge
    // leaving the node is unconditional, since a plain call tests no outcome.
    bool preorder(const IR::MethodCallStatement *statement) override {
        auto *instance = MethodInstance::resolve(statement->methodCall, refMap, typeMap);
        const auto *apply = instance ? instance->to<ApplyMethod>() : nullptr;
        if (apply == nullptr) return false;
        const auto *table = apply->object ? apply->object->to<IR::P4Table>() : nullptr;
        if (table == nullptr) {
            error(ErrorType::ERR_INVALID, "%1%: apply method must be on a table", statement);
            return false;
        }
        auto *node = cfg->makeNode(table, statement->methodCall);
        node->addPredecessors(live->flatten());
        live = only(new CFG::Edge(node));
        return false;
    }
    // A hit test becomes part of the table's own node instead of a separate conditional. For "if
    // (t.apply().hit)" the then branch takes the True edge; for the negated form thenValue is
    // false, so the then branch takes the False edge and the else branch the True one. Any other
    // condition gets an IfNode, whose then branch takes the True edge.
    bool preorder(const IR::IfStatement *statement) override {
        bool thenValue = true;
        const auto *table = TableApplySolver::isHit(statement->condition, refMap, typeMap);
        if (table == nullptr) {
            if (const auto *negation = statement->condition->to<IR::LNot>()) {
                table = TableApplySolver::isHit(negation->expr, refMap, typeMap);
                if (table != nullptr) thenValue = false;
            }
        }
        // A miss is tested as the negation of the hit once RemoveMiss has run.
        if (table == nullptr) {
            // One negation is removed first so that a negated miss is refused like a plain one.
            const IR::Expression *condition = statement->condition;
            if (const auto *negation = condition->to<IR::LNot>()) condition = negation->expr;
            if (TableApplySolver::isMiss(condition, refMap, typeMap) != nullptr) {
                Util::errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                                     "%1%%2%: a table's miss is tested as the negation of its hit "
                                     "only by RemoveMiss, which cannot be excluded here",
                                     condition);
                return false;
            }
        }
        CFG::Node *node;
        if (table != nullptr)
            node = cfg->makeNode(table, statement->condition);
        else
            node = cfg->makeNode(statement);
        node->addPredecessors(live->flatten());
        live = only(new CFG::Edge(node, thenValue));
        visit(statement->ifTrue);
        // Saved before live is reset, as the else branch starts again from the node and not from
        // the end of the then branch.
        const JoinedEdges *afterTrue = live;
        if (statement->ifFalse != nullptr) {
            live = only(new CFG::Edge(node, !thenValue));
            visit(statement->ifFalse);
            live = new JoinedEdges(afterTrue, live);
        } else {
            // Without an else, the opposite outcome goes straight on to whatever follows the if.
            live = new JoinedEdges(afterTrue, only(new CFG::Edge(node, !thenValue)));
        }
        return false;
    }
    bool preorder(const IR::SwitchStatement *statement) override {
        const auto *table = TableApplySolver::isActionRun(statement->expression, refMap, typeMap);
        // The mid end turns every other switch into conditionals; only a run
        // that leaves that pass out meets one here.
        if (table == nullptr) {
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%: a switch on anything but a table's action_run is not supported on this "
                  "target",
                  statement->expression);
            return false;
        }
        auto *node = cfg->makeNode(table, statement->expression);
        node->addPredecessors(live->flatten());
        // Covers actions that no case names: they go on past the switch. It is kept even when
        // there is a default, and routing reads it as the way on from the end of the table.
        const JoinedEdges *out = only(new CFG::Edge(node));
        // Filled until a case with a statement takes it; never changed after.
        auto *labels = new CFG::EdgeSet();
        live = none();
        for (const auto *switchCase : statement->cases) {
            cstring label;
            if (switchCase->label->is<IR::DefaultExpression>()) {
                label = "default"_cs;
            } else {
                const auto *path = switchCase->label->to<IR::PathExpression>();
                INTERNAL_CHECK(path != nullptr, "%1%: unexpected switch label",
                               switchCase->label);
                // routing compares this with the name of each action list element, so both must
                // stay the same form of name.
                label = path->path->name.name;
            }
            labels->emplace(new CFG::Edge(node, label));
            // A case without a statement adds nothing: the edges it would
            // join are empty or joined already. So each join is joined once.
            if (switchCase->statement == nullptr) continue;
            // Labels gathered so far share this statement. With "a: b: {S} default: {T}", S is
            // entered by the edges for a and b and T by the default edge, and out ends up joining
            // the unconditional edge, the end of S and the end of T.
            live = new JoinedEdges(labels);
            visit(switchCase->statement);
            labels = new CFG::EdgeSet();
            out = new JoinedEdges(out, live);
        }
        live = out;
        return false;
    }
};

}  // namespace

// The order matters. Both end nodes come before the builder, which reads the entry node and adds
// returns to the exit node. Edges still live at the end of the body are then joined to the exit,
// and only after that are successors derived.
void CFG::build(const IR::P4Control *control, ReferenceMap *refMap, TypeMap *typeMap) {
    this->control = control;
    entryNode = makeNode(cstring(control->name.name.string() + ".entry"));
    exitNode = makeNode(cstring::empty);
    CFGBuilder builder(this, refMap, typeMap);
    INTERNAL_CHECK(control->body != nullptr, "%1%: control without a body", control);
    control->body->apply(builder);
    LOG2("Before exit " << builder.liveEdges());
    exitNode->addPredecessors(builder.liveEdges());
    for (auto *node : nodes) node->computeSuccessors();
    renameClashingIfs();
    LOG2(this);
}

void CFG::renameClashingIfs() {
    // Tables and conditionals share one space of names in the pipeline
    // description: a table the program named like a conditional keeps its
    // name, and the conditional takes another.
    std::set<cstring> taken;
    // Table names are gathered before any conditional is looked at, so a table keeps its name
    // wherever it stands in the graph.
    for (const auto *node : nodes)
        if (node->is<TableNode>()) taken.insert(node->name);
    for (auto *node : nodes) {
        if (!node->is<IfNode>() || taken.count(node->name) == 0) continue;
        // The suffix is always put on the first name: with tables "node_7" and "node_7_1",
        // conditional "node_7" becomes "node_7_2". Such a name has a second number, so it cannot
        // equal the plain "node_N" of a conditional left alone.
        cstring base = node->name;
        for (unsigned k = 1; taken.count(node->name) != 0; ++k)
            node->name = cstring(base.string() + "_" + std::to_string(k));
        taken.insert(node->name);
    }
}

// The stack holds the tables on the current path, not the nodes, so applying t and later t again
// on one path is an error even though the nodes differ. This test stands before the visited test,
// so a table node already finished is still held against the current path.
bool CFG::dfs(Node *node, std::set<Node *> &visited,
              std::set<const IR::P4Table *> &stack) const {
    const auto *tableNode = node->to<TableNode>();
    if (tableNode != nullptr && stack.count(tableNode->table)) {
        error(ErrorType::ERR_INVALID,
              "Program can not be implemented on this target since it contains a path from "
              "table %1% back to itself",
              tableNode->table);
        return false;
    }
    if (visited.count(node)) return true;
    if (tableNode != nullptr) stack.insert(tableNode->table);
    for (auto *edge : node->successors.edges)
        if (!dfs(edge->endpoint, visited, stack)) return false;
    // Taken off on the way back, so that both branches of an if may apply the same table.
    if (tableNode != nullptr) stack.erase(tableNode->table);
    // Marked only when finished. The walk still ends because the builder draws edges from existing
    // nodes to a newer node or to the exit, never backwards.
    visited.insert(node);
    return true;
}

// Starts from all nodes and not just the entry, so nodes without predecessors are checked too.
// Tables with a single node need no comparison.
bool CFG::checkImplementable() const {
    std::set<Node *> visited;
    std::set<const IR::P4Table *> stack;
    for (auto *node : nodes)
        if (!dfs(node, visited, stack)) return false;
    // Grouped in the order of each table's first node.
    ordered_map<const IR::P4Table *, ordered_set<TableNode *>> byTable;
    for (auto *node : nodes)
        if (auto *tableNode = node->to<TableNode>()) byTable[tableNode->table].emplace(tableNode);
    for (auto &entry : byTable)
        if (entry.second.size() > 1 && !checkMergeable(entry.second)) return false;
    return true;
}

namespace {

// Two nulls match, meaning neither side has that outcome; a null against a node does not.
bool sameDestination(const CFG::Node *left, const CFG::Node *right) {
    if (left == right) return true;
    if (left == nullptr || right == nullptr) return false;
    const auto *leftTable = left->to<CFG::TableNode>();
    const auto *rightTable = right->to<CFG::TableNode>();
    return leftTable && rightTable && leftTable->table == rightTable->table;
}

/// Where the run goes on after a table node, for each outcome the pipeline
/// tells apart: a hit and a miss, or else the end of the table and each of
/// its actions. One table has one such routing in the pipeline.
std::vector<const CFG::Node *> routing(const CFG::TableNode *node, bool *hitMiss) {
    const CFG::Node *hit = nullptr, *miss = nullptr, *next = nullptr, *otherwise = nullptr;
    *hitMiss = false;
    for (const auto *edge : node->successors.edges) {
        if (edge->kind == CFG::EdgeKind::True || edge->kind == CFG::EdgeKind::False) {
            *hitMiss = true;
            auto *&slot = edge->kind == CFG::EdgeKind::True ? hit : miss;
            if (slot == nullptr) slot = edge->endpoint;
        } else if (edge->kind == CFG::EdgeKind::Unconditional) {
            next = edge->endpoint;
        } else if (edge->label == "default") {
            otherwise = edge->endpoint;
        }
    }
    if (*hitMiss) return {hit, miss};
    std::vector<const CFG::Node *> result{next};
    const auto *actions = node->table->getActionList();
    if (actions == nullptr) return result;
    for (const auto *element : actions->actionList) {
        // An action without a case of its own follows the default case, or the unconditional edge
        // if there is none. With actions a, b, c, case a to X, default to Y and Z after the
        // switch, the result is {Z, X, Y, Y}.
        const CFG::Node *destination = otherwise ? otherwise : next;
        for (const auto *edge : node->successors.edges) {
            if (edge->kind == CFG::EdgeKind::Label && edge->label == element->getName().name) {
                destination = edge->endpoint;
                break;
            }
        }
        result.push_back(destination);
    }
    return result;
}

/// Whether two nodes of one table continue alike on every outcome: the
/// same places in another order would put one's routing on the other.
bool sameRouting(const CFG::TableNode *left, const CFG::TableNode *right) {
    // Positions can be compared one by one because both nodes share a table and thus one action
    // list in one order. A node that tests hit and miss never matches one that does not.
    bool leftHitMiss = false, rightHitMiss = false;
    auto leftRouting = routing(left, &leftHitMiss);
    auto rightRouting = routing(right, &rightHitMiss);
    if (leftHitMiss != rightHitMiss || leftRouting.size() != rightRouting.size()) return false;
    for (size_t i = 0; i < leftRouting.size(); ++i)
        if (!sameDestination(leftRouting[i], rightRouting[i])) return false;
    return true;
}

}  // namespace

// Both tests must pass. checkSame also counts edges, so a node reaching Z by a label and by the
// unconditional edge differs from one reaching Z by the latter alone, while sameRouting rejects
// equal destinations given to different outcomes.
bool CFG::checkMergeable(const ordered_set<TableNode *> &tableNodes) const {
    TableNode *first = nullptr;
    for (auto *node : tableNodes) {
        if (first == nullptr) {
            first = node;
            continue;
        }
        if (!first->successors.checkSame(node->successors) || !sameRouting(first, node)) {
            error(ErrorType::ERR_INVALID,
                  "Program is not supported by this target, because table %1% has multiple "
                  "successors",
                  node->table);
            return false;
        }
    }
    return true;
}

// The exit node is built with the empty name, so a link to it is written as JSON null.
Util::IJson *nodeName(const CFG::Node *node) {
    if (node->name.isNullOrEmpty()) return Util::JsonValue::null;
    return new Util::JsonValue(node->name);
}

}  // namespace P4::VESKA
