#ifndef FRONTENDS_COMMON_MODEL_H_
#define FRONTENDS_COMMON_MODEL_H_

#include "lib/cstring.h"

/// Building blocks of the descriptions of include files (the core library,
/// architectures): plain records of interned names that passes compare
/// declarations against, instead of spelling the names themselves.
namespace P4::Model {

/// A named thing of an include file: an extern, function, method, constant,
/// instance or block.
struct Elem {
    explicit Elem(cstring name) : name(name) {}
    cstring name;
    cstring toString() const { return name; }
};

/// The name of a type declared in an include file.
struct Type_Model : public Elem {
    using Elem::Elem;
};

/// An enumeration; the derived description adds one element per member.
struct Enum_Model : public Type_Model {
    using Type_Model::Type_Model;
};

/// An extern type; the derived description adds its methods.
struct Extern_Model : public Type_Model {
    using Type_Model::Type_Model;
};

/// A parameter of a block: its name, the name of its type, its position
/// counted from 0.
struct Param_Model : public Elem {
    Param_Model(cstring name, Type_Model type, unsigned index)
        : Elem(name), type(type), index(index) {}
    Type_Model type;
    unsigned index;
};

}  // namespace P4::Model

#endif  // FRONTENDS_COMMON_MODEL_H_
