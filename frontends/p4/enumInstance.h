#ifndef FRONTENDS_P4_ENUMINSTANCE_H_
#define FRONTENDS_P4_ENUMINSTANCE_H_

#include "frontends/p4/methodInstance.h"
#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"

namespace P4 {

/// A member of an enumeration written on the type name (`E.A`) and used as
/// a value. Both substitutions of the base stay empty.
class EnumInstance : public InstanceBase {
 protected:
    EnumInstance(IR::ID name, const IR::Type* type, const TypeMap* typeMap)
        : name(name), type(type), typeMap(typeMap) {}

 public:
    /// The member as written, with its position.
    IR::ID name;
    /// The `Type_Enum` or `Type_SerEnum`.
    const IR::Type* type;
    const TypeMap* typeMap;

    /// A new description of `expression` when it is an enum member written on
    /// a type name; null for anything else (`error` members included).
    static EnumInstance* resolve(const IR::Expression* expression, const TypeMap* typeMap);

    DECLARE_TYPEINFO(EnumInstance, InstanceBase);
};

/// A member of a plain enum.
class SimpleEnumInstance : public EnumInstance {
 public:
    SimpleEnumInstance(const IR::Type_Enum* type, IR::ID name, const TypeMap* typeMap)
        : EnumInstance(name, type, typeMap) {}

    DECLARE_TYPEINFO(SimpleEnumInstance, EnumInstance);
};

/// A member of a serializable enum, with the value it was declared with.
class SerEnumInstance : public EnumInstance {
 public:
    /// The member declaration's own value expression (not a copy).
    const IR::Expression* value;

    SerEnumInstance(const IR::Type_SerEnum* type, IR::ID name, const IR::Expression* value,
                    const TypeMap* typeMap)
        : EnumInstance(name, type, typeMap), value(value) {}

    DECLARE_TYPEINFO(SerEnumInstance, EnumInstance);
};

}  // namespace P4

#endif  // FRONTENDS_P4_ENUMINSTANCE_H_
