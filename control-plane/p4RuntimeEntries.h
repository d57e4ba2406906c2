/*
 * Collects table entries in one protobuf WriteRequest, which the constructor allocates and
 * getEntries hands out as the same pointer on each call. A caller passes table blocks to
 * addTableEntries and then reads the request, plus the list behind getUnwritable. The private
 * helpers take a TableEntry to fill, with separate ones for ternary, LPM and range keys and for
 * the action.
 */
#ifndef CONTROL_PLANE_P4RUNTIMEENTRIES_H_
#define CONTROL_PLANE_P4RUNTIMEENTRIES_H_

#include <vector>

#include <optional>
#include <string>

#include "control-plane/p4RuntimeArchHandler.h"
#include "control-plane/p4RuntimeSymbolTable.h"
#include "lib/big_int.h"
#include "p4/v1/p4runtime.pb.h"

namespace P4::ControlPlaneAPI {

/// The constant entries of the program's tables as one WriteRequest, one
/// INSERT per entry, with the ids P4Info gives.
class P4RuntimeEntriesConverter {
 public:
    explicit P4RuntimeEntriesConverter(const P4RuntimeSymbolTableIface &symbols)
        : entries(new ::p4::v1::WriteRequest()), symbols(symbols) {}

    void addTableEntries(const IR::TableBlock *tableBlock, ReferenceMap *refMap, TypeMap *typeMap,
                         P4RuntimeArchHandlerIface *archHandler);
    ::p4::v1::WriteRequest *getEntries() const { return entries; }
    // Returns a reference to the converter's own list, so it must not be used after the converter
    // is destroyed.
    const std::vector<const IR::Entry *> &getUnwritable() const { return unwritable; }

 private:
    std::optional<big_int> simpleKeyExpressionValue(const IR::Expression *k,
                                                    TypeMap *typeMap) const;
    std::optional<std::string> convertSimpleKeyExpression(const IR::Expression *k, int keyWidth,
                                                          TypeMap *typeMap) const;
    void addTernary(::p4::v1::TableEntry *entry, int fieldId, const IR::Expression *k, int keyWidth,
                    TypeMap *typeMap) const;
    void addLpm(::p4::v1::TableEntry *entry, int fieldId, const IR::Expression *k, int keyWidth,
                TypeMap *typeMap) const;
    void addRange(::p4::v1::TableEntry *entry, int fieldId, const IR::Expression *k, int keyWidth,
                  TypeMap *typeMap) const;
    void addAction(::p4::v1::TableEntry *entry, const IR::Expression *action, ReferenceMap *refMap,
                   TypeMap *typeMap) const;

    ::p4::v1::WriteRequest *entries;
    // Held by reference: the symbol table must outlive the converter.
    const P4RuntimeSymbolTableIface &symbols;
    std::vector<const IR::Entry *> unwritable;
};

}  // namespace P4::ControlPlaneAPI

#endif  // CONTROL_PLANE_P4RUNTIMEENTRIES_H_
