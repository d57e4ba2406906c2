#ifndef LIB_JSON_H_
#define LIB_JSON_H_

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lib/big_int.h"
#include "lib/castable.h"
#include "lib/cstring.h"
#include "lib/rtti.h"
#include "lib/string_map.h"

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

/// A scalar: string, number, float, true, false or null.
class JsonValue final : public IJson {
 public:
    enum Kind : int32_t { String = 0, Number = 1, Float = 2, True = 3, False = 4, Null = 5 };

 private:
    Kind kind;
    big_int intValue;
    double floatValue = 0;
    cstring strValue = cstring::empty;

 public:
    JsonValue() : kind(Null) {}
    JsonValue(bool value) : kind(value ? True : False) {}  // NOLINT(runtime/explicit)
    JsonValue(int value) : kind(Number), intValue(value) {}  // NOLINT(runtime/explicit)
    JsonValue(unsigned value) : kind(Number), intValue(value) {}  // NOLINT(runtime/explicit)
    JsonValue(long value) : kind(Number), intValue(value) {}  // NOLINT(runtime/explicit)
    JsonValue(unsigned long value)  // NOLINT(runtime/explicit)
        : kind(Number), intValue(value) {}
    JsonValue(long long value) : kind(Number), intValue(value) {}  // NOLINT(runtime/explicit)
    JsonValue(unsigned long long value)  // NOLINT(runtime/explicit)
        : kind(Number), intValue(value) {}
    JsonValue(const big_int &value) : kind(Number), intValue(value) {}  // NOLINT
    JsonValue(double value) : kind(Float), floatValue(value) {}  // NOLINT(runtime/explicit)
    /// Interns the text; a null pointer gives a String with a null text.
    JsonValue(const char *text) : kind(String), strValue(text) {}  // NOLINT(runtime/explicit)
    /// Keeps the cstring as it is (raw text; the printer escapes it).
    JsonValue(cstring text) : kind(String), strValue(text) {}  // NOLINT(runtime/explicit)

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
class JsonObject final : public IJson, public string_map<IJson *> {
 public:
    JsonObject() = default;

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
