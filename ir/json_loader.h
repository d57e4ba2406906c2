#ifndef IR_JSON_LOADER_H_
#define IR_JSON_LOADER_H_

// The IR JSON loader: rebuilds an IR tree from the JsonData tree of an IR
// JSON file, field by field, with shared nodes restored through their
// "Node_ID". An IR JSON file is outside input: every fault in it (a missing
// or mistyped field, an unknown "Node_Type", a reference to no node, an id
// out of range, a node that fails its checks) ends the load with a
// JsonData::error naming the file, the place and the fault.

#include <climits>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

#include "ir/id.h"
#include "ir/indexed_vector.h"
#include "ir/json_parser.h"
#include "ir/namemap.h"
#include "ir/node.h"
#include "ir/vector.h"
#include "lib/big_int.h"
#include "lib/cstring.h"
#include "lib/exceptions.h"
#include "lib/ordered_map.h"
#include "lib/safe_vector.h"
#include "lib/string_map.h"

namespace P4 {

namespace JsonLoadDetail {

template <class T, class = void>
struct is_loadable_record : std::false_type {};
template <class T>
struct is_loadable_record<T, std::void_t<decltype(T(std::declval<JSONLoader&>()))>>
    : std::true_type {};

template <class T, class = void>
struct is_complete_type : std::false_type {};
template <class T>
struct is_complete_type<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};

template <class T>
struct is_namemap : std::false_type {};
template <class T, template <class, class, class, class> class MAP, class C, class A>
struct is_namemap<IR::NameMap<T, MAP, C, A>> : std::true_type {};

/// Node classes whose objects are built by their own loading function
/// rather than through "Node_Type".
template <class T>
inline constexpr bool is_container_v =
    std::is_base_of_v<IR::VectorBase, T> || is_namemap<T>::value;

template <class T>
struct is_safe_vector : std::false_type {};
template <class T, class A>
struct is_safe_vector<safe_vector<T, A>> : std::true_type {};

template <class T>
struct is_pair : std::false_type {};
template <class A, class B>
struct is_pair<std::pair<A, B>> : std::true_type {};

template <class T>
struct is_variant : std::false_type {};
template <class... Ts>
struct is_variant<std::variant<Ts...>> : std::true_type {};

template <class T>
struct is_node_map : std::false_type {};
template <class K, class V, class C, class A>
struct is_node_map<ordered_map<K, V, C, A>> : std::true_type {};

template <class T>
inline constexpr bool always_false_v = false;

}  // namespace JsonLoadDetail

class JSONLoader {
 public:
    using NodeFactory = IR::Node* (*)(JSONLoader&);
    using ErrorCallback = std::function<bool(const JSONLoader&, std::string_view)>;

    /// Loaded ids stay at or below this, so that the node counter, which
    /// continues above the highest loaded id, cannot overflow.
    static constexpr int maxNodeId = INT_MAX / 2;

 private:
    /// The input's name and line table, for the messages.
    struct Source {
        JsonData::LocationInfo location;
        Source(std::string name, std::istream& in) : location(std::move(name), in) {}
    };

    std::unordered_map<int, IR::Node*>* nodeTable;
    /// Checks the ids of the whole document before anything is built.
    void scanIds();
    /// Refuses a document whose nodes, shared by "Node_ID", make a tree far
    /// larger than the file: `nodes` objects, `full` those with an id.
    void checkExpansion(const std::unordered_map<int, const JsonObject*>& full, size_t nodes);
    std::unique_ptr<JsonData> ownedTree;
    std::unique_ptr<Source> ownedSource;
    Source* source = nullptr;
    /// The "Node_Type" of the innermost node object around `current`.
    cstring context;
    /// That object itself: names are written without a position of their
    /// own and take the one of the node they are in.
    const JsonObject* nodeObject = nullptr;
    /// The input text of the writing run, from the root's "Input_Sources";
    /// null when it has none (or a malformed one).
    const Util::InputSources* inputSources = nullptr;
    void readInputSources();

 public:
    /// The value this loader reads; null for an absent one.
    const JsonData* current = nullptr;
    /// Asked first by `error`; loading goes on when it returns false.
    ErrorCallback errorCallback;

