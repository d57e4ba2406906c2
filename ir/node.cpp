/*
 * Gives IR nodes their identity, their class tests and their short printed forms. Each constructor
 * here draws the node's number from one shared counter and logs it, while a copy also carries over
 * the number its source was first copied from. Casts go through typeId, isA and toImpl, which
 * answer for the classes known at this level. The descriptions at the end build on those casts to
 * pick what to print.
 */
#include "ir/node.h"

#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4::IR {

cstring INode::static_type_name() {
    static const cstring name = cstring::literal("INode");
    return name;
}
RTTI::TypeId INode::typeId() const noexcept { return static_typeId(); }
bool INode::isA(RTTI::TypeId id) const noexcept { return id == TypeIds::INode; }
const void* INode::toImpl(RTTI::TypeId id) const noexcept {
    return id == TypeIds::INode ? this : nullptr;
}

void INode::nodeCastFailed(std::string_view target) const {
    INTERNAL_BUG("Cast failed: %1% with type %2% is not a %3%.", getNode(), node_type_name(),
                 std::string(target));
}

int Node::currentId = 0;

// Relies on `id` being declared before `clone_id`, since members initialise in declaration order.
Node::Node() : id(currentId++), clone_id(id) { traceCreation(); }

Node::Node(Util::SourceInfo srcInfo) : srcInfo(srcInfo), id(currentId++), clone_id(id) {
    traceCreation();
}

// If node 7 is copied as 12 and 12 as 20, both copies have clone_id 7.
Node::Node(const Node& other)
    : INode(other), srcInfo(other.srcInfo), id(currentId++), clone_id(other.clone_id) {
    traceCreation();
}

cstring Node::static_type_name() {
    static const cstring name = cstring::literal("Node");
    return name;
}
RTTI::TypeId Node::typeId() const noexcept { return static_typeId(); }
bool Node::isA(RTTI::TypeId id) const noexcept {
    return id == TypeIds::Node || id == TypeIds::INode;
}
const void* Node::toImpl(RTTI::TypeId id) const noexcept {
    if (id == TypeIds::Node) return this;
    // The virtual INode base lies at another address than the Node part, so the cast must adjust
    // the pointer before it becomes void.
    if (id == TypeIds::INode) return static_cast<const INode*>(this);
    return nullptr;
}

cstring Node::node_type_name() const { return static_type_name(); }
cstring Node::toString() const { return node_type_name(); }

void Node::dbprint(std::ostream& out) const {
    out << "<" << node_type_name() << ">(" << id << ")";
}

void Node::dump_fields(std::ostream&) const {}

void Node::traceVisit(const char* tag) const {
    LOG3("Visiting " << tag << " " << id << ":" << node_type_name());
}

// Called from constructors, where node_type_name() would still answer "Node" whatever class is
// being built.
void Node::traceCreation() const { LOG5("Created node " << id); }

bool Node::operator==(const Node& a) const { return typeId() == a.typeId(); }
bool Node::equiv(const Node& a) const { return typeId() == a.typeId(); }

}  // namespace P4::IR

// Descriptions that look into the node classes.

#include <sstream>

#include "ir/ir.h"

namespace P4::IR {

cstring dbp(const INode* node) {
    if (node == nullptr) return "<nullptr>"_cs;
    const Node* n = node->getNode();
    std::ostringstream out;
    // The qualified call bypasses overrides, so the class and id prefix comes first for every
    // node.
    n->Node::dbprint(out);
    if (const auto* decl = n->to<IDeclaration>()) {
        out << " ";
        decl->getName().dbprint(out);
        if (const auto* d = n->to<Declaration>())
            out << "/" << d->declid;
        else if (const auto* td = n->to<Type_Declaration>())
            out << "/" << td->declid;
    } else if (const auto* member = n->to<Member>()) {
        out << " .";
        member->member.dbprint(out);
    } else if (const auto* tt = n->to<Type_Type>()) {
        // Recurses, so a null inner type prints as "(<nullptr>)".
        out << "(" << dbp(tt->type) << ")";
    } else if (n->is<PathExpression>() || n->is<Path>() || n->is<TypeNameExpression>() ||
               n->is<Constant>() || n->is<Type_Name>() || n->is<Type_Base>() ||
               n->is<ITypeVar>() || n->is<Type_Specialized>()) {
        out << " ";
        n->dbprint(out);
    }
    return cstring(out.str());
}

std::string toText(const INode& node) {
    cstring text = node.toString();
    // A null text becomes an empty string.
    return text.isNull() ? std::string() : text.string();
}

}  // namespace P4::IR
