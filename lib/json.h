#ifndef LIB_JSON_H_
#define LIB_JSON_H_

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib/big_int.h"
#include "lib/castable.h"
#include "lib/cstring.h"
#include "lib/rtti.h"

namespace P4::Util {

/// A JSON value of a document built in memory and printed once. Values are
/// created with new, may be shared, and are never freed by the tree.
class IJson : public ICastable {
 public:
    /// Prints at the stream's indentation level, which is left unchanged.
    virtual void serialize(std::ostream &out) const = 0;
    /// The printed form, starting at level 0.
    cstring toString() const;
    /// Writes toString() to standard output, without a newline.
    void dump() const;

    DECLARE_TYPEINFO(IJson);
};

/// A scalar: string, number, float, true, false or null. Numbers that fit in
/// 64 bits are held inline; a pipeline document holds a great many scalars.
class JsonValue final : public IJson {
 public:
    enum Kind : int32_t { String = 0, Number = 1, Float = 2, True = 3, False = 4, Null = 5 };

 private:
    Kind kind;
    // A Number too wide for `small` lives in `wide`.
    bool isWide = false;
    union {
        int64_t small;
        double floatValue;
        const big_int *wide;
    };
    cstring strValue = cstring::empty;

    void setNumber(const big_int &value);
    void setUnsigned(unsigned long long value) {
        if (value <= static_cast<unsigned long long>(INT64_MAX))
            small = static_cast<int64_t>(value);
        else
            setNumber(big_int(value));
    }

 public:
    JsonValue() : kind(Null), small(0) {}
    JsonValue(bool value) : kind(value ? True : False), small(0) {}  // NOLINT(runtime/explicit)
    JsonValue(int value) : kind(Number), small(value) {}  // NOLINT(runtime/explicit)
    JsonValue(unsigned value) : kind(Number), small(value) {}  // NOLINT(runtime/explicit)
    JsonValue(long value) : kind(Number), small(value) {}  // NOLINT(runtime/explicit)
    JsonValue(unsigned long value) : kind(Number) {  // NOLINT(runtime/explicit)
        setUnsigned(value);
    }
    JsonValue(long long value) : kind(Number), small(value) {}  // NOLINT(runtime/explicit)
    JsonValue(unsigned long long value) : kind(Number) {  // NOLINT(runtime/explicit)
        setUnsigned(value);
    }
    JsonValue(const big_int &value) : kind(Number) { setNumber(value); }  // NOLINT
    JsonValue(double value) : kind(Float), floatValue(value) {}  // NOLINT(runtime/explicit)
    /// Interns the text; a null pointer gives a String with a null text.
    JsonValue(const char *text)  // NOLINT(runtime/explicit)
        : kind(String), small(0), strValue(text) {}
    /// Keeps the cstring as it is (raw text; the printer escapes it).
    JsonValue(cstring text) : kind(String), small(0), strValue(text) {}  // NOLINT(runtime/explicit)
    JsonValue(const JsonValue &other);
    JsonValue &operator=(const JsonValue &other);
    ~JsonValue() override;

    /// The one shared Null value.
    static JsonValue *null;

    Kind getKind() const { return kind; }
    bool getBool() const;
    cstring getString() const;
    big_int getIntValue() const;
    int getInt() const;
    double getFloatValue() const;

    bool operator==(const JsonValue &other) const;
    bool operator==(const big_int &value) const;
    bool operator==(double value) const;
    bool operator==(float value) const { return *this == static_cast<double>(value); }
    bool operator==(cstring text) const;
    bool operator==(const std::string &text) const;
    bool operator==(const char *text) const;
    // Without this an int argument would be ambiguous between the float
    // and double forms.
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
    bool operator==(T value) const {
        return *this == big_int(value);
    }
    template <typename T>
    bool operator!=(const T &value) const {
        return !(*this == value);
    }

    void serialize(std::ostream &out) const override;

    DECLARE_TYPEINFO(JsonValue, IJson);
};

/// An ordered sequence of values; elements may be null (printed as null).
class JsonArray final : public IJson, public std::vector<IJson *> {
 public:
    JsonArray() = default;

