#ifndef FRONTENDS_P4_SIMPLIFYPARSERS_H_
#define FRONTENDS_P4_SIMPLIFYPARSERS_H_

#include <map>
#include <vector>

#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/cstring.h"

namespace P4 {

/// Removes the parser states that "start" cannot reach and merges each chain
/// of states that follow one another unconditionally, and that nothing else
/// enters, into one state.
class SimplifyParsers : public Transform {
    /// The transition graph of the parser being visited, over state names
    /// in the order first met; one entry per edge.
    struct Graph {
        std::vector<cstring> nodes;
        std::map<cstring, std::vector<cstring>> callees;
        std::map<cstring, std::vector<cstring>> callers;
        void node(cstring name);
        void edge(cstring from, cstring to);
    };
    Graph graph;
    std::map<cstring, bool> reachable;
    unsigned errorsBefore = 0;

    void buildGraph(const IR::P4Parser* parser);
    void collapseChains(IR::P4Parser* parser) const;

 public:
    SimplifyParsers() { setName("SimplifyParsers"); }

    const IR::Node* preorder(IR::P4Parser* parser) override;
    const IR::Node* preorder(IR::ParserState* state) override;
    const IR::Node* postorder(IR::P4Parser* parser) override;
    const IR::Node* preorder(IR::P4Control* control) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_SIMPLIFYPARSERS_H_
