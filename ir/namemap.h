#ifndef IR_NAMEMAP_H_
#define IR_NAMEMAP_H_

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "ir/node.h"
#include "ir/vector.h"
#include "lib/ordered_map.h"

namespace P4::IR {

/// The fixed type id of each name-map instance, given by the generator.
template <class T, template <class, class, class, class> class MAP>
struct NameMapTypeId;

/// A map from names to child nodes, itself a node. MAP is std::map (name
/// order), std::multimap (name order, several entries per name) or
/// ordered_map (insertion order).
template <class T, template <class K, class V, class COMP, class ALLOC> class MAP = std::map,
          class COMP = std::less<cstring>,
          class ALLOC = std::allocator<std::pair<const cstring, const T*>>>
class NameMap : public Node {
 public:
    using map_t = MAP<cstring, const T*, COMP, ALLOC>;
    using const_iterator = typename map_t::const_iterator;
    map_t symbols;

    NameMap() = default;
    explicit NameMap(Util::SourceInfo srcInfo) : Node(srcInfo) {}
    /// Reads the node part and "symbols" (ir/json_container_impl.h).
    explicit NameMap(JSONLoader& json);
    static Node* fromJSON(JSONLoader& json);
    /// "symbols": one member per entry, in the map's order.
    void toJSON(JSONGenerator& json) const override;

    static constexpr RTTI::TypeId static_typeId() noexcept {
        return NameMapTypeId<T, MAP>::value;
    }
    static cstring static_type_name();
    RTTI::TypeId typeId() const noexcept override;
    bool isA(RTTI::TypeId id) const noexcept override;
    const void* toImpl(RTTI::TypeId id) const noexcept override;
    cstring node_type_name() const override;

    std::size_t size() const { return symbols.size(); }
    bool empty() const { return symbols.empty(); }
    const_iterator begin() const { return symbols.begin(); }
    const_iterator end() const { return symbols.end(); }
    /// A new lazy enumeration of the values, in the map's order.
    Util::Enumerator<const T*>* valueEnumerator() const;

    NameMap* clone() const override;
    bool operator==(const Node& a) const override;
    /// The same names and value pointers, in iteration order.
    bool operator==(const NameMap& a) const { return symbols == a.symbols; }
    bool equiv(const Node& a) const override;
    void visit_children(Visitor& v, const char* name) override;
    void visit_children(Visitor& v, const char* name) const override;
};

}  // namespace P4::IR

#endif  // IR_NAMEMAP_H_
