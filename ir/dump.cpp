/*
 * Prints IR trees as indented text, and the chain of contexts of a running visitor. The tree
 * overloads convert their argument and choose a depth limit, a child name to ignore and whether
 * positions appear; all of them end in run, which applies a fresh IRDumper to the node. A null
 * node or context prints nothing. DumpPipe offers the same dump as a pass that writes to the log.
 */
#include "ir/dump.h"

#include <climits>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "lib/gc.h"
#include "lib/indent.h"
#include "lib/log.h"

namespace P4 {

namespace {

// The settings stay fixed during a walk. The visitor calls preorder on a first meeting, revisit on
// a later one and loop_revisit when a node is its own ancestor; all three go through firstLine, so
// the limits also hold for the shortened lines.
class IRDumper : public Inspector {
    std::ostream& out;
    unsigned maxDepth;
    cstring ignore;
    bool source;

    /// Starts the node's line; false when the node is not to be printed.
    bool firstLine(const IR::Node* node) {
        const Visitor_Context* parent = getContext();
        if (parent != nullptr) {
            // The depth tested is the parent's, and the outermost context has depth 1: a maxDepth
            // of 0 prints the root alone, 1 adds its direct children. Both refusals come before
            // any output, so no half line is left behind.
            if (static_cast<unsigned>(parent->depth) > maxDepth) return false;
            // The node under the ignored name gets its line, its subtree not.
            const Visitor_Context* grand = parent->parent;
            if (grand != nullptr && grand->child_name != nullptr && !ignore.isNull() &&
                ignore == grand->child_name)
                return false;
            // The width applies to the next output only, here the empty string, which is padded to
            // the full indent.
            out << std::setw(parent->depth * indent_t::tabsz) << "";
            if (parent->child_name != nullptr) out << parent->child_name << ": ";
        }
        out << "[" << node->id << "] ";
        if (source && node->srcInfo.isValid()) {
            cstring position = node->srcInfo.toPositionString();
            out << "(" << (position.isNull() ? cstring("<null>") : position) << ") ";
        }
        cstring name = node->node_type_name();
        out << (name.isNull() ? cstring("<null>") : name);
        // The line is left open, so that callers can still add a marker before ending it.
        node->dump_fields(out);
        return true;
    }

 public:
    IRDumper(std::ostream& out, unsigned maxDepth, cstring ignore, bool source)
        : out(out), maxDepth(maxDepth), ignore(ignore), source(source) {}

