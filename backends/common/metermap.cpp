#include "backends/common/metermap.h"

#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/written_text.h"

namespace P4 {

DirectMeterMap::DirectMeterInfo *DirectMeterMap::getInfo(const IR::IDeclaration *meter) {
    auto found = directMeter.find(meter);
    return found == directMeter.end() ? nullptr : found->second;
}

DirectMeterMap::DirectMeterInfo *DirectMeterMap::createInfo(const IR::IDeclaration *meter) {
    INTERNAL_CHECK(getInfo(meter) == nullptr, "Already created");
    auto *info = new DirectMeterInfo();
    directMeter.emplace(meter, info);
    return info;
}

void DirectMeterMap::setSize(const IR::IDeclaration *meter, unsigned size) {
    if (auto *info = getInfo(meter)) info->size = size;
}

void DirectMeterMap::setTable(const IR::IDeclaration *meter, const IR::P4Table *table) {
    // A meter whose colour no action takes is still attached: the caller
    // decides what becomes of it.
    auto *info = getInfo(meter);
    if (info == nullptr) info = createInfo(meter);
    if (info->table != nullptr)
        error(ErrorType::ERR_INVALID,
              "%1%: Direct meters cannot be attached to multiple tables %2% and %3%", meter, table,
              info->table);
    info->table = table;
}

void DirectMeterMap::setDestination(const IR::IDeclaration *meter,
                                    const IR::Expression *destination, const IR::Node *call) {
    auto *info = getInfo(meter);
    if (info == nullptr) info = createInfo(meter);
    if (info->destinationField == nullptr) {
        info->destinationField = destination;
        info->destinationCall = call;
        return;
    }
    if (checkSame(destination, info->destinationField)) return;
    // A colour used inside an expression goes to a temporary of its own:
    // the program wrote no destination to name, but it wrote the calls.
    if ((!destination->srcInfo.isValid() || !info->destinationField->srcInfo.isValid()) &&
        call != nullptr && info->destinationCall != nullptr) {
        error(ErrorType::ERR_INVALID,
              "%1%: all meter operations must write to the same destination: assign the colour "
              "of this call and of %2% to the same field",
              call, info->destinationCall);
        return;
    }
    // Quoted as written: the mid end has flattened structs into fields of
    // its own names.
    cstring written = Util::writtenText(destination->srcInfo);
    cstring recorded = Util::writtenText(info->destinationField->srcInfo);
    if (!written.isNullOrEmpty() && !recorded.isNullOrEmpty()) {
        error(ErrorType::ERR_INVALID,
              "%1%all meter operations must write to the same destination, however %2% and %3% "
              "are different%4%",
              destination->srcInfo, written, recorded, info->destinationField->srcInfo);
        return;
    }
    error(ErrorType::ERR_INVALID,
          "all meter operations must write to the same destination, however %1% and %2% are "
          "different",
          destination, info->destinationField);
}

bool checkSame(const IR::Expression *left, const IR::Expression *right) {
    if (left->node_type_name() != right->node_type_name()) return false;
    if (auto *leftPath = left->to<IR::PathExpression>()) {
        auto *rightPath = right->to<IR::PathExpression>();
        return leftPath->path->name.name == rightPath->path->name.name &&
               leftPath->path->absolute == rightPath->path->absolute;
    }
    if (auto *leftMember = left->to<IR::Member>()) {
        auto *rightMember = right->to<IR::Member>();
        return checkSame(leftMember->expr, rightMember->expr) &&
               leftMember->member.name == rightMember->member.name;
    }
    // Slices, stack elements and the like are legitimate destinations too;
    // a structural comparison tells whether they name the same bits.
    return left->equiv(*right);
}

}  // namespace P4
