// Hand-written operations of the P4_14 node classes that their definition
// file declares.

#include <map>

#include "ir/ir.h"
#include "lib/error.h"

namespace P4::IR {

// Implements operations of counters, meters, attached objects, primitive calls and tables in P4_14
// programs. Most of it serves primitive calls: prim_info maps a name to operand limits and two bit
// masks, and the Primitive methods start by looking their own name up there. typecheck tests the
// operand count, isOutput reads the mask of written operands, and inferOperandType tries the mask
// of operands sharing a type before its rules for single names. A name outside the table yields a
// null entry, which these methods accept without an error. settype ignores case; a word it does
// not know, null included, is reported and leaves type unchanged.
void CounterOrMeter::settype(cstring word) {
    std::string lower(word.isNull() ? "" : word.string_view());
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "packets")
        type = PACKETS;
    else if (lower == "bytes")
        type = BYTES;
    else if (lower == "packets_and_bytes" || lower == "packetandbytes")
        type = BOTH;
    else
        error(ErrorType::ERR_UNKNOWN, "%s: Unknown type %s", srcInfo, word);
}

// The new name goes on the copy that clone() returns, so this object keeps its own. A null name
// counts as empty, which makes the suffix the whole new name. The new ID gets a default source
// position, not the old one.
Attached* Attached::clone_rename(const char* suffix) const {
    auto* copy = static_cast<Attached*>(clone());
    cstring renamed(std::string(name.name.isNull() ? "" : name.name.string_view()) + suffix);
    copy->name = ID(Util::SourceInfo(), renamed, renamed);
    return copy;
}