    JsonArray *append(IJson *value) {
        push_back(value);
        return this;
    }
    /// Appends a new String holding the raw text.
    JsonArray *append(cstring text) { return append(new JsonValue(text)); }
    /// A new array sharing the same elements.
    JsonArray *clone() const { return new JsonArray(*this); }

    void serialize(std::ostream &out) const override;

    DECLARE_TYPEINFO(JsonArray, IJson);
};

/// Members in insertion order under interned, non-empty, unique labels.
/// Most objects have a handful of members, kept in a plain vector; an
/// object that grows past a few gets an index from label to position.
class JsonObject final : public IJson {
 public:
    using value_type = std::pair<cstring, IJson *>;

 private:
    using Members = std::vector<value_type>;
    struct Index;

    Members members;
    mutable Index *index = nullptr;

    // The position of the interned `label`, or size() when absent.
    size_t position(cstring label) const;
    template <class Label>
    static cstring probe(const Label &label) {
        if constexpr (std::is_same_v<Label, cstring>) {
            return label;
        } else if constexpr (std::is_convertible_v<Label, const char *>) {
            const char *text = label;
            return text ? cstring::get_cached(std::string_view(text)) : cstring();
        } else {
            return cstring::get_cached(std::string_view(label));
        }
    }

 public:
    using iterator = Members::iterator;
    using const_iterator = Members::const_iterator;

    JsonObject() = default;
    // The index is not shared: each object builds its own when needed.
    JsonObject(const JsonObject &other) : IJson(other), members(other.members) {}
    JsonObject &operator=(const JsonObject &other);
    ~JsonObject() override;

    iterator begin() { return members.begin(); }
    iterator end() { return members.end(); }
    const_iterator begin() const { return members.begin(); }
    const_iterator end() const { return members.end(); }
    size_t size() const { return members.size(); }
    bool empty() const { return members.empty(); }
    void clear();

    /// Lookup by cstring, std::string_view, std::string or character string;
    /// a text never interned cannot be a label and is found absent.
    template <class Label>
    iterator find(const Label &label) {
        cstring key = probe(label);
        return key.isNull() ? end() : begin() + position(key);
    }
    template <class Label>
    const_iterator find(const Label &label) const {
        cstring key = probe(label);
        return key.isNull() ? end() : begin() + position(key);
    }
    template <class Label>
    size_t count(const Label &label) const {
        return find(label) == end() ? 0 : 1;
    }
    template <class Label>
    bool contains(const Label &label) const {
        return find(label) != end();
    }
    /// The member under `label`; std::out_of_range when there is none.
    template <class Label>
    IJson *at(const Label &label) const {
        auto it = find(label);
        if (it == end()) throw std::out_of_range("JsonObject::at");
        return it->second;
    }

    /// Adds a member at the end. An empty label, or a label already holding
    /// a non-null value, throws std::logic_error; a label holding null keeps
    /// its null value and its place.
    JsonObject *emplace(cstring label, IJson *value);
    /// As above; the label is interned only when the member is added.
    JsonObject *emplace(std::string_view label, IJson *value);
    // Plain texts would be ambiguous between the two forms above.
    JsonObject *emplace(const char *label, IJson *value) {
        return emplace(label ? std::string_view(label) : std::string_view(), value);
    }
    JsonObject *emplace(const std::string &label, IJson *value) {
        return emplace(std::string_view(label), value);
    }
    /// Wraps a scalar in a new JsonValue.
    template <typename T, typename = std::enable_if_t<!std::is_convertible_v<T, IJson *>>>
    JsonObject *emplace(const char *label, T value) {
        return emplace(label, static_cast<IJson *>(new JsonValue(value)));
    }
    /// Adds nothing for a null value.
    JsonObject *emplace_non_null(cstring label, IJson *value) {
        if (value != nullptr) emplace(label, value);
        return this;
    }

    /// The member under `label` (which must be present) as a T, or null when
    /// it is not one.
    template <typename T, typename Label>
    T *getAs(const Label &label) const {
        IJson *value = at(label);
        return value ? value->to<T>() : nullptr;
    }

    void serialize(std::ostream &out) const override;

    DECLARE_TYPEINFO(JsonObject, IJson);
};

}  // namespace P4::Util

#endif  // LIB_JSON_H_
