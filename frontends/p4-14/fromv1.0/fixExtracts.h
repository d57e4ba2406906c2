#ifndef FRONTENDS_P4_14_FROMV1_0_FIXEXTRACTS_H_
#define FRONTENDS_P4_14_FROMV1_0_FIXEXTRACTS_H_

#include <map>

#include "frontends/p4-14/fromv1.0/programStructure.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4::P4V1 {

/// An extract of a header with a varbit field needs the field's size before
/// the header is read: the fixed part in front of the field is looked ahead
/// into a temporary, and the size is computed from the temporary's fields.
class FixExtracts final : public Transform {
 public:
    /// The fields in front of a header type's varbit field, and the length
    /// expression of that field.
    struct HeaderSplit {
        const IR::Type_Header *fixedHeaderType;
        const IR::Expression *headerLength;
        HeaderSplit(const IR::Type_Header *fixedHeaderType, const IR::Expression *headerLength)
            : fixedHeaderType(fixedHeaderType), headerLength(headerLength) {}
    };

    /// Names of fixed fields in a length expression become fields of the
    /// temporary.
    class RewriteLength final : public Transform {
        const IR::Type_Header *fixedType;
        const IR::Declaration *tempVariable;

     public:
        RewriteLength(const IR::Type_Header *fixedType, const IR::Declaration *tempVariable)
            : fixedType(fixedType), tempVariable(tempVariable) {
            setName("RewriteLength");
        }
        const IR::Node *postorder(IR::PathExpression *expression) override;
    };

 private:
    ProgramStructure *structure;
    std::map<cstring, HeaderSplit *> headerSplits;
    IR::Vector<IR::Node> newTypeDecls;
    IR::IndexedVector<IR::Declaration> newLocals;

 public:
    explicit FixExtracts(ProgramStructure *structure);
    /// The split of `type`, made once per type; null without exactly one
    /// varbit field.
    HeaderSplit *splitHeaderType(const IR::Type_Header *type);

    const IR::Node *postorder(IR::P4Parser *parser) override;
    const IR::Node *postorder(IR::P4Program *program) override;
    const IR::Node *postorder(IR::MethodCallStatement *statement) override;
};

}  // namespace P4::P4V1

#endif  // FRONTENDS_P4_14_FROMV1_0_FIXEXTRACTS_H_
