#ifndef IR_NODE_H_
#define IR_NODE_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "ir/id.h"
#include "ir/ir-classes.h"
#include "lib/castable.h"
#include "lib/cstring.h"
#include "lib/dbprint.h"
#include "lib/rtti.h"
#include "lib/source_file.h"

namespace P4 {
class Visitor;
class Inspector;
class Modifier;
class Transform;
struct Visitor_Context;
class JSONGenerator;
class JSONLoader;
namespace Util {
class JsonObject;
}  // namespace Util
}  // namespace P4

namespace P4::IR {

/// The node classes met in a subtree (see ir/visitor.cpp).
struct SubtreeClasses;

/// The node interface: what every node offers, whichever of its interfaces
/// it is reached through. Interfaces derive from it virtually, so a node
/// holds one INode part however many interfaces it has.
class INode : public Util::IHasSourceInfo, public IHasDbPrint, public ICastable {
 public:
    ~INode() override = default;
    virtual const Node* getNode() const = 0;
    virtual Node* getNode() = 0;
    virtual cstring node_type_name() const = 0;
    virtual void validate() const {}
    /// Writes the node's members into the object the generator has begun.
    virtual void toJSON(JSONGenerator& json) const = 0;

    static constexpr RTTI::TypeId static_typeId() noexcept { return TypeIds::INode; }
    static cstring static_type_name();
    RTTI::TypeId typeId() const noexcept override;
    bool isA(RTTI::TypeId id) const noexcept override;
    const void* toImpl(RTTI::TypeId id) const noexcept override;

    /// `to<T>()`, or an internal failure naming the node and both classes.
    template <typename T>
    const T* checkedTo() const {
        const T* result = to<T>();
        if (result == nullptr) nodeCastFailed(RTTI::typeName<T>());
        return result;
    }
    template <typename T>
    T* checkedTo() {
        return const_cast<T*>(static_cast<const INode*>(this)->checkedTo<T>());
    }

 private:
    [[noreturn]] void nodeCastFailed(std::string_view target) const;
};

/// The base of every node class. Nodes are immutable once built and shared
/// between trees; a pass changes a node by changing a copy.
class Node : public virtual INode {
 public:
    /// Kept by the walk that last recorded this node, so that a walk finds
    /// its record without a table: the walk's number and the record's.
    /// Not part of the node's value: never copied, compared or printed.
    /// First of the fields, next to the table pointer, so that a walk's
    /// look at a node it does not descend into reads one cache line.
    mutable uint32_t walkStamp = 0;
    mutable uint32_t walkSlot = 0;
    /// The classes of this node and every node under it, found by the first
    /// walk that asked (for a node the running pass made, only until that
    /// pass ends: ir/visitor.cpp). Not part of the node's value either.
    mutable SubtreeClasses* subtreeClasses = nullptr;
    Util::SourceInfo srcInfo;
    /// This object's number.
    int id;
    /// The number of the node this one was first copied from (its own for
    /// a node that is no copy).
    int clone_id;
    /// The next number to hand out; one counter for the whole run.
    static int currentId;

    Node();
    explicit Node(Util::SourceInfo srcInfo);
    /// A copy: same position, a new number, the source's `clone_id`.
    Node(const Node& other);
    /// Keeps this node's own walk records.
    Node& operator=(const Node& other) {
        srcInfo = other.srcInfo;
        id = other.id;
        clone_id = other.clone_id;
        // The derived part takes the other node's children.
        subtreeClasses = nullptr;
        return *this;
    }
    ~Node() override = default;
    /// The node part of a node read back from IR JSON: keeps the stored id.
    explicit Node(JSONLoader& json);

    static constexpr RTTI::TypeId static_typeId() noexcept { return TypeIds::Node; }
    static cstring static_type_name();
    RTTI::TypeId typeId() const noexcept override;
    bool isA(RTTI::TypeId id) const noexcept override;
    const void* toImpl(RTTI::TypeId id) const noexcept override;

