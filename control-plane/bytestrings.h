#ifndef CONTROL_PLANE_BYTESTRINGS_H_
#define CONTROL_PLANE_BYTESTRINGS_H_

#include <optional>
#include <string>

#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "lib/big_int.h"

namespace P4::ControlPlaneAPI {

/// What the controller sees of a type with a P4Runtime translation.
struct ControllerType {
    enum class Type { SdnBitwidth = 0, SdnString = 1 };
    Type kind = Type::SdnBitwidth;
    int width = 0;
};

/// The contents of a `p4runtime_translation` annotation.
struct TranslationAnnotation {
    std::string uri;
    ControllerType controllerType;
};

/// True when `type` carries a well-formed translation annotation, whose
/// contents are then in `result`. A malformed one is reported and ignored.
bool hasTranslationAnnotation(const IR::Type *type, TranslationAnnotation *result);

/// The P4Runtime width of a type: the controller's width for a translated
/// type, 0 for `error`, else the type's own width (-1, reported, when it has
/// none).
int getTypeWidth(const IR::Type &type, const TypeMap &typeMap);

/// Whether the P4Runtime messages have no bytes for `expression`'s value:
/// its type has width 0 for the controller, as one translated to a string.
bool hasNoControllerBytes(const TypeMap &typeMap, const IR::Expression *expression);

/// The big-endian byte string of `value` on ceil(width / 8) bytes; no value
/// (after an error, at `where` when given) for a negative value or one that
/// `width` cannot hold.
std::optional<std::string> stringReprConstant(big_int value, int width,
                                              const IR::Node *where = nullptr);
std::optional<std::string> stringRepr(const IR::Constant *constant, int width);
std::optional<std::string> stringRepr(const IR::BoolLiteral *literal, int width);
/// The byte string of an action argument at the width of its own type. A
/// member of a plain enumeration has none (reported at the argument). A
/// value with none is reported at `argument`, when given, if `call` does not
/// write the value itself (a named constant's stands at its declaration).
std::optional<std::string> stringRepr(const TypeMap &typeMap, const IR::Expression *expression,
                                      const IR::Node *argument = nullptr,
                                      const IR::Node *call = nullptr);

}  // namespace P4::ControlPlaneAPI

#endif  // CONTROL_PLANE_BYTESTRINGS_H_
