/*
 * Models the order in which a control body can run as nodes joined by edges, each edge carrying
 * the outcome under which it is taken. Nodes hold no direct pointers to one another: they are
 * linked through Edge objects gathered in two EdgeSets per node, one for each direction. A
 * default-constructed graph is empty, with null entry, exit and control, so build has to come
 * before the checks have anything to examine.
 */
#ifndef BACKENDS_VESKA_COMMON_CONTROLFLOWGRAPH_H_
#define BACKENDS_VESKA_COMMON_CONTROLFLOWGRAPH_H_

#include <set>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "lib/castable.h"
#include "lib/cstring.h"
#include "lib/dbprint.h"
#include "lib/json.h"
#include "lib/ordered_set.h"

namespace P4::VESKA {

/// The graph of the table applications and if statements of one control
/// body, from which a pipeline is laid out.
class CFG final : public IHasDbPrint {
 public:
    // Declared ahead because EdgeSet names both through pointers, while Node holds two EdgeSets by
    // value and so needs that class complete first.
    class Edge;
    class Node;

    class EdgeSet final : public IHasDbPrint {
     public:
        // Compared by pointer and iterated in insertion order: adding the same Edge twice keeps
        // one, but two Edge objects with equal kind and endpoint both stay.
        ordered_set<Edge *> edges;

        EdgeSet() = default;
        explicit EdgeSet(Edge *edge) { edges.emplace(edge); }
        void dbprint(std::ostream &out) const override;
        void emplace(Edge *edge) { edges.emplace(edge); }
        // Shares the Edge objects instead of cloning them, so a later change to one shows in both
        // sets; `other` must not be null.
        void mergeWith(const EdgeSet *other) {
            for (auto *edge : other->edges) edges.emplace(edge);
        }
        size_t size() const { return edges.size(); }
        bool isDestination(const Node *node) const;
        bool checkSame(const EdgeSet &other) const;
    };

    class Node : public IHasDbPrint, public ICastable {
     protected:
        // Shared by all graphs, so the ids of a second graph continue from the first instead of
        // restarting.
        static unsigned crtId;
        explicit Node(cstring name) : id(crtId++), name(name) {}
        // Leaves `name` null, which nodeName turns into JSON null.
        Node() : id(crtId++) {}

     public:
        const unsigned id;
        // Not const, unlike `id`, since a conditional can be renamed after its node exists.
        cstring name;
        EdgeSet predecessors;
        EdgeSet successors;

        void dbprint(std::ostream &out) const override;
        void addPredecessors(const EdgeSet *set);
        void computeSuccessors();
        DECLARE_TYPEINFO(Node);
    };

    class TableNode final : public Node {
     public:
        const IR::P4Table *table;
        const IR::Expression *invocation;
        TableNode(const IR::P4Table *table, const IR::Expression *invocation);
        DECLARE_TYPEINFO(TableNode, Node);
    };

    class IfNode final : public Node {
     public:
        const IR::IfStatement *statement;
        explicit IfNode(const IR::IfStatement *statement);
        DECLARE_TYPEINFO(IfNode, Node);
    };

    class DummyNode final : public Node {
     public:
        explicit DummyNode(cstring name) : Node(name) {}
        DECLARE_TYPEINFO(DummyNode, Node);
    };

    enum class EdgeKind { Unconditional = 0, True = 1, False = 2, Label = 3 };

    class Edge final {
     public:
        EdgeKind kind;
        Node *endpoint;
        /// The action name of a switch case, or "default".
        cstring label;

        explicit Edge(Node *node);
        // A bare string literal would select this overload, as pointer to bool beats a conversion
        // to cstring; pass a real cstring for a label.
        Edge(Node *node, bool value);
        Edge(Node *node, cstring label);
        Edge(Node *node, EdgeKind kind, cstring label);
        void dbprint(std::ostream &out) const;
        bool boolValue() const;
    };

    DummyNode *entryNode = nullptr;
    DummyNode *exitNode = nullptr;
    const IR::P4Control *control = nullptr;
    ordered_set<Node *> nodes;

    CFG() = default;
    void dbprint(std::ostream &out) const override;

    TableNode *makeNode(const IR::P4Table *table, const IR::Expression *invocation);
    IfNode *makeNode(const IR::IfStatement *statement);
    DummyNode *makeNode(cstring name);
    void build(const IR::P4Control *control, ReferenceMap *refMap, TypeMap *typeMap);
    bool checkImplementable() const;
    /// `nodes` in graph order, so that the first one is always the same.
    bool checkMergeable(const ordered_set<TableNode *> &nodes) const;
    // `visited` is keyed by node but `stack` by table, so two nodes applying one table count as
    // the same entry there.
    bool dfs(Node *node, std::set<Node *> &visited, std::set<const IR::P4Table *> &stack) const;

 private:
    void dbprintNode(std::ostream &out, Node *node, std::set<Node *> &done) const;
    /// Gives a conditional named like one of the tables another name.
    void renameClashingIfs();
};

/// The node's name as JSON; JSON null for the unnamed exit node.
Util::IJson *nodeName(const CFG::Node *node);

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_CONTROLFLOWGRAPH_H_
