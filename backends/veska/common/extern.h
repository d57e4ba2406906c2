#ifndef BACKENDS_VESKA_COMMON_EXTERN_H_
#define BACKENDS_VESKA_COMMON_EXTERN_H_

#include "backends/veska/common/helpers.h"
#include "frontends/p4/methodInstance.h"
#include "ir/ir.h"
#include "lib/cstring.h"
#include "lib/json.h"
#include "lib/ordered_map.h"

namespace P4::VESKA {

/// The converter of one extern type (or extern function), found by name in
/// a registry that static initialisers fill before `main`. The base class
/// is the converter of every name nobody registered: it writes generic
/// primitives and instances when `emitExterns` allows it.
class ExternConverter {
 public:
    virtual Util::IJson *convertExternObject(ConversionContext *ctx, const ExternMethod *em,
                                             const IR::MethodCallExpression *mc,
                                             const IR::StatOrDecl *s, const bool &emitExterns);
    virtual void convertExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                                       const IR::ExternBlock *eb, const bool &emitExterns);
    virtual Util::IJson *convertExternFunction(ConversionContext *ctx, const ExternFunction *ef,
                                               const IR::MethodCallExpression *mc,
                                               const IR::StatOrDecl *s, bool emitExterns);

    /// Null until the first registration.
    static ordered_map<cstring, ExternConverter *> *cvtForType;

    static void registerExternConverter(cstring name, ExternConverter *converter);
    static ExternConverter *get(cstring name);
    static Util::IJson *cvtExternObject(ConversionContext *ctx, const ExternMethod *em,
                                        const IR::MethodCallExpression *mc,
                                        const IR::StatOrDecl *s, const bool &emitExterns);
    static void cvtExternInstance(ConversionContext *ctx, const IR::Declaration *decl,
                                  const IR::ExternBlock *eb, const bool &emitExterns);
    static Util::IJson *cvtExternFunction(ConversionContext *ctx, const ExternFunction *ef,
                                          const IR::MethodCallExpression *mc,
                                          const IR::StatOrDecl *s, bool emitExterns);
    /// The target's name of a hash algorithm; "" (and an error) when unknown.
    static cstring convertHashAlgorithm(cstring algorithm);
    /// The target's name of a member of the architecture's hash algorithm
    /// enum, or null when the target has no such hash.
    static cstring architectureHashAlgorithm(cstring member);

    /// Reports a mismatch between the program and the architecture model.
    static void modelError(const char *format, const IR::Node *node);
    /// The value of the constructor parameter `name` of an instance; null,
    /// reported as a mismatch with the model, when the constructor the
    /// instance uses has no such parameter (an architecture file of its own).
    static const IR::CompileTimeValue *constructorArgument(const IR::ExternBlock *eb,
                                                           cstring name);
    Util::JsonObject *convertAssertAssume(ConversionContext *ctx,
                                          const IR::MethodCallExpression *mc,
                                          const ExternFunction *ef);
    void addToFieldList(ConversionContext *ctx, const IR::Expression *e,
                        Util::JsonArray *elements);
    unsigned createFieldList(ConversionContext *ctx, const IR::Expression *e, cstring group,
                             cstring listName, Util::JsonArray *destination);
    cstring createCalculation(ConversionContext *ctx, cstring algo, const IR::Expression *fields,
                              Util::JsonArray *calculations, bool withPayload,
                              const IR::Node *sourcePositionNode);
};

/// Converts the extern instances among a control's local declarations;
/// constants, variables, actions and tables are passed over. Instances of
/// controls and parsers are passed over too when `skipContainers`, else they
/// are, like any other declaration, not handled.
void convertLocalInstances(ConversionContext *ctx, const IR::IndexedVector<IR::Declaration> &locals,
                           bool emitExterns, bool skipContainers);

class ExternConverter_assert : public ExternConverter {
 public:
    Util::IJson *convertExternFunction(ConversionContext *ctx, const ExternFunction *ef,
                                       const IR::MethodCallExpression *mc,
                                       const IR::StatOrDecl *s, bool emitExterns) override;
    static ExternConverter_assert singleton;
};

class ExternConverter_assume : public ExternConverter {
 public:
    Util::IJson *convertExternFunction(ConversionContext *ctx, const ExternFunction *ef,
                                       const IR::MethodCallExpression *mc,
                                       const IR::StatOrDecl *s, bool emitExterns) override;
    static ExternConverter_assume singleton;
};

/// v1model's `log_msg`, a primitive of the target: the message, then the
/// values of its data (none without data) in one parameters vector.
class ExternConverter_log_msg : public ExternConverter {
 public:
    Util::IJson *convertExternFunction(ConversionContext *ctx, const ExternFunction *ef,
                                       const IR::MethodCallExpression *mc,
                                       const IR::StatOrDecl *s, bool emitExterns) override;
    static ExternConverter_log_msg singleton;
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_EXTERN_H_
