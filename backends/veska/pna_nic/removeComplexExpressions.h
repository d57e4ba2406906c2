#ifndef BACKENDS_VESKA_PNA_NIC_REMOVECOMPLEXEXPRESSIONS_H_
#define BACKENDS_VESKA_PNA_NIC_REMOVECOMPLEXEXPRESSIONS_H_

#include "midend/removeComplexExpressions.h"

namespace P4::VESKA {

/// The mid end's removal of complex expressions, except for the data of a
/// hash or a checksum, which the target reads as a list of fields: written
/// alone, a value that is no field (a constant, an action parameter, a
/// field of the last element of a stack) moves into a temporary, as it
/// does in a list of one; in a list, a structure the target cannot hold in
/// a temporary (one with headers in it) stays where it is, to stand for
/// its fields.
class PnaRemoveComplexExpressions : public P4::RemoveComplexExpressions {
    /// Whether `expression` names a field, which the target lists as it is.
    bool namesField(const IR::Expression *expression);
    /// Whether `expression` is a location of a structure that has more than
    /// plain fields.
    bool keptWhole(const IR::Expression *expression) const;
    const IR::Expression *simplifyData(const IR::Expression *data);

 protected:
    const IR::Expression *simplifyArgument(const MethodInstance *instance,
                                           const IR::Argument *argument) override;
    /// A boolean field of the last element of a union stack, as one bit: the
    /// target reads the field as the key, and in no temporary.
    bool selectKeyReadAsIs(const IR::Expression *key) const override;

 public:
    using P4::RemoveComplexExpressions::RemoveComplexExpressions;
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PNA_NIC_REMOVECOMPLEXEXPRESSIONS_H_
