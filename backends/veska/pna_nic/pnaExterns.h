/*
 * Declares converters for externs of PNA programs, each overriding the hooks of ExternConverter
 * that its externs need. Three serve extern objects and override a pair of hooks, one for calls on
 * an instance and one for the instance's declaration. The fourth serves free extern functions,
 * which have no instance, and overrides the function hook alone. The classes add no state of their
 * own beyond one static object each.
 */
#ifndef BACKENDS_VESKA_PNA_NIC_PNAEXTERNS_H_
#define BACKENDS_VESKA_PNA_NIC_PNAEXTERNS_H_

#include "backends/veska/common/extern.h"

namespace P4::VESKA {

class ExternConverter_Hash : public ExternConverter {
 public:
    Util::IJson *convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                     const IR::MethodCallExpression *mc, const IR::StatOrDecl *s,
                                     const bool &emitExterns) override;
    void convertExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                               const IR::ExternBlock *eb, const bool &emitExterns) override;
    // Only declared here: a static member of the class's own type cannot be defined inside the
    // class, so one source file has to define it. The same holds for the singletons below.
    static ExternConverter_Hash singleton;
};

class ExternConverter_InternetChecksum : public ExternConverter {
 public:
    Util::IJson *convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                     const IR::MethodCallExpression *mc, const IR::StatOrDecl *s,
                                     const bool &emitExterns) override;
    void convertExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                               const IR::ExternBlock *eb, const bool &emitExterns) override;
    static ExternConverter_InternetChecksum singleton;
};

class ExternConverter_Register : public ExternConverter {
 public:
    Util::IJson *convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                     const IR::MethodCallExpression *mc, const IR::StatOrDecl *s,
                                     const bool &emitExterns) override;
    void convertExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                               const IR::ExternBlock *eb, const bool &emitExterns) override;
    static ExternConverter_Register singleton;
};

/// The conditional forms of the add-on-miss and expiry functions, and the
/// allocation of flow ids: the target knows no primitive for them, and a
/// call of one is refused.
class ExternConverter_Conditional : public ExternConverter {
 public:
    // Here emitExterns is a plain bool, while the object hooks take it by const reference. An
    // override has to match the base class's parameter types exactly, so neither form can be
    // changed here alone.
    Util::IJson *convertExternFunction(ConversionContext *ctx, const ExternFunction *ef,
                                       const IR::MethodCallExpression *mc, const IR::StatOrDecl *s,
                                       bool emitExterns) override;
    static ExternConverter_Conditional singleton;
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PNA_NIC_PNAEXTERNS_H_
