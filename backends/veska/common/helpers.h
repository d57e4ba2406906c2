#ifndef BACKENDS_VESKA_COMMON_HELPERS_H_
#define BACKENDS_VESKA_COMMON_HELPERS_H_

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "backends/common/portableProgramStructure.h"
#include "ir/ir.h"
#include "lib/big_int.h"
#include "lib/cstring.h"
#include "lib/error.h"
#include "lib/json.h"
#include "lib/ordered_map.h"
#include "lib/written_text.h"

namespace P4 {
class ReferenceMap;
class TypeMap;
}  // namespace P4

namespace P4::VESKA {

class ExpressionConverter;
class JsonObjects;

/// Names of match kinds the converters treat specially.
class MatchImplementation {
 public:
    static const cstring selectorMatchTypeName;
    static const cstring rangeMatchTypeName;
    static const cstring optionalMatchTypeName;
};

class V1ModelProperties {
 public:
    static const cstring jsonMetadataParameterName;
    /// The pseudo-field that stands for a header's validity.
    static const cstring validField;
};

class TableAttributes {
 public:
    static constexpr unsigned defaultTableSize = 1024;
};

/// The next id of the named counter: 0 on the first call for a name, then
/// 1, 2, ... Counters live for the whole process and are never reset, so ids
/// stay unique per name across the document.
unsigned nextId(cstring name);

/// "0x" and the lower-case hexadecimal digits of `value`, padded to
/// 2 * `bytes` digits when `bytes` is not 0; a negative value keeps its sign
/// in front. Digits that do not fit are an internal error.
cstring stringRepr(const big_int &value, unsigned bytes = 0);

/// {"op": name}, appended to `appendTo`.
Util::JsonObject *mkPrimitive(cstring name, Util::JsonArray *appendTo);
/// {"op": name}, appended nowhere.
Util::JsonObject *mkPrimitive(cstring name);
/// A new empty "parameters" array of `object`.
Util::JsonArray *mkParameters(Util::JsonObject *object);
/// A new empty array of `object` under `key`.
Util::JsonArray *mkArrayField(Util::JsonObject *object, cstring key);
/// The width of every field of type error, and so of an error key.
constexpr int errorFieldWidth = 32;

/// A header type's field: [name, width, signed].
Util::JsonArray *fieldEntry(cstring name, unsigned width, bool isSigned);
/// The operand {"type": "field", "value": [header, name]}.
Util::JsonObject *fieldOperand(cstring header, cstring name);

/// The assignment primitive of a header, struct, union or stack value, or
/// null for a scalar.
cstring compositeAssignment(const IR::Type *type);

/// The first annotation named `name` of `node`, or null.
const IR::Annotation *findAnnotation(const IR::IAnnotated *node, cstring name);

/// The values of `e` in the order of its type's fields: that order is the
/// value's layout, whatever order the names are written in.
std::vector<const IR::Expression *> structValues(const IR::StructExpression *e, TypeMap *typeMap);

/// `e` as a list of its fields: a list stays as it is, a struct-typed value
/// becomes the list of its fields; null for anything else.
const IR::ListExpression *convertToList(const IR::Expression *e, TypeMap *typeMap);

/// What every converter of one program works with.
class ConversionContext {
 public:
    ReferenceMap *refMap;
    TypeMap *typeMap;
    const IR::ToplevelBlock *toplevel;
    unsigned blockConverted;
    PortableProgramStructure *structure;
    ExpressionConverter *conv;
    JsonObjects *json;
    /// The "action_profiles" of the pipeline being converted.
    Util::JsonArray *actionProfiles = nullptr;
    /// The selector key expressions of each shared action selector.
    ordered_map<const IR::Declaration_Instance *, std::vector<const IR::Expression *>>
        selectorInputs;
    /// Of each action (by id) that takes a direct meter's colour outside any
    /// conditional, the index of the primitive the call stands before.
    ordered_map<unsigned, unsigned> colourTakenAt;
    /// The header types already warned about as not a whole number of bytes.
    std::set<cstring> unalignedHeaders;

    ConversionContext(ReferenceMap *refMap, TypeMap *typeMap, const IR::ToplevelBlock *toplevel,
                      unsigned blockConverted, PortableProgramStructure *structure,
                      ExpressionConverter *conv, JsonObjects *json)
        : refMap(refMap),
          typeMap(typeMap),
          toplevel(toplevel),
          blockConverted(blockConverted),
          structure(structure),
          conv(conv),
          json(json) {}

    /// Appends the field references of `e`, flattened, to `elements`.
    void addToFieldList(const IR::Expression *e, Util::JsonArray *elements);
    /// A "field_lists" (or, with `learn`, "learn_lists") entry; its id.
    unsigned createFieldList(const IR::Expression *e, cstring name, bool learn);
    /// A "calculations" entry appended to `calculations`; its fresh name.
    cstring createCalculation(cstring algo, const IR::Expression *fields,
                              Util::JsonArray *calculations, bool withPayload,
                              const IR::Node *sourcePositionNode);
    /// A mismatch between the program and the architecture model.
    static void modelError(const char *format, const IR::Node *node);
    /// Records that `node` writes an object of `kind` (the document's array)
    /// under `name`. The NIC refuses a file where two objects of one kind
    /// share a name, so a second node under a name taken is reported;
    /// false then. The same node may claim its name again. `table` is
    /// the table whose property makes the object in place: the copies of
    /// a control's table share their properties, so only the table tells
    /// one instance's object from another's.
    bool claimName(cstring kind, cstring name, const IR::Node *node,
                   const IR::P4Table *table = nullptr);
    /// `claimName` for a direct counter's or meter's array: the NIC also
    /// refuses an extern instance of that name, which would be a second
    /// object that the program's calls reach.
    bool claimDirectName(cstring kind, cstring name, const IR::Node *node,
                         const IR::P4Table *table = nullptr);