namespace {

struct primitive_info_t {
    // Both limits are inclusive: {2, 3} accepts two or three operands, and equal limits demand an
    // exact count.
    unsigned minOperands, maxOperands;
    // For example, 0x5 for execute_meter is binary 101, so operands 0 and 2 are written and
    // operand 1 is not.
    unsigned outputOperands;     // bit i: operand i is written
    // 0x5 for modify_field_conditionally ties operands 0 and 2; operand 1 stays out of the mask so
    // that its own rule in inferOperandType can give it one bit.
    unsigned typeMatchOperands;  // bits of the operands that share one type
};

// The known primitives; an unknown name is nobody's business here.
const std::map<cstring, primitive_info_t> prim_info = {
    {"add"_cs, {3, 3, 0x1, 0x7}},
    {"add_header"_cs, {1, 1, 0x1, 0x0}},
    {"add_to_field"_cs, {2, 2, 0x1, 0x3}},
    {"bit_and"_cs, {3, 3, 0x1, 0x7}},
    {"bit_andca"_cs, {3, 3, 0x1, 0x7}},
    {"bit_andcb"_cs, {3, 3, 0x1, 0x7}},
    {"bit_nand"_cs, {3, 3, 0x1, 0x7}},
    {"bit_nor"_cs, {3, 3, 0x1, 0x7}},
    {"bit_not"_cs, {2, 2, 0x1, 0x3}},
    {"bit_or"_cs, {3, 3, 0x1, 0x7}},
    {"bit_orca"_cs, {3, 3, 0x1, 0x7}},
    {"bit_orcb"_cs, {3, 3, 0x1, 0x7}},
    {"bit_xnor"_cs, {3, 3, 0x1, 0x7}},
    {"bit_xor"_cs, {3, 3, 0x1, 0x7}},
    {"bypass_egress"_cs, {0, 0, 0x0, 0x0}},
    // The short clone names are the same primitives as the long ones.
    {"clone_e2e"_cs, {1, 2, 0x0, 0x0}},
    {"clone_egress_pkt_to_egress"_cs, {1, 2, 0x0, 0x0}},
    {"clone_i2e"_cs, {1, 2, 0x0, 0x0}},
    {"clone_ingress_pkt_to_egress"_cs, {1, 2, 0x0, 0x0}},
    {"copy_header"_cs, {2, 2, 0x1, 0x3}},
    {"copy_to_cpu"_cs, {1, 1, 0x0, 0x0}},
    {"count"_cs, {2, 2, 0x1, 0x0}},
    {"drop"_cs, {0, 0, 0x0, 0x0}},
    {"emit"_cs, {1, 1, 0x0, 0x0}},
    {"execute_meter"_cs, {3, 4, 0x5, 0x0}},
    {"execute_stateful_alu"_cs, {1, 2, 0x0, 0x0}},
    {"execute_stateful_alu_from_hash"_cs, {1, 2, 0x0, 0x0}},
    {"execute_stateful_log"_cs, {1, 1, 0x0, 0x0}},
    {"exit"_cs, {0, 0, 0x0, 0x0}},
    {"extract"_cs, {1, 1, 0x1, 0x0}},
    {"funnel_shift_right"_cs, {4, 4, 0x1, 0x0}},
    {"generate_digest"_cs, {2, 2, 0x0, 0x0}},
    {"invalidate"_cs, {1, 1, 0x0, 0x0}},
    {"mark_for_drop"_cs, {0, 0, 0x0, 0x0}},
    {"max"_cs, {3, 3, 0x1, 0x7}},
    {"min"_cs, {3, 3, 0x1, 0x7}},
    {"modify_field"_cs, {2, 3, 0x1, 0x7}},
    {"modify_field_conditionally"_cs, {3, 3, 0x1, 0x5}},
    {"modify_field_from_rng"_cs, {2, 3, 0x1, 0x5}},
    {"modify_field_rng_uniform"_cs, {3, 3, 0x1, 0x5}},
    {"modify_field_with_hash_based_offset"_cs, {4, 4, 0x1, 0x0}},
    // Destination, source, shift, mask: only the destination is written.
    {"modify_field_with_shift"_cs, {4, 4, 0x1, 0x0}},
    {"no_op"_cs, {0, 0, 0x0, 0x0}},
    {"pop"_cs, {1, 2, 0x1, 0x0}},
    {"push"_cs, {1, 2, 0x1, 0x0}},
    {"recirculate"_cs, {1, 1, 0x0, 0x0}},
    {"register_read"_cs, {3, 3, 0x1, 0x0}},
    {"register_write"_cs, {3, 3, 0x0, 0x0}},
    {"remove_header"_cs, {1, 1, 0x1, 0x0}},
    {"resubmit"_cs, {0, 1, 0x0, 0x0}},
    {"sample_e2e"_cs, {2, 3, 0x0, 0x0}},
    {"set_metadata"_cs, {2, 2, 0x1, 0x3}},
    {"shift_left"_cs, {3, 3, 0x1, 0x0}},
    {"shift_right"_cs, {3, 3, 0x1, 0x0}},
    {"subtract"_cs, {3, 3, 0x1, 0x7}},
    {"subtract_from_field"_cs, {2, 2, 0x1, 0x3}},
    {"truncate"_cs, {1, 1, 0x0, 0x0}},
    {"valid"_cs, {1, 1, 0x0, 0x0}},
};

// The result points into a constant map with static lifetime, so callers may hold it but do not
// own it. Null means the name is not in the table.
const primitive_info_t* primitiveInfo(cstring name) {
    auto it = prim_info.find(name);
    return it == prim_info.end() ? nullptr : &it->second;
}

// The index width of the counter, meter or register `e` names; 32 otherwise.
int inferIndexWidth(const Expression* e) {
    if (const auto* ref = e->to<GlobalRef>())
        if (const auto* stateful = ref->obj->to<Stateful>()) return stateful->index_width();
    // Also reached when the reference names an object that is not Stateful.
    return 32;
}

// A type without a width (not typed yet, a literal) counts as width 0.
int widthOrZero(const Type* type) {
    if (type == nullptr) return 0;
    if (const auto* bits = type->to<Type_Bits>()) return bits->width_bits();
    if (type->is<Type_Boolean>()) return 1;
    return 0;
}

const Type* bits(int width) { return Type_Bits::get(width, false); }

}  // namespace