    /// The root loader: reads the whole stream (strictly: malformed text is
    /// an error). `name` is put in every message, normally the file name.
    explicit JSONLoader(std::istream& in, std::string name = "<input>");
    /// The member `field` of the parent's object; absent when there is none.
    JSONLoader(const JSONLoader& parent, std::string_view field);
    /// A given value (an array element, a member's value).
    JSONLoader(const JsonData* value, const JSONLoader& from);
    ~JSONLoader();
    JSONLoader& operator=(const JSONLoader&) = delete;

    /// Reports a fault of the document: throws JsonData::error with the
    /// place and `message`, unless `errorCallback` returns false.
    bool error(std::string_view message) const;
    /// A fault that loading can work around: told to `errorCallback`, and
    /// an error (as `error`) only when `JsonData::strict` is set.
    bool softError(std::string_view message) const;
    /// A number for a message, cut short when long.
    static std::string shortNumber(const big_int& value);

    /// The node of the current object: the one already built under its
    /// "Node_ID", or a new one from `factory` (from its "Node_Type" when
    /// null). Null for JSON null. A new node is checked (`validate`).
    IR::Node* get_node(NodeFactory factory = nullptr);
    /// The input text positions of this document refer to, or null.
    const Util::InputSources* getInputSources() const { return inputSources; }
    /// Sets `where` from the "Source_Info" of `object`; false (and `where`
    /// left alone) when it has none.
    bool sourceInfoOf(const JsonData* object, Util::SourceInfo& where) const;

    /// Builds the root object, a T, with T's loading constructor and checks
    /// it; the root is not entered in the node table.
    template <class T>
    T* load_root() {
        if (current == nullptr) error("no JSON value in the input");
        readInputSources();
        return static_cast<T*>(build([](JSONLoader& json) -> IR::Node* { return new T(json); }));
    }

    /// Loads member `key` into `value`; false when the member is absent
    /// (a node pointer is then set to null).
    template <class T>
    bool load(std::string_view key, T& value) {
        JSONLoader field(*this, key);
        if (field.current == nullptr) {
            if constexpr (std::is_pointer_v<T>) value = nullptr;
            return false;
        }
        field.unpack_json(value);
        return true;
    }

    /// Loads an enumeration by its printed name, one of `values`.
    template <class E>
    bool load_enum(std::string_view key, E& value, std::initializer_list<E> values) {
        JSONLoader field(*this, key);
        if (field.current == nullptr) return false;
        const auto* text = field.current->to<JsonString>();
        if (text != nullptr) {
            for (E v : values) {
                std::ostringstream name;
                name << v;
                if (name.str() == *text) {
                    value = v;
                    return true;
                }
            }
        }
        std::string names;
        for (E v : values) {
            std::ostringstream name;
            name << v;
            names += (names.empty() ? "\"" : ", \"") + name.str() + "\"";
        }
        field.error(std::string(key) + ": expected one of " + names);
        return true;
    }

    /// Fills `value` from the current value, by the rule of its type.
    template <class T>
    void unpack_json(T& value) {
        using namespace JsonLoadDetail;
        if constexpr (std::is_same_v<T, bool>) {
            const auto* b = current->to<JsonBoolean>();
            if (b == nullptr) fail("expected true or false");
            value = b->value;
        } else if constexpr (std::is_integral_v<T>) {
            int number = saturatedInt();
            // Written back, a negative number would come out as another one.
            if (std::is_unsigned_v<T> && number < 0) fail("expected a number not below 0");
            value = static_cast<T>(number);
        } else if constexpr (std::is_same_v<T, big_int>) {
            const auto* n = current->to<JsonNumber>();
            if (n == nullptr) fail("expected a number");
            value = n->value;
        } else if constexpr (std::is_same_v<T, cstring>) {
            if (const auto* s = current->to<JsonString>())
                value = cstring(*s);
            else if (current->is<JsonNull>())
                value = cstring();
            else
                fail("expected a string");
        } else if constexpr (std::is_same_v<T, IR::ID>) {
            if (const auto* s = current->to<JsonString>())
                value.name = cstring(*s);
            else if (!current->is<JsonNull>())
                fail("expected a string");
            // Else a message about the name would have no position at all.
            if (!value.srcInfo.isValid()) sourceInfoOf(nodeObject, value.srcInfo);
        } else if constexpr (std::is_pointer_v<T>) {
            unpack_pointer(value);
        } else if constexpr (std::is_base_of_v<IR::INode, T>) {
            // A node held by value: read as a node of its own, then copied.
            IR::Node* node = get_node(factoryFor<T>());
            // A member held by value always exists.
            if (node == nullptr) fail("expected a node object, not null");
            const T* typed = node->to<T>();
            if (typed == nullptr) wrongClass(node, T::static_type_name());
            value = *typed;
        } else if constexpr (is_variant<T>::value) {
            unpack_variant(value, std::make_index_sequence<std::variant_size_v<T>>());
        } else if constexpr (std::is_same_v<T, string_map<const IR::IDeclaration*>>) {
            unpack_declarations(value);
        } else if constexpr (is_node_map<T>::value) {
            unpack_node_map(value);
        } else if constexpr (is_safe_vector<T>::value) {
            const auto* vec = current->to<JsonVector>();
            if (vec == nullptr) fail("expected a vector");
            value.clear();
            for (const auto& item : *vec) {
                JSONLoader element(item.get(), *this);
                value.push_back(element.element<typename T::value_type>());
            }
        } else {
            static_assert(always_false_v<T>, "no IR JSON form for this type");
        }
    }

