#ifndef BACKENDS_VESKA_PORTABLE_COMMON_PORTABLEEXTERNS_H_
#define BACKENDS_VESKA_PORTABLE_COMMON_PORTABLEEXTERNS_H_

#include <string>

#include "backends/veska/common/extern.h"
#include "backends/veska/common/helpers.h"
#include "ir/ir.h"
#include "lib/cstring.h"
#include "lib/json.h"

namespace P4::VESKA {


/// {"type": "extern", "value": the called instance's control-plane name}.
Util::JsonObject *externReference(const ExternMethod *em);
/// An argument as a right value: fixed up and wrapped.
Util::IJson *valueMode(ConversionContext *ctx, const IR::Expression *e);
/// A cell index as the target's data: a bool index as its bit.
Util::IJson *indexMode(ConversionContext *ctx, const IR::Expression *e);
/// {"op": op} with its "parameters" (returned through `parameters`) and the
/// source position of `position`, when it has one.
Util::JsonObject *startPrimitive(cstring op, const IR::Node *position,
                                 Util::JsonArray **parameters);
/// Whether `mc` is the internal form of an assigned call (the destination
/// put in front of the arguments) rather than the call `s` as written.
bool rewrittenCall(const IR::MethodCallExpression *mc, const IR::StatOrDecl *s);
/// The call as the program wrote it, without the destination that an
/// assigned call arrives with in front.
const IR::MethodCallExpression *writtenCall(const IR::MethodCallExpression *mc,
                                            const IR::StatOrDecl *s);
/// The field that the assigned call `mc` stores its result in, converted.
/// The target names that field in the call: a field of a stack element
/// picked at run time is refused, at `destination`.
Util::IJson *resultDestination(ConversionContext *ctx, const IR::Expression *destination,
                               const IR::MethodCallExpression *mc, const IR::StatOrDecl *s);
/// "_" + the extern type's name + "_" + `suffix`.
cstring methodOp(const ExternMethod *em, const std::string &suffix);
/// Reports a constant index past the cells of the instance that `em`
/// calls, or before them (a negative index of a signed type), at `call`:
/// the target does not check indexes and would write outside the array.
void checkConstantIndex(const IR::Node *call, const ExternMethod *em,
                        const IR::Expression *index);
/// Whether the instance's type argument at `position`, its index type, is
/// one the target can index by; reports it when not (a struct, header,
/// tuple, stack or varbit), at the type as the declaration writes it.
bool indexableType(const IR::Declaration_Instance *instance, const IR::ExternBlock *eb,
                   size_t position);
/// `value` in hexadecimal, on the bytes of its type's width.
cstring sizedHex(const IR::Constant *value);

class ExternConverter_Checksum : public ExternConverter {
 public:
    Util::IJson *convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                     const IR::MethodCallExpression *mc, const IR::StatOrDecl *s,
                                     const bool &emitExterns) override;
    /// Nothing to write: the instance has no object of its own.
    void convertExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                               const IR::ExternBlock *eb, const bool &emitExterns) override;
    static ExternConverter_Checksum singleton;
};

class ExternConverter_Counter : public ExternConverter {
 public:
    Util::IJson *convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                     const IR::MethodCallExpression *mc, const IR::StatOrDecl *s,
                                     const bool &emitExterns) override;
    void convertExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                               const IR::ExternBlock *eb, const bool &emitExterns) override;
    static ExternConverter_Counter singleton;
};

class ExternConverter_DirectCounter : public ExternConverter {
 public:
    Util::IJson *convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                     const IR::MethodCallExpression *mc, const IR::StatOrDecl *s,
                                     const bool &emitExterns) override;
    void convertExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                               const IR::ExternBlock *eb, const bool &emitExterns) override;
    static ExternConverter_DirectCounter singleton;
};

class ExternConverter_Meter : public ExternConverter {
 public:
    Util::IJson *convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                     const IR::MethodCallExpression *mc, const IR::StatOrDecl *s,
                                     const bool &emitExterns) override;
    void convertExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                               const IR::ExternBlock *eb, const bool &emitExterns) override;
    static ExternConverter_Meter singleton;
};

class ExternConverter_DirectMeter : public ExternConverter {
 public:
    Util::IJson *convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                     const IR::MethodCallExpression *mc, const IR::StatOrDecl *s,
                                     const bool &emitExterns) override;
    void convertExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                               const IR::ExternBlock *eb, const bool &emitExterns) override;
    static ExternConverter_DirectMeter singleton;
};

class ExternConverter_Random : public ExternConverter {
 public:
    Util::IJson *convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                     const IR::MethodCallExpression *mc, const IR::StatOrDecl *s,
                                     const bool &emitExterns) override;
    void convertExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                               const IR::ExternBlock *eb, const bool &emitExterns) override;
    static ExternConverter_Random singleton;
};

class ExternConverter_ActionProfile : public ExternConverter {
 public:
    void convertExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                               const IR::ExternBlock *eb, const bool &emitExterns) override;
    static ExternConverter_ActionProfile singleton;
};

class ExternConverter_ActionSelector : public ExternConverter {
 public:
    void convertExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                               const IR::ExternBlock *eb, const bool &emitExterns) override;
    static ExternConverter_ActionSelector singleton;
};

class ExternConverter_Digest : public ExternConverter {
 public:
    Util::IJson *convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                     const IR::MethodCallExpression *mc, const IR::StatOrDecl *s,
                                     const bool &emitExterns) override;
    void convertExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                               const IR::ExternBlock *eb, const bool &emitExterns) override;
    static ExternConverter_Digest singleton;
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PORTABLE_COMMON_PORTABLEEXTERNS_H_
