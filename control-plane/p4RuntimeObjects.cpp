// Value sets, controller headers, the package information and the check
// for duplicate names of P4Info.
#include <climits>
#include <unordered_set>
#include <vector>

#include "control-plane/bytestrings.h"
#include "control-plane/fieldIdAllocator.h"
#include "control-plane/flattenHeader.h"
#include "control-plane/p4RuntimeAnalyzer.h"
#include "control-plane/typeSpecConverter.h"
#include "frontends/p4/sharedInstanceNames.h"
#include "lib/error.h"
#include "lib/exceptions.h"

namespace P4::ControlPlaneAPI {

namespace p4configv1 = ::p4::config::v1;

namespace {

// Saturates instead of wrapping. The comparisons are made on the big_int, so the cast is reached
// only by values that fit: 3000000000 gives 2147483647, -3000000000 gives -2147483648, and 1024
// stays 1024.
int32_t clampedInt32(const big_int &value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

// Describes a value set by its preamble, its size and the match fields that follow from the
// element type. A bit<W> or a serializable enum gives one match with id 1, while a struct gives
// one match per usable field. Problems in the program are reported through error() and the method
// returns normally, so callers can't tell success from failure by the call itself.
void P4RuntimeAnalyzer::addValueSet(const IR::P4ValueSet *inst) {
    INTERNAL_CHECK(inst != nullptr, "Null inst");
    auto *valueSet = p4Info->add_value_sets();
    const auto *size = inst->size->to<IR::Constant>();
    // The range is tested on the arbitrary-precision value, before the narrowing cast in set_size
    // further down. A size that isn't a constant at all takes the same path.
    if (size == nullptr || size->value > INT32_MAX || size->value < INT32_MIN) {
        error(ErrorType::ERR_INVALID, "@size should be an integer for declaration %1%", inst);
        return;
    }
    // Only negative values from INT32_MIN up get here, because smaller ones were reported above.
    if (size->value < 0) {
        error(ErrorType::ERR_INVALID, "@size should be a positive integer for declaration %1%",
              inst);
        return;
    }
    cstring name = inst->controlPlaneName();
    Helpers::setPreamble(valueSet->mutable_preamble(),
                         symbols.getId(P4RuntimeSymbolType::P4RT_VALUE_SET(), name), name,
                         symbols.getAlias(name), inst, archFilter());
    // Lossless: the checks above leave a value between 0 and INT32_MAX.
    valueSet->set_size(static_cast<int32_t>(size->value));

    const auto *elementType = typeMap->getTypeType(inst->elementType, true);
    if (elementType == nullptr) return;  // after an earlier error
    if (const auto *bits = elementType->to<IR::Type_Bits>()) {
        auto *match = valueSet->add_match();
        // A plain bit<W> has no field to take a name or annotations from, so this match carries
        // just an id, a width and the EXACT kind.
        match->set_id(1);
        match->set_bitwidth(bits->width_bits());
        match->set_match_type(p4configv1::MatchField::EXACT);
    } else if (const auto *structType = elementType->to<IR::Type_Struct>()) {
        std::vector<const IR::StructField *> fields(structType->fields.begin(),
                                                    structType->fields.end());
        // The allocator is given the complete field list before the loop, so a field that the loop
        // rejects still takes part in the allocation. The lookup by pointer below needs the same
        // field objects as were passed here.
        FieldIdAllocator<const IR::StructField *> ids(fields.begin(), fields.end());
        for (const auto *field : fields) {
            // The canonical type: a typedef of bit<W> is a bit<W>.
            const auto *fieldType = typeMap->getTypeType(field->type, true);
            if (fieldType == nullptr || !fieldType->is<IR::Type_Bits>()) {
                error(ErrorType::ERR_UNSUPPORTED,
                      "Unsupported type argument for Value Set; this version of P4Runtime "
                      "requires that when the type parameter of a Value Set is a struct, all the "
                      "fields of the struct must be of type bit<W>, but %1% is not",
                      field);
                // Moves on to the next field instead of returning, so one run reports each
                // unsuitable field of the struct.
                continue;
            }
            auto *match = valueSet->add_match();
            match->set_id(ids.getId(field));
            match->set_name(field->controlPlaneName().string());
            match->set_bitwidth(fieldType->width_bits());
            const auto *matchAnnotation =
                Helpers::findAnnotation(field, IR::Annotation::matchAnnotation);
            if (matchAnnotation == nullptr) {
                match->set_match_type(p4configv1::MatchField::EXACT);
            } else {
                const auto *path = matchAnnotation->getExpr(0)->to<IR::PathExpression>();
                cstring kind = getMatchTypeName(path, refMap);
                auto matchType = getMatchType(kind);
                // Three outcomes: no value means that the kind is unknown and is an error;
                // UNSPECIFIED means that the kind has no enum value of its own, so its name is
                // kept as a string in other_match_type; other values go into match_type. The two
                // fields are alternatives in P4Info, so only one of them is set.
                if (!matchType)
                    error(ErrorType::ERR_UNSUPPORTED,
                          "unsupported match type %1% for Value Set '@match' annotation",
                          matchAnnotation);
                else if (*matchType == p4configv1::MatchField::UNSPECIFIED)
                    match->set_other_match_type(kind.string());
                else
                    match->set_match_type(*matchType);
            }
            // The predicate singles out @match, whose content is already expressed by the match
            // type set above.
            Helpers::addAnnotations(match, field, [](cstring annotationName) {
                return annotationName == IR::Annotation::matchAnnotation;
            });
            Helpers::addDocumentation(match, field);
        }
    } else if (const auto *serEnum = elementType->to<IR::Type_SerEnum>()) {
        // The underlying type may be a typedef's name: the canonical one is read.
        const auto *underlying = typeMap->getTypeType(serEnum->type, true);
        bool bits = underlying != nullptr && underlying->is<IR::Type_Bits>();
        if (!bits)
            error(ErrorType::ERR_UNSUPPORTED,
                  "Unsupported type argument for Value Set; this version of P4Runtime requires "
                  "that when the type parameter of a Value Set is a serializable enum, it must "
                  "be of type bit<W>, but %1% is not",
                  serEnum);
        // An element is one value of the enumeration, matched as a whole:
        // the members are values, not parts of it.
        auto *match = valueSet->add_match();
        match->set_id(1);
        // The underlying type may be null here, and the flag keeps it from being dereferenced.
        // After the error above the match is still added, but without a width.
        if (bits) match->set_bitwidth(underlying->width_bits());
        match->set_match_type(p4configv1::MatchField::EXACT);
    } else if (elementType->is<IR::Type_BaseList>()) {
        // Reported as unsupported, not invalid: the language allows a tuple as the element type,
        // but this conversion has no P4Info form for it. The last branch is for types that are
        // wrong in themselves.
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: Unsupported type argument for Value Set; this version of P4Runtime requires "
              "the type parameter of a Value Set to be a bit<W>, a struct of bit<W> fields, or a "
              "serializable enum",
              inst);
    } else {
        error(ErrorType::ERR_INVALID,
              "%1%: invalid type parameter for Value Set; it must be one of bit<W>, struct, "
              "tuple or serializable enum",
              inst);
    }
}

// Works in two passes over the flattened fields: the first only checks, the second writes the
// metadata message. An early return in the first pass therefore leaves both p4Info and the
// bookkeeping for checkForDuplicates untouched.
void P4RuntimeAnalyzer::addControllerHeader(const IR::Type_Header *type) {
    if (isHidden(type)) return;
    const auto *flat = FlattenHeader::flatten(typeMap, type);
    // The id comes from the header type's control-plane name, while the preamble written below
    // uses the annotation's string as its name. Two headers can thus differ in name and still
    // share an id, which checkForDuplicates has to handle separately.
    uint32_t id =
        symbols.getId(P4RuntimeSymbolType::P4RT_CONTROLLER_HEADER(), type->controlPlaneName());

    // Everything is checked before anything is written: a header the
    // controller cannot read is left out.
    const auto *annotation = Helpers::findAnnotation(type, controllerHeaderAnnotation);
    // Precondition: a header that isn't hidden must carry the controller header annotation. Its
    // absence is a fault of the caller, not of the P4 program.
    INTERNAL_CHECK(annotation != nullptr, "Null controllerAnnotation");
    const auto *controllerName = Helpers::firstStringLiteral(annotation);
    if (controllerName == nullptr) {
        error(ErrorType::ERR_INVALID, "%1%: expected a string literal", annotation);
        return;
    }
    // The controller finds the header's description by this name alone.
    if (controllerName->value.isNullOrEmpty()) {
        error(ErrorType::ERR_INVALID, "%1%: a controller header's name must not be empty",
              annotation);
        return;
    }
    // Protobuf string fields must hold valid UTF-8, so the name is tested before it can reach the
    // preamble.
    if (!Helpers::utf8Text(annotation, controllerName->value.string_view())) return;
    std::vector<const IR::StructField *> fields(flat->fields.begin(), flat->fields.end());
    bool usable = true;
    for (const auto *field : fields) {
        if (isHidden(field)) continue;
        // Asks for the type of the field itself, so that a type declared with the type keyword is
        // still seen as a Type_Newtype. Its name is needed in the second pass.
        const auto *fieldType = typeMap->getType(field, true);
        if (fieldType == nullptr) return;  // after an earlier error
        if (!fieldType->is<IR::Type_Bits>() && !fieldType->is<IR::Type_Newtype>() &&
            !fieldType->is<IR::Type_SerEnum>()) {
            // Named by its path: a field made by flattening a nested struct
            // stands at the header's field it comes from.
            Util::SourceInfo at = field->srcInfo.isValid() ? field->srcInfo : type->srcInfo;
            error(ErrorType::ERR_UNSUPPORTED,
                  "%1%Header field %2% has a type which is not bit<>, int<>, type, or "
                  "serializable enum",
                  at, field->controlPlaneName());
            // Recorded instead of returning at once, so that the remaining fields are checked and
            // reported too.
            usable = false;
        }
    }
    if (!usable) return;

    auto *metadata = p4Info->add_controller_packet_metadata();
    cstring name = controllerName->value;
    controllerHeaderNames[name].push_back(annotation);
    // Must stay in step with add_controller_packet_metadata: the entry at position i here belongs
    // to the metadata message at position i. checkForDuplicates uses that position to find the
    // type behind a repeated id, so a push left out or made twice would make it blame the wrong
    // header.
    controllerHeaderTypes.push_back(type);
    Helpers::setPreamble(metadata->mutable_preamble(), id, name, name, type, archFilter());
    // Hidden fields are passed to the allocator as well, although the loop below writes no
    // metadata for them.
    FieldIdAllocator<const IR::StructField *> ids(fields.begin(), fields.end());
    for (const auto *field : fields) {
        if (isHidden(field)) continue;
        auto *entry = metadata->add_metadata();
        entry->set_id(ids.getId(field));
        entry->set_name(field->controlPlaneName().string());
        Helpers::addAnnotations(entry, field);
        const auto *fieldType = typeMap->getType(field, true);
        entry->set_bitwidth(getTypeWidth(*fieldType, *typeMap));
        // Called for what it records in typeInfo(); no result is used. The type name set below
        // refers to that type information.
        TypeSpecConverter::convert(refMap, typeMap, fieldType, typeInfo());
        cstring typeName = getTypeName(fieldType, typeMap);
        if (!typeName.isNull()) entry->mutable_type_name()->set_name(typeName.string());
    }
}

// The method is const, yet it changes the P4Info message, which it reaches through a pointer.
// Without a main package it warns and leaves pkg_info unset. Otherwise it sets the architecture
// first, then values from the two annotations, and finally copies the remaining annotations and
// the documentation.
void P4RuntimeAnalyzer::addPkgInfo(const IR::ToplevelBlock *evaluatedProgram, cstring arch) const {
    const auto *main = evaluatedProgram->getMain();
    if (main == nullptr) {
        warning(ErrorType::WARN_MISSING,
                "Program does not contain a main module, so P4Info's 'pkg_info' field will not "
                "be set");
        return;
    }
    const auto *decl = main->node->to<IR::Declaration_Instance>();
    INTERNAL_CHECK(decl != nullptr, "Null decl");
    auto *pkgInfo = p4Info->mutable_pkg_info();
    pkgInfo->set_arch(arch.string());

    // Annotation keys double as protobuf field names, so reflection can set a field straight from
    // its key. A key added to the accepted list below must therefore name an existing string field
    // of PkgInfo, since FindFieldByName returns null for an unknown name.
    const auto *reflection = pkgInfo->GetReflection();
    const auto *descriptor = pkgInfo->GetDescriptor();
    if (const auto *annotation = Helpers::findAnnotation(decl, IR::Annotation::pkginfoAnnotation)) {
        // A structured body may hold anything the program wrote.
        const auto *pairs = std::get_if<IR::IndexedVector<IR::NamedExpression>>(&annotation->body);
        if (pairs == nullptr)
            error(ErrorType::ERR_INVALID, "%1%: expected a list of key-value pairs", annotation);
        std::set<cstring> applied;
        // When the body isn't a key-value list, the loop runs over an empty vector, so the method
        // still goes on to the other annotations after the error.
        for (const auto *pair : pairs ? *pairs : IR::IndexedVector<IR::NamedExpression>()) {
            cstring key = pair->name.name;
            if (key == "arch"_cs) {
                // Only a warning, with no continue: a string given for arch passes on to SetString
                // and replaces the architecture set above.
                warning(ErrorType::WARN_INVALID,
                        "The '%1%' field in PkgInfo should be set by the compiler, not by the user",
                        pair);
            } else if (key != "name"_cs && key != "version"_cs && key != "organization"_cs &&
                       key != "contact"_cs && key != "url"_cs) {
                // At the key, when it has a place.
                warning(ErrorType::WARN_UNKNOWN, "%1%Unknown key name '%2%' in @pkginfo annotation",
                        pair->srcInfo, key);
                continue;
            }
            const auto *value = pair->expression->to<IR::StringLiteral>();
            if (value == nullptr) {
                error(ErrorType::ERR_UNSUPPORTED,
                      "Value for '%1%' key in @pkginfo annotation is not a string", pair);
                continue;
            }
            INTERNAL_CHECK(applied.insert(key).second, "Duplicate keys in @pkginfo");
            if (!Helpers::utf8Text(value, value->value.string_view())) continue;
            reflection->SetString(pkgInfo, descriptor->FindFieldByName(key.string()),
                                  value->value.string());
        }
    }
    if (const auto *annotation = Helpers::findAnnotation(decl, "platform_property"_cs)) {
        // Calling the mutable accessor marks platform_properties as present, even if no key below
        // is accepted.
        auto *properties = pkgInfo->mutable_platform_properties();
        const auto *pairs = std::get_if<IR::IndexedVector<IR::NamedExpression>>(&annotation->body);
        if (pairs == nullptr)
            error(ErrorType::ERR_INVALID, "%1%: expected a list of key-value pairs", annotation);
        const auto *propertiesReflection = properties->GetReflection();
        const auto *propertiesDescriptor = properties->GetDescriptor();
        for (const auto *pair : pairs ? *pairs : IR::IndexedVector<IR::NamedExpression>()) {
            cstring key = pair->name.name;
            // As with @pkginfo, the accepted keys are the field names themselves, here of int32
            // fields. A new key needs a matching field in the platform properties message.
            if (key != "multicast_group_table_size"_cs &&
                key != "multicast_group_table_total_replicas"_cs &&
                key != "multicast_group_table_max_replicas_per_entry"_cs) {
                warning(ErrorType::WARN_UNKNOWN,
                        "%1%Unknown key name '%2%' in @platform_property annotation",
                        pair->srcInfo, key);
                continue;
            }
            const auto *value = pair->expression->to<IR::Constant>();
            if (value == nullptr) {
                error(ErrorType::ERR_UNSUPPORTED,
                      "Value for '%1%' key in @platform_property annotation is not an integer",
                      pair);
                continue;
            }
            // Values outside the int32 range are saturated without a message: 5000000000 is stored
            // as 2147483647.
            propertiesReflection->SetInt32(properties,
                                           propertiesDescriptor->FindFieldByName(key.string()),
                                           clampedInt32(value->value));
        }
    }
    // Both annotations were turned into fields above, so the predicate names them to keep them out
    // of the generic annotation list.
    Helpers::addAnnotations(pkgInfo, decl, [](cstring name) {
        return name == IR::Annotation::pkginfoAnnotation || name == "platform_property"_cs;
    });
    Helpers::addDocumentation(pkgInfo, decl);
}

namespace {

/// Counts, and reports, the objects of one list whose name an earlier one
/// has. An id an earlier object of another name has is handed to
/// `repeatedId` with the object's position in the list: it reports, and
/// answers true, where the program can give two objects one id; elsewhere
/// that is an internal failure.
template <typename List, typename PlaceOf, typename RepeatedId>
size_t duplicatesIn(const List &objects, const char *kind, std::unordered_set<uint32_t> &ids,
                    PlaceOf placeOf, RepeatedId repeatedId) {
    // Names are compared within one list only, so a table and an action may share a name. The id
    // set comes from the caller and spans lists, because ids must differ across the whole message.
    std::unordered_set<std::string> names;  // only looked up
    size_t count = 0;
    size_t index = 0;
    for (const auto &object : objects) {
        const auto &preamble = object.preamble();
        bool newName = names.insert(preamble.name()).second;
        // Both insertions are done before either result is tested, so the id of an object with a
        // repeated name is recorded too. With names a, b, a and ids 1, 2, 1, the third object
        // counts once, as a repeated name. With names a, b and ids 1, 1, the second goes to
        // repeatedId(1).
        bool newId = ids.insert(preamble.id()).second;
        if (!newName) {
            // Placed where the name was given again, when a declaration
            // gave it.
            Util::SourceInfo at = placeOf(cstring(preamble.name()));
            // Copies of one declaration: the instances that made them are
            // what the program has to change.
            if (!SharedInstanceNames::report(at, kind, cstring(preamble.name())))
                error(ErrorType::ERR_DUPLICATE,
                      "Name '%1%' is used for multiple %2% objects in the P4Info message%3%",
                      preamble.name(), kind, at);
            ++count;
        } else if (!newId) {
            if (!repeatedId(index))
                INTERNAL_BUG("Id '%1%' is used for multiple objects in the P4Info message",
                             preamble.id());
            // Reached only when repeatedId has reported the clash, since INTERNAL_BUG throws.
            ++count;
        }
        // Advances for duplicates as well, because repeatedId relies on it being the object's true
        // position in the list.
        ++index;
    }
    return count;
}

template <typename List, typename PlaceOf>
size_t duplicatesIn(const List &objects, const char *kind, std::unordered_set<uint32_t> &ids,
                    PlaceOf placeOf) {
    // The callback declines each repeated id, so for lists checked through this overload such an
    // id ends in INTERNAL_BUG.
    return duplicatesIn(objects, kind, ids, placeOf, [](size_t) { return false; });
}

}  // namespace

// Returns how many objects repeat an earlier name or id, with 0 meaning none. One id set is
// threaded through all the calls below, so a clash between two lists surfaces while the later one
// is checked. Run it once the lists are filled, as it sees only what p4Info holds at that moment.
size_t P4RuntimeAnalyzer::checkForDuplicates() const {
    std::unordered_set<uint32_t> ids;  // only looked up
    size_t count = 0;
    auto check = [&](const auto &objects, const char *kind, P4RuntimeSymbolType type) {
        // The symbol type tells repeatedAt which kind of symbol the name belongs to, so it must
        // match the list being checked.
        count += duplicatesIn(objects, kind, ids,
                              [&](cstring name) { return symbols.repeatedAt(type, name); });
    };
    using Type = P4RuntimeSymbolType;
    check(p4Info->tables(), "table", Type::P4RT_TABLE());
    check(p4Info->actions(), "action", Type::P4RT_ACTION());
    check(p4Info->action_profiles(), "action profile", Type::P4RT_ACTION_PROFILE());
    check(p4Info->counters(), "counter", Type::P4RT_COUNTER());
    check(p4Info->direct_counters(), "direct counter", Type::P4RT_DIRECT_COUNTER());
    check(p4Info->meters(), "meter", Type::P4RT_METER());
    check(p4Info->direct_meters(), "direct meter", Type::P4RT_DIRECT_METER());
    // Named by their annotations, not by their declarations.
    count += duplicatesIn(p4Info->controller_packet_metadata(), "controller packet metadata", ids,
                          [&](cstring name) {
                              // addControllerHeader stored the annotations for each name in the
                              // order it met them. With two or more, index 1 is the first
                              // repetition and is the place reported, also for a third use; with
                              // one, index 0 is used.
                              auto found = controllerHeaderNames.find(name);
                              if (found == controllerHeaderNames.end()) return Util::SourceInfo();
                              const auto &named = found->second;
                              return named.at(named.size() > 1 ? 1 : 0)->srcInfo;
                          },
                          [&](size_t index) {
                              // The id is made from the header type's
                              // control-plane name, which two types of
                              // different annotations may share.
                              if (index >= controllerHeaderTypes.size()) return false;
                              // The position is valid here because addControllerHeader adds one
                              // type for each metadata message. A position beyond the list was
                              // refused above, which makes the repeated id an internal failure.
                              const auto *type = controllerHeaderTypes[index];
                              const auto *named =
                                  Helpers::findAnnotation(type, IR::Annotation::nameAnnotation);
                              // Points at the @name annotation if the type has one, since that is
                              // what set the shared control-plane name, and otherwise at the
                              // type's own name.
                              error(ErrorType::ERR_DUPLICATE,
                                    "Name '%1%' is used for multiple controller header types, "
                                    "whose controller packet metadata would share one id in the "
                                    "P4Info message%2%",
                                    type->controlPlaneName(),
                                    named != nullptr ? named->srcInfo : type->name.srcInfo);
                              return true;
                          });
    check(p4Info->value_sets(), "value set", Type::P4RT_VALUE_SET());
    check(p4Info->registers(), "register", Type::P4RT_REGISTER());
    check(p4Info->digests(), "digest", Type::P4RT_DIGEST());
    // Each extern type's instances form a name scope of their own, labelled with the extern type's
    // name in messages, while their ids are still compared with those of the lists above. No
    // source position is looked up for them.
    for (const auto &externs : p4Info->externs())
        count += duplicatesIn(externs.instances(), externs.extern_type_name().c_str(), ids,
                              [](cstring) { return Util::SourceInfo(); });
    return count;
}

}  // namespace P4::ControlPlaneAPI