 private:
    struct Claim {
        const IR::Node *node;
        const IR::P4Table *table;
    };
    std::map<std::pair<cstring, cstring>, Claim> claimedNames;
    /// The names of direct counters and meters, with their declarations.
    std::map<cstring, Claim> directNames;
    /// The first claims whose copies were reported as sharing their name.
    std::set<const IR::Node *> reportedCopies;
    bool conflicting(cstring name, const Claim &claim, const Claim &other);
};

/// Orders the two nodes of a clash so that the program's own comes first
/// and one declared in a system include file second: the program is what
/// its author can change.
void programNodeFirst(const IR::Node *&node, const IR::Node *&other);

/// The evaluated block of a local instance; a missing entry is the standard
/// out-of-range failure, a null one an internal error.
const IR::CompileTimeValue *instanceBlock(const ProgramStructure *structure,
                                          const IR::Declaration *decl);

/// The name of an action's "actions" entry, by which tables list it.
cstring actionJsonName(const ProgramStructure *structure, const IR::P4Action *action);

/// The shared steps of the field-list builders: appends the field
/// references of `e` to `elements`.
/// The name an operand object gives as its text "value" (a header's), or
/// null for any other JSON.
cstring operandName(const Util::IJson *operand);
/// For a write that makes `header` valid: the other members of the header
/// union it is a member of, as header operands; none when it is no member.
/// Members named in `skip` are left out.
std::vector<Util::IJson *> otherUnionMembers(ConversionContext *ctx, const IR::Expression *header,
                                             const std::set<cstring> *skip = nullptr);
/// Whether otherUnionMembers(ctx, header) lists any member.
bool hasOtherUnionMembers(ConversionContext *ctx, const IR::Expression *header);
/// The header a statement `h.setInvalid()` makes invalid, or null for any
/// other statement.
const IR::Expression *invalidatedHeader(ConversionContext *ctx, const IR::StatOrDecl *s);
/// The header operand of member `field` of the union `unionValue`.
Util::IJson *unionMemberOperand(ConversionContext *ctx, const IR::Expression *unionValue,
                                const IR::StructField *field);
/// For `header`, a member of the union of a stack at an element known at
/// run time only (`s.next.m`, `s[i].m`): the names of that member in every
/// element, any of which it may be; none otherwise.
std::vector<cstring> unionMemberInEveryElement(ConversionContext *ctx,
                                               const IR::Expression *header);
/// Appends the fields of `e` (lists, structs, headers and stacks taken apart)
/// to `elements`. With `values`, each is converted as a value (booleans
/// included), and an action parameter stays one rather than its index.
void appendFieldList(ConversionContext *ctx, const IR::Expression *e, Util::JsonArray *elements,
                     bool values = false);
/// The shared steps of the calculation builders.
cstring buildCalculation(ConversionContext *ctx, cstring algo, const IR::Expression *fields,
                         Util::JsonArray *calculations, bool withPayload,
                         const IR::Node *sourcePositionNode,
                         void (*reportModelError)(const char *, const IR::Node *));

/// Whether `e` is a field of a member of the last element of a header union
/// stack (`s.last.m.f`): the target reads such a field only as a select
/// key, as it is.
bool isUnionStackLastField(const IR::Expression *e, const TypeMap *typeMap);
/// Whether `e` is a boolean field of that kind as a select key takes it, as
/// one bit: the field holds that bit already.
bool isUnionStackLastBoolKey(const IR::Expression *e, const TypeMap *typeMap);

/// The range of the statement `s` as written: an assignment from its
/// destination to its ";" (its own position may be its "=" only, and its
/// source may have been put in from elsewhere), another its own.
Util::SourceInfo writtenRange(const IR::StatOrDecl *s);

/// Reports `assign`, a copy of a variable-length field, and gives true when
/// `destination` or `source`, as converted, is no named field: the NIC's
/// "assign_VL" takes fields only, and a field of a stack's last element or
/// of one picked at run time is no field to it. A refused operand is left
/// to its own error.
bool refusesVarbitCopy(const IR::AssignmentStatement *assign, const Util::IJson *destination,
                       const Util::IJson *source);

/// Whether `node` is annotated @hidden: made by the compiler, or kept from
/// the control plane.
bool isHidden(const IR::IAnnotated *node);

/// Warns, once for each header type, where `header` is extracted or emitted
/// when its type (a variable-width field counted at its maximum) is not a
/// whole number of bytes: the target reads and writes the padding that lays
/// the type out in bytes with the header, so what follows moves.
void warnUnalignedHeader(ConversionContext *ctx, const IR::Expression *header,
                         const IR::Type_Header *type);

using Util::errorAsWritten;
using Util::errorQuoting;
using Util::warningAsWritten;

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_HELPERS_H_