    // The casts, through this class's own table rather than the one of the
    // interface part, which lies at the end of the object: a walk that asks a
    // node's class then reads no cache line of it that it would not read anyway.
    template <typename T>
    bool is() const noexcept {
        return isA(T::static_typeId());
    }
    template <typename T>
    const T* to() const noexcept {
        return static_cast<const T*>(toImpl(T::static_typeId()));
    }
    template <typename T>
    T* to() noexcept {
        return const_cast<T*>(static_cast<const Node*>(this)->to<T>());
    }

    // The double dispatch to the visitor's handler for the node's own class
    // (bodies in ir/visitor.cpp and generated for each class).
    virtual bool apply_visitor_preorder(Modifier& v);
    virtual void apply_visitor_postorder(Modifier& v);
    virtual void apply_visitor_revisit(Modifier& v, const Node* n) const;
    virtual void apply_visitor_loop_revisit(Modifier& v) const;
    virtual bool apply_visitor_preorder(Inspector& v) const;
    virtual void apply_visitor_postorder(Inspector& v) const;
    virtual void apply_visitor_revisit(Inspector& v) const;
    virtual void apply_visitor_loop_revisit(Inspector& v) const;
    virtual const Node* apply_visitor_preorder(Transform& v);
    virtual const Node* apply_visitor_postorder(Transform& v);
    virtual void apply_visitor_revisit(Transform& v, const Node* n) const;
    virtual void apply_visitor_loop_revisit(Transform& v) const;

    virtual Node* clone() const = 0;
    /// "<", the node type name, ">(", the node id, ")".
    void dbprint(std::ostream& out) const override;
    /// " name=value" for each printable field; nothing here.
    virtual void dump_fields(std::ostream& out) const;
    const Node* getNode() const final { return this; }
    Node* getNode() final { return this; }
    Util::SourceInfo getSourceInfo() const override { return srcInfo; }
    cstring node_type_name() const override;
    virtual int num_children() { return 0; }
    cstring toString() const override;

    /// Shallow equality: same class, same field values, children by identity.
    /// Each class overrides this one and the overloads for its ancestors to
    /// forward to the argument's overload for its own class (double dispatch).
    virtual bool operator==(const Node& a) const;
    /// Deep equality: same class, children equivalent.
    virtual bool equiv(const Node& a) const;
#define IRNODE_DECLARE_EQ(T) \
    virtual bool operator==(const T&) const { return false; }
    IRNODE_ALL_TYPES(IRNODE_DECLARE_EQ)
#undef IRNODE_DECLARE_EQ

    /// Runs `v` over this tree; `outer` continues an outer walk's context.
    const Node* apply(Visitor& v, const Visitor_Context* outer = nullptr) const;

    virtual void visit_children(Visitor&, const char*) {}
    virtual void visit_children(Visitor&, const char*) const {}

    /// "Node_ID" and "Node_Type".
    void toJSON(JSONGenerator& json) const override;
    /// "Source_Info", when the node has a source position.
    void sourceInfoToJSON(JSONGenerator& json) const;
    /// Restores the source position from the object's "Source_Info".
    void sourceInfoFromJSON(JSONLoader& json);
    /// The source position as the back end attaches it to its output; null
    /// when the node has none.
    Util::JsonObject* sourceInfoJsonObj() const;
    /// Widens `si` to a whole assignment and maps its start; returns the
    /// mapped file name (null when `si` is invalid).
    cstring prepareSourceInfoForJSON(Util::SourceInfo& si, unsigned* line,
                                     unsigned* column) const;

    /// Log line "Visiting TAG ID:NAME" at level 3 of ir/node.
    void traceVisit(const char* tag) const;

 protected:
    /// Log line "Created node ID" at level 5 of ir/node.
    void traceCreation() const;
};

/// A one-line description of any node for logs and debugging: the default
/// print, then what identifies the node ("<nullptr>" for null).
cstring dbp(const INode* node);

/// A node's `toString()` text, for absl::StrCat and absl::StrFormat("%s"):
/// the Abseil release we build against cannot be taught our types.
std::string toText(const INode& node);

}  // namespace P4::IR

#endif  // IR_NODE_H_