    bool preorder(const IR::Node* node) override {
        bool printed = firstLine(node);
        if (printed) out << std::endl;
        // False keeps the visitor out of the children and also skips postorder.
        return printed;
    }
    // A constant's type is one of its own children already.
    bool preorder(const IR::Constant* node) override {
        // The cast selects the general overload; without it this method would call itself forever.
        return preorder(static_cast<const IR::Node*>(node));
    }
    // The walk of an expression leaves out its type; the dump shows it first.
    bool preorder(const IR::Expression* node) override {
        if (!firstLine(node)) return false;
        out << std::endl;
        // The name given here is the one dump_notype ignores.
        visit(node->type, "type");
        return true;
    }
    // Leaves are printed in full wherever they recur; only nodes with
    // children are shortened.
    void postorder(const IR::Node*) override {
        // An index of 0 means that no child was visited. visitAgain then drops the visited mark,
        // so the next meeting calls preorder, not revisit.
        if (getChildContext()->child_index == 0) visitAgain();
    }
    void revisit(const IR::Node* node) override {
        if (firstLine(node)) out << "..." << std::endl;
    }
    void loop_revisit(const IR::Node* node) override {
        if (firstLine(node)) out << "...(loop)" << std::endl;
    }
};

void run(std::ostream& out, const IR::Node* node, unsigned maxDepth, cstring ignore,
         bool source) {
    if (node == nullptr) return;
    IRDumper dumper(out, maxDepth, ignore, source);
    node->apply(dumper);
}

// The number must be the address of a Node itself, since the cast adjusts nothing.
const IR::Node* fromAddress(unsigned long address) {
    return reinterpret_cast<const IR::Node*>(address);
}

const IR::Node* fromINode(const IR::INode* node) { return node ? node->getNode() : nullptr; }

// No depth, taken as unsigned, can exceed this.
constexpr unsigned noLimit = UINT_MAX;

void contextLine(std::ostream& out, const IR::Node* node) {
    out << static_cast<const void*>(node) << ":[" << node->id << "] " << node->node_type_name();
    node->dump_fields(out);
}

}  // namespace

void dump(std::ostream& out, const IR::Node* node, unsigned maxDepth) {
    run(out, node, maxDepth, cstring(), false);
}
void dump(std::ostream& out, const IR::Node* node) { dump(out, node, noLimit); }
void dump(const IR::Node* node, unsigned maxDepth) { dump(std::cout, node, maxDepth); }
void dump(const IR::Node* node) { dump(std::cout, node, noLimit); }
void dump(unsigned long address, unsigned maxDepth) { dump(fromAddress(address), maxDepth); }
void dump(unsigned long address) { dump(fromAddress(address)); }
void dump(const IR::INode* node, unsigned maxDepth) { dump(fromINode(node), maxDepth); }
void dump(const IR::INode* node) { dump(fromINode(node)); }

void dump_notype(const IR::Node* node, unsigned maxDepth) {
    // This matches any child visited under the name "type", whatever kind of node is above it.
    run(std::cout, node, maxDepth, "type"_cs, false);
}
void dump_notype(const IR::Node* node) { dump_notype(node, noLimit); }
void dump_notype(unsigned long address, unsigned maxDepth) {
    dump_notype(fromAddress(address), maxDepth);
}
void dump_notype(unsigned long address) { dump_notype(fromAddress(address)); }
void dump_notype(const IR::INode* node, unsigned maxDepth) {
    dump_notype(fromINode(node), maxDepth);
}
void dump_notype(const IR::INode* node) { dump_notype(fromINode(node)); }

void dump_src(const IR::Node* node, unsigned maxDepth) {
    run(std::cout, node, maxDepth, "type"_cs, true);
}
void dump_src(const IR::Node* node) { dump_src(node, noLimit); }
void dump_src(const IR::INode* node, unsigned maxDepth) { dump_src(fromINode(node), maxDepth); }
void dump_src(const IR::INode* node) { dump_src(fromINode(node)); }

std::string dumpToString(const IR::Node* node) {
    std::ostringstream out;
    dump(out, node);
    return out.str();
}

void dump(std::ostream& out, const Visitor_Context* context) {
    if (context == nullptr) return;
    // Recursing before printing puts the outermost context first.
    dump(out, context->parent);
    auto indent = [&]() { out << std::setw((context->depth - 1) * indent_t::tabsz) << ""; };
    indent();
    if (const Visitor_Context* parent = context->parent) {
        // The label comes from the parent's context, which records the child being visited.
        if (parent->child_name != nullptr)
            out << parent->child_name << ": ";
        else
            out << parent->child_index << ": ";
    }
    // A visitor that works on a copy has a node that differs from the original: the original
    // follows "<" and the copy ">" on the next line. Otherwise there is a single line.
    if (context->node != context->original) {
        out << "<";
        contextLine(out, context->original);
        out << std::endl;
        indent();
        out << ">";
    }
    contextLine(out, context->node);
    out << std::endl;
}

void dump(const Visitor_Context* context) { dump(std::cout, context); }

// Returns false on every path, so the pass stops at the root; the descent happens inside dump.
bool DumpPipe::preorder(const IR::Node* node) {
    if (!LOGGING(1)) return false;
    if (heading != nullptr) {
        static const char* const dashes = "-------------------------------------------------";
        LOG1(dashes);
        LOG1(heading);
        LOG1(dashes);
        size_t heapSize = 0;
        size_t inUse = gc_mem_inuse(&heapSize);
        LOG1("*** mem in use = " << inUse / 1048576 << "MB, heap size = " << heapSize / 1048576
                                 << "MB");
    }
    if (LOGGING(2))
        dump(Log::Detail::fileLogOutput(__FILE__), node);
    else
        LOG1(node);
    return false;
}

}  // namespace P4