bool Primitive::isOutput(int operand) const {
    const auto* info = primitiveInfo(name);
    // The range test must come before the shift, because shifting a 32-bit value by a negative
    // count or by 32 or more is undefined.
    return info != nullptr && operand >= 0 && operand < 32 &&
           ((info->outputOperands >> operand) & 1) != 0;
}

unsigned Primitive::inferOperandTypes() const {
    const auto* info = primitiveInfo(name);
    return info ? info->typeMatchOperands : 0;
}

// Returns the type an operand should have judging by the rest of the call, or the unknown type
// when no rule applies. It changes neither the call nor its operands.
const Type* Primitive::inferOperandType(int operand) const {
    const Type* unknown = Type_Unknown::get();
    const auto* info = primitiveInfo(name);
    if (info != nullptr && operand >= 0 && operand < 32 &&
        ((info->typeMatchOperands >> operand) & 1) != 0) {
        // The first typed operand in the mask decides, in operand order. In an add whose operand 0
        // is untyped and whose operand 1 is bit<8>, asking for operand 2 gives bit<8>, even if
        // operand 2 already has another type.
        for (size_t i = 0; i < operands.size() && i < 32; ++i)
            if (((info->typeMatchOperands >> i) & 1) != 0 && operands[i]->type != unknown &&
                operands[i]->type != nullptr)
                return operands[i]->type;
        return unknown;
    }
    auto operandCount = static_cast<int>(operands.size());
    // Guards against calls with too few operands, which typecheck reports but which can still
    // arrive here: a missing operand gives the default width of 32.
    auto widthOf = [&](int i) { return i < operandCount ? inferIndexWidth(operands[i]) : 32; };
    std::string_view text = name.isNull() ? std::string_view() : name.string_view();
    if (name == "truncate") return bits(32);
    if ((name == "count" || name == "execute_meter") && operand == 1) return bits(widthOf(0));
    // The prefix is 16 characters long, so this one test covers each primitive whose name starts
    // with it. A shorter or empty name simply fails to match.
    if (text.substr(0, 16) == "execute_stateful" && operand == 1) return bits(32);
    if ((name == "clone_ingress_pkt_to_egress" || name == "clone_i2e" ||
         name == "clone_egress_pkt_to_egress" || name == "clone_e2e") &&
        operand == 0)
        return bits(32);
    if (name == "execute" && operand == 2) return bits(widthOf(0));
    if (name == "modify_field_conditionally" && operand == 1) return bits(1);
    if (name == "register_read" && operand == 2) return bits(widthOf(1));
    if (name == "register_write" && operand == 1) return bits(widthOf(0));
    if ((name == "shift_left" || name == "shift_right") && operand == 1 && operandCount > 1) {
        const Type* destination = operands[0]->type;
        // The source takes the destination's type only if that is strictly wider. A 16-bit
        // destination with an 8-bit source gives 16 bits; with equal widths the answer stays
        // unknown. An untyped source counts as 0, so a destination with any width wins.
        if (widthOrZero(destination) > widthOrZero(operands[1]->type)) return destination;
    }
    return unknown;
}

// Checks the number of operands, not their types. Errors are reported and control returns to the
// caller, so the call stays in the program.
void Primitive::typecheck() const {
    const auto* info = primitiveInfo(name);
    if (info == nullptr) return;
    if (operands.size() < info->minOperands)
        error(ErrorType::ERR_INSUFFICIENT, "%s: not enough operands for primitive %s", srcInfo,
              name);
    if (operands.size() > info->maxOperands)
        error(ErrorType::ERR_OVERLIMIT, "%s: too many operands for primitive %s", srcInfo, name);
}

void V1Table::addProperty(const Property* property) { properties.properties.push_back(property); }

}  // namespace P4::IR
