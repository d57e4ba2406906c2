#ifndef MIDEND_REPLACESELECTRANGE_H_
#define MIDEND_REPLACESELECTRANGE_H_

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/big_int.h"
#include "midend/selectTransform.h"

namespace P4 {

/// Appends to `masks` the aligned value/mask blocks that cover min .. max
/// (bounds of one sign), in ascending order.
void expandRange(const IR::Range* range, std::vector<const IR::Mask*>* masks,
                 const IR::Type* maskType, big_int min, big_int max);

/// Replaces range keysets of parser selects by value/mask keysets; list
/// keysets expand into the product of their elements' alternatives. Reads
/// the types the nodes carry themselves.
class ReplaceSelectRange : public SelectTransform {
    uint32_t expansionLimit;
    /// Key positions at which a signed range was met in the current select.
    std::set<uint64_t> signedKeyPositions;
    /// The signed type of the range met at each of those positions; never
    /// iterated.
    std::map<uint64_t, const IR::Type*> signedKeyTypes;

 public:
    using Row = IR::Vector<IR::Expression>;

    explicit ReplaceSelectRange(uint32_t expansionLimit = 100) : expansionLimit(expansionLimit) {
        setName("DoReplaceSelectRange");
    }
    /// Null after an error.
    std::vector<const IR::Mask*>* rangeToMasks(const IR::Range* range, size_t keyPosition);
    std::vector<Row> cartesianAppend(const std::vector<Row>& rows,
                                     const std::vector<const IR::Mask*>& masks);
    std::vector<Row> cartesianAppend(const std::vector<Row>& rows, const IR::Expression* element);
    const IR::Node* postorder(IR::SelectCase* selectCase) override;
    const IR::Node* postorder(IR::SelectExpression* expression) override;

 private:
    /// `expression`, whose signed keys with ranges stay signed: a case
    /// matches a value set of the key's type.
    const IR::Node* keepSignedKeys(IR::SelectExpression* expression);
};

}  // namespace P4

#endif  // MIDEND_REPLACESELECTRANGE_H_
