#ifndef IR_DUMP_H_
#define IR_DUMP_H_

#include <ostream>
#include <string>

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

// One line per node: the child name, "[id]", the class and the scalar
// fields, indented by depth. A shared subtree is printed once and then
// marked "...", a cycle "...(loop)". For use from a debugger and the log.
void dump(std::ostream& out, const IR::Node* node, unsigned maxDepth);
void dump(std::ostream& out, const IR::Node* node);
void dump(const IR::Node* node, unsigned maxDepth);
void dump(const IR::Node* node);
void dump(unsigned long address, unsigned maxDepth);
void dump(unsigned long address);
void dump(const IR::INode* node, unsigned maxDepth);
void dump(const IR::INode* node);
/// The same without the children of the expressions' types.
void dump_notype(const IR::Node* node, unsigned maxDepth);
void dump_notype(const IR::Node* node);
void dump_notype(unsigned long address, unsigned maxDepth);
void dump_notype(unsigned long address);
void dump_notype(const IR::INode* node, unsigned maxDepth);
void dump_notype(const IR::INode* node);
/// As dump_notype, with the source position of each node that has one.
void dump_src(const IR::Node* node, unsigned maxDepth);
void dump_src(const IR::Node* node);
void dump_src(const IR::INode* node, unsigned maxDepth);
void dump_src(const IR::INode* node);
std::string dumpToString(const IR::Node* node);

/// Where a running visitor is: the chain of contexts, outermost first.
void dump(std::ostream& out, const Visitor_Context* context);
void dump(const Visitor_Context* context);

/// A pass that writes the tree into the log of this module: at level 1 a
/// heading and the root's one-line print, at level 2 the whole dump.
class DumpPipe : public Inspector {
    const char* heading;

 public:
    explicit DumpPipe(const char* heading = nullptr) : heading(heading) {}
    bool preorder(const IR::Node* node) override;
};

}  // namespace P4

#endif  // IR_DUMP_H_