    /// The name map's entries, from "symbols" in object or array form.
    template <class MAP>
    void unpack_symbols(MAP& symbols) {
        using Value = std::remove_cv_t<std::remove_pointer_t<typename MAP::mapped_type>>;
        symbols.clear();
        if (const auto* vec = current->to<JsonVector>()) {
            for (const auto& item : *vec) {
                JSONLoader element(item.get(), *this);
                cstring name;
                if (!element.load("first", name)) element.error("missing field first");
                const Value* value = nullptr;
                if (!element.load("second", value)) element.error("missing field second");
                if (value == nullptr) element.fail("null value for the name " + quoted(name));
                symbols.emplace(name, value);
            }
        } else if (const auto* obj = current->to<JsonObject>()) {
            for (const auto& [name, member] : *obj) {
                JSONLoader element(member.get(), *this);
                const Value* value = nullptr;
                element.unpack_pointer(value);
                if (value == nullptr) element.fail("null value for the name " + quoted(name));
                symbols.emplace(name, value);
            }
        } else {
            fail("expected an object");
        }
    }

    /// Fails at the first null element of `elements`, the list just read
    /// from the member `field`: the rest of the compiler walks them all.
    template <class E>
    void check_elements(std::string_view field, const safe_vector<E>& elements) const {
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (elements[i] != nullptr) continue;
            elementAt(field, i).fail(std::string(field) + ": null element " + std::to_string(i));
        }
    }

    /// Fails unless the index `declarations` of an indexed vector, read from
    /// the member "declarations", holds its elements' declarations and
    /// nothing else (validate has found each one there). A declaration
    /// standing twice in `elements` would be declared twice (an enum member,
    /// an extern instance written twice to the pipeline); an entry of no
    /// element is found by name but never written (a parser state that a
    /// transition names, missing from the pipeline).
    template <class E>
    void check_index(std::string_view field, const safe_vector<E>& elements,
                     const string_map<const IR::IDeclaration*>& declarations) const {
        std::unordered_map<cstring, std::size_t> seen;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const auto* decl =
                elements[i] ? elements[i]->template to<IR::IDeclaration>() : nullptr;
            if (decl == nullptr) continue;
            auto [first, added] = seen.emplace(decl->getName().name, i);
            if (added) continue;
            elementAt(field, i).fail(std::string(field) + ": element " + std::to_string(i) +
                                     " declares " + quoted(first->first) + " again, as element " +
                                     std::to_string(first->second) + " does");
        }
        if (declarations.size() == seen.size()) return;
        for (const auto& [name, decl] : declarations) {
            if (seen.count(name)) continue;
            JSONLoader index(*this, "declarations");
            JSONLoader(index, name.isNull() ? std::string_view() : name.string_view())
                .fail("declarations: " + quoted(name) + " names no element of " +
                      std::string(field));
        }
    }

 private:
    static std::string quoted(cstring name) {
        return "\"" + std::string(name.isNull() ? "" : name.string_view()) + "\"";
    }
    /// A loader over item `i` of the list in member `field`, or over the
    /// member itself when it holds no such item.
    JSONLoader elementAt(std::string_view field, std::size_t i) const;
    [[noreturn]] void fail(std::string_view message) const;
    [[noreturn]] void wrongClass(const IR::Node* node, std::string_view expected) const;
    /// The current number as a 32-bit integer, saturated at the bounds.
    int saturatedInt() const;
    /// The "Node_ID" of the current object; false when it has none.
    bool nodeId(int& id) const;
    /// Runs `factory`; a node that fails its checks (the loading
    /// constructors run validate, as the others do) is a fault of the file.
    IR::Node* construct(NodeFactory factory);
    [[gnu::noinline]] void failedChecks(const Util::CompilerBug& e) const;
    /// The checks that only loaded nodes need.
    [[gnu::noinline]] void checkLoaded(const IR::Node* node) const;
    /// The checks that need the node's position, read after the node.
    [[gnu::noinline]] void checkPlaced(const IR::Node* node) const;
    /// `construct` and `checkLoaded`.
    IR::Node* build(NodeFactory factory);
    /// get_node up to building: false when there is nothing to build (no
    /// node, or `found`, the one read before); else the factory and the id
    /// (-1 for none) to build and record the node with.
    [[gnu::noinline]] bool prepare(NodeFactory& factory, int& id, IR::Node*& found) const;
    /// The loading function of a "Node_Type"; null for an unknown one.
    static NodeFactory factoryOf(const std::string& name);

    template <class T>
    static NodeFactory factoryFor() {
        if constexpr (JsonLoadDetail::is_container_v<T>)
            return &T::fromJSON;
        else
            return nullptr;
    }

    template <class T>
    void unpack_pointer(const T*& value) {
        using U = std::remove_cv_t<T>;
        if constexpr (!JsonLoadDetail::is_complete_type<U>::value) {
            // Only declared where this is instantiated: nothing to build it with.
            if (!current->is<JsonNull>())
                INTERNAL_UNIMPLEMENTED("no IR JSON form for %1%", RTTI::typeName<U>());
            value = nullptr;
        } else if constexpr (std::is_base_of_v<IR::INode, U>) {
            IR::Node* node = get_node(factoryFor<U>());
            value = nullptr;
            if (node == nullptr) return;
            value = node->to<U>();
            if (value == nullptr) wrongClass(node, RTTI::typeName<U>());
        } else {
            if (current->is<JsonNull>()) {
                value = nullptr;
            } else {
                if (!current->is<JsonObject>()) fail("expected an object");
                value = new U(*this);
            }
        }
    }

    /// One element of a list.
    template <class E>
    E element() {
        using namespace JsonLoadDetail;
        if constexpr (std::is_pointer_v<E>) {
            using U = std::remove_cv_t<std::remove_pointer_t<E>>;
            const U* value = nullptr;
            unpack_pointer(value);
            return value;
        } else if constexpr (std::is_same_v<E, IR::ID>) {
            IR::ID id;
            unpack_json(id);
            return id;
        } else if constexpr (is_pair<E>::value) {
            E pair;
            if (!load("first", pair.first)) error("missing field first");
            if (!load("second", pair.second)) error("missing field second");
            return pair;
        } else if constexpr (is_loadable_record<E>::value) {
            if (!current->is<JsonObject>()) fail("expected an object");
            return E(*this);
        } else {
            INTERNAL_UNIMPLEMENTED("no IR JSON form for %1%", RTTI::typeName<E>());
        }
    }

    template <class V, std::size_t... I>
    void unpack_variant(V& value, std::index_sequence<I...>) {
        int index = -1;
        if (!load("variant_index", index)) error("missing field variant_index");
        if (index < 0 || index >= static_cast<int>(sizeof...(I)))
            fail("variant_index " + std::to_string(index) + " is out of range");
        (void)((index == static_cast<int>(I) ? (load_alternative<I>(value), true) : false) || ...);
    }

    template <std::size_t I, class V>
    void load_alternative(V& value) {
        auto& alternative = value.template emplace<I>();
        if (!load("value", alternative)) error("missing field value");
    }

    void unpack_declarations(string_map<const IR::IDeclaration*>& index);
    void unpack_node_map(ordered_map<const IR::Node*, const IR::CompileTimeValue*>& map);
};

}  // namespace P4

namespace P4::IR {

/// Node-type name to the loading function of each concrete node class;
/// filled before main by the generated code.
extern std::map<cstring, Node* (*)(JSONLoader&)> unpacker_table;

}  // namespace P4::IR

#endif  // IR_JSON_LOADER_H_
