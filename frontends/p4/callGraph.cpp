/*
 * Turns strings, characters and IR nodes into the text that the call graph's log lines print.
 */
#include "frontends/p4/callGraph.h"

namespace P4 {

cstring cgMakeString(cstring s) { return s; }

cstring cgMakeString(char c) { return cstring(std::string(1, c)); }

cstring cgMakeString(const IR::Node *node) { return node->toString(); }

cstring cgMakeString(const IR::INode *node) { return node->toString(); }

}  // namespace P4
