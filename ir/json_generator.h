#ifndef IR_JSON_GENERATOR_H_
#define IR_JSON_GENERATOR_H_

// The streaming writer of the IR JSON form. Each class writes its members
// through it (toJSON); it supplies punctuation, line breaks and
// indentation, checks the order of the calls and writes each node in full
// once, later occurrences as {"Node_ID": n}.

#include <cstdint>
#include <exception>
#include <map>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "ir/id.h"
#include "ir/node.h"
#include "lib/big_int.h"
#include "lib/cstring.h"
#include "lib/exceptions.h"
#include "lib/indent.h"
#include "lib/ordered_map.h"
#include "lib/safe_vector.h"

namespace P4 {

namespace JsonDetail {

template <class T, class = void>
struct is_complete : std::false_type {};
template <class T>
struct is_complete<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};

template <class T, class = void>
struct has_toJSON : std::false_type {};
template <class T>
struct has_toJSON<T, std::void_t<decltype(std::declval<const T&>().toJSON(
                         std::declval<JSONGenerator&>()))>> : std::true_type {};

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
struct is_map : std::false_type {};
template <class K, class V, class C, class A>
struct is_map<ordered_map<K, V, C, A>> : std::true_type {};
template <class K, class V, class C, class A>
struct is_map<std::map<K, V, C, A>> : std::true_type {};

template <class T>
inline constexpr bool always_false = false;

}  // namespace JsonDetail

class JSONGenerator {
 public:
    enum writer_state_t {
        TOP_LEVEL,
        VECTOR_OPENED,
        VECTOR_HAS_ITEM,
        OBJECT_OPENED,
        OBJECT_AFTER_KEY,
        OBJECT_HAS_MEMBER,
        OBJECT_BARE_VALUE,
    };

    /// Returned by begin_object / begin_vector; closes what is still open
    /// when it goes out of scope.
    class state_restore_t {
        friend class JSONGenerator;
        writer_state_t saved_state;
        JSONGenerator& generator;
        enum { CLOSED, OBJECT, VECTOR } open_kind;

        state_restore_t(JSONGenerator& generator, writer_state_t saved, bool object)
            : saved_state(saved), generator(generator), open_kind(object ? OBJECT : VECTOR) {}

     public:
        state_restore_t(const state_restore_t&) = delete;
        state_restore_t& operator=(const state_restore_t&) = delete;
        ~state_restore_t() noexcept(false) {
            // While an exception unwinds, the document is abandoned anyway.
            if (std::uncaught_exceptions() > 0) return;
            if (open_kind == OBJECT) generator.end_object(*this);
            if (open_kind == VECTOR) generator.end_vector(*this);
        }
    };

 private:
    /// Nodes written so far, by identity, with the id each was written
    /// under; ids can repeat between nodes, but not within one document.
    std::unordered_map<const IR::Node*, int> written;
    std::unordered_set<int> used_ids;
    /// Where the search for an id not used yet starts.
    long next_fresh_id = -1;
    std::ostream& out;
    bool with_source_info;
    indent_t indent;
    /// Nodes being written around the current one; 0 at the top level.
    int depth = 0;
    /// The input text the written ranges refer to: the first one met. It
    /// goes into the top-level object, so that a reader can quote, merge
    /// and name positions as the writing run did.
    const Util::InputSources* sources = nullptr;

 public:
    writer_state_t state = TOP_LEVEL;

    explicit JSONGenerator(std::ostream& out, bool with_source_info = false)
        : out(out), with_source_info(with_source_info) {}

    void emit_tag(std::string_view key);
    [[nodiscard]] state_restore_t begin_object();
    void end_object(state_restore_t& guard);
    [[nodiscard]] state_restore_t begin_vector();
    void end_vector(state_restore_t& guard);

    /// One vector element, or the top-level value.
    template <class T>
    void emit(const T& value) {
        before_value();
        generate(value);
        if (state == TOP_LEVEL) newline();
    }

    /// A member of the object being written: key, value, next state.
    template <class T>
    void emit_member(std::string_view key, const T& value) {
        emit_tag(key);
        generate(value);
        state = OBJECT_HAS_MEMBER;
    }

    /// A node in full, or as a reference when it was written before.
    void generate(const IR::INode& node);
    /// Whether ranges into `text` can be written with their input text.
    bool writes_ranges_of(const Util::InputSources* text);
    /// The "Node_ID" of `node` in this document: its own id, unless another
    /// node was written under that id first.
    int document_id(const IR::Node* node) const;
    void generate(bool value) { out << (value ? "true" : "false"); }
    void generate(const big_int& value) { out << value; }
    void generate(cstring value);
    void generate(const IR::ID& id) { generate(id.name); }
    void generate(std::nullptr_t) { out << "null"; }

    /// Every other value form, chosen by the value's type.
    template <class T>
    void generate(const T& value) {
        using namespace JsonDetail;
        if constexpr (std::is_base_of_v<IR::INode, T>) {
            generate(static_cast<const IR::INode&>(value));
        } else if constexpr (std::is_enum_v<T>) {
            // The printed name, unescaped.
            out << '"' << value << '"';
        } else if constexpr (std::is_integral_v<T>) {
            out << +value;
        } else if constexpr (std::is_pointer_v<T>) {
            generate_pointer(value);
        } else if constexpr (is_safe_vector<T>::value || is_map<T>::value) {
            auto guard = begin_vector();
            for (const auto& e : value) emit(e);
            end_vector(guard);
        } else if constexpr (is_pair<T>::value) {
            auto guard = begin_object();
            emit_member("first", value.first);
            emit_member("second", value.second);
            end_object(guard);
        } else if constexpr (is_variant<T>::value) {
            auto guard = begin_object();
            emit_member("variant_index", static_cast<int>(value.index()));
            emit_tag("value");
            std::visit([this](const auto& alternative) { this->generate(alternative); }, value);
            state = OBJECT_HAS_MEMBER;
            end_object(guard);
        } else if constexpr (has_toJSON<T>::value) {
            auto guard = begin_object();
            value.toJSON(*this);
            end_object(guard);
        } else if constexpr (std::is_class_v<T>) {
            // A record whose class does not write itself (yet).
            INTERNAL_UNIMPLEMENTED("no IR JSON form for %1%", RTTI::typeName<T>());
        } else {
            static_assert(always_false<T>, "no IR JSON form for this type");
        }
    }

 private:
    template <class T>
    void generate_pointer(const T* value) {
        using U = std::remove_cv_t<T>;
        if (value == nullptr) {
            out << "null";
        } else if constexpr (!JsonDetail::is_complete<U>::value) {
            // Only declared where this is instantiated: nothing to write it with.
            INTERNAL_UNIMPLEMENTED("no IR JSON form for %1%", RTTI::typeName<U>());
        } else if constexpr (std::is_base_of_v<IR::INode, U>) {
            generate(static_cast<const IR::INode&>(*value));
        } else {
            generate(*value);
        }
    }

    void before_value();
    void newline();
    /// "Input_Sources": the lines of `sources` and its line map.
    void emit_input_sources();
};

}  // namespace P4

#endif  // IR_JSON_GENERATOR_H_
