/*
 * Lowers the enums that a policy selects to unsigned bit types: names of the type become the bit
 * type, and member references become constants. Visiting a declaration fills enumMap, which the
 * visits of type names and members then read, so a use is rewritten only after its declaration has
 * been met. ConvertEnums checks types first, since the lookups rely on them, and clears the type
 * map afterwards because its entries describe the program before the change.
 */
#include "midend/convertEnums.h"

#include "frontends/p4/enumInstance.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

EnumMapFiller::EnumMapFiller(const ChooseEnumRepresentation *policy, TypeMap *typeMap)
    : policy(policy), typeMap(typeMap) {
    INTERNAL_CHECK(policy != nullptr, "Null policy");
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
}

void EnumMapFiller::record(const IR::Type_Enum *declaration, unsigned width) {
    auto *representation = new EnumRepresentation(declaration->srcInfo, width);
    // Uses of the enum resolve to its canonical type, so the map is keyed by that and not by the
    // declaration node at hand.
    const IR::Type *canonical = typeMap->getTypeType(getOriginal(), true);
    const auto *canonicalEnum = canonical->to<IR::Type_Enum>();
    if (canonicalEnum == nullptr)
        INTERNAL_BUG("canon type of enum %s is non enum %s?", declaration, canonical);
    enumMap.emplace(canonicalEnum, representation);
    for (const auto *member : declaration->members) representation->addMember(member->name.name);
}

DoConvertEnums::DoConvertEnums(const ChooseEnumRepresentation *policy, TypeMap *typeMap)
    : EnumMapFiller(policy, typeMap) {
    setName("DoConvertEnums");
}

const IR::Node *DoConvertEnums::preorder(IR::Type_Enum *type) {
    if (!policy->convert(type)) return type;
    unsigned count = type->members.size();
    unsigned width = policy->enumSize(count);
    LOG2("Converting enum " << type->name.name << " to bit<" << width << ">");
    // The width test keeps the shift within 64 bits. A width of 2 allows up to 4 members, and a
    // fifth stops the compiler here.
    if (width < 64 && count > (1ULL << width))
        INTERNAL_BUG("%1%: not enough bits to represent %2%", width, type);
    record(type, width);
    return type;
}

const IR::Node *DoConvertEnums::postorder(IR::Type_Name *type) {
    const auto *canonical = typeMap->getTypeType(getOriginal(), true)->to<IR::Type_Enum>();
    if (canonical == nullptr) return type;
    // The E of E.m: the member above it is replaced as a whole.
    if (findContext<IR::TypeNameExpression>() != nullptr) return type;
    auto it = enumMap.find(canonical);
    if (it == enumMap.end() || it->second == nullptr) return type;
    return it->second->bitType;
}

const IR::Node *DoConvertEnums::postorder(IR::Member *expression) {
    const auto *instance = EnumInstance::resolve(getOriginal<IR::Member>(), typeMap);
    if (instance == nullptr || !instance->is<SimpleEnumInstance>()) return expression;
    const auto *enumType = instance->type->to<IR::Type_Enum>();
    auto it = enumMap.find(enumType);
    if (it == enumMap.end() || it->second == nullptr) return expression;
    unsigned index = it->second->indexOf(expression->member.name);
    // The policy may renumber the member; under the default encoding the third one declared
    // becomes 2.
    unsigned value = policy->encoding(enumType, index);
    return new IR::Constant(expression->srcInfo, it->second->bitType, value, 10);
}

ConvertEnums::ConvertEnums(TypeMap *typeMap, const ChooseEnumRepresentation *policy,
                           TypeChecking *typeChecking)
    : convertEnums(new DoConvertEnums(policy, typeMap)) {
    if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap);
    addPasses({typeChecking, convertEnums, new ClearTypeMap(typeMap)});
    setName("ConvertEnums");
}

}  // namespace P4
