#ifndef BACKENDS_VESKA_COMMON_JSONOBJECTS_H_
#define BACKENDS_VESKA_COMMON_JSONOBJECTS_H_

#include <vector>

#include "lib/big_int.h"
#include "lib/cstring.h"
#include "lib/json.h"
#include "lib/ordered_map.h"
#include "lib/string_map.h"

namespace P4::VESKA {

/// The pipeline document written for the target, format 2.23. Its top-level
/// arrays exist, empty and in output order, from construction on; writers
/// only append. Arrays handed in by callers are adopted, not copied, so what
/// a caller appends to them later is printed too.
class JsonObjects {
 public:
    ordered_map<unsigned, Util::JsonObject *> parsers_by_id;
    ordered_map<unsigned, Util::JsonObject *> states_by_id;
    Util::JsonObject *toplevel_object;
    Util::JsonObject *meta_object;
    Util::JsonArray *header_types;
    Util::JsonArray *headers;
    Util::JsonArray *header_stacks;
    Util::JsonArray *header_union_types;
    Util::JsonArray *header_unions;
    Util::JsonArray *header_union_stacks;
    Util::JsonArray *field_lists;
    Util::JsonArray *errors;
    Util::JsonArray *enums;
    Util::JsonArray *parsers;
    Util::JsonArray *parse_vsets;
    Util::JsonArray *deparsers;
    Util::JsonArray *meter_arrays;
    Util::JsonArray *counter_arrays;
    Util::JsonArray *register_arrays;
    Util::JsonArray *calculations;
    Util::JsonArray *learn_lists;
    Util::JsonArray *actions;
    Util::JsonArray *pipelines;
    Util::JsonArray *checksums;
    Util::JsonArray *force_arith;
    Util::JsonArray *extern_instances;
    Util::JsonArray *field_aliases;
    ordered_map<cstring, unsigned> header_type_ids;
    ordered_map<cstring, unsigned> union_type_ids;

    JsonObjects();

    static Util::JsonArray *insert_array_field(Util::JsonObject *object, cstring key);
    static Util::JsonArray *append_array(Util::JsonArray *array);
    static Util::JsonArray *create_parameters(Util::JsonObject *object);

    void add_program_info(cstring name);
    void add_meta_info();

    /// Header types are written once per name; a later call returns the
    /// first id and ignores its other arguments. Null `fields` means [].
    unsigned add_header_type(cstring name, Util::JsonArray *fields, unsigned max_length);
    unsigned add_header_type(cstring name);
    void add_header_field(cstring type_name, Util::JsonArray *field);
    unsigned add_union_type(cstring name, Util::JsonArray *headers);

    unsigned add_header(cstring type, cstring name);
    unsigned add_metadata(cstring type, cstring name);
    unsigned add_union(cstring type, Util::JsonArray *header_ids, cstring name);
    void add_header_stack(cstring type, cstring name, unsigned size,
                          const std::vector<unsigned> &ids);
    void add_header_union_stack(cstring type, cstring name, unsigned size,
                                const std::vector<unsigned> &ids);
    void add_error(cstring name, unsigned value);
    void add_enum(cstring enum_name, cstring member_name, unsigned value);

    unsigned add_parser(cstring name);
    unsigned add_parser_state(unsigned parser_id, cstring name);
    void add_parser_op(unsigned state_id, Util::IJson *op);
    void add_parser_transition(unsigned state_id, Util::IJson *transition);
    void add_parser_transition_key(unsigned state_id, Util::JsonArray *keys);
    void add_parse_vset(cstring name, unsigned bitwidth, const big_int &size);

    unsigned add_action(cstring name, Util::JsonArray *params, Util::JsonArray *body);

    static void add_extern_attribute(cstring name, cstring type, cstring value,
                                     Util::JsonArray *attributes);
    void add_extern(cstring name, cstring type, Util::JsonArray *attributes);

    /// The first object of `array` whose "name" is the string `name`.
    static Util::JsonObject *find_object_by_name(const Util::JsonArray *array, cstring name);
    /// The "elements" of the field list with this "id", or null.
    Util::JsonArray *get_field_list_contents(unsigned id) const;

 private:
    // Name indexes of the writers that would otherwise search their array
    // once per added field or member.
    string_map<Util::JsonObject *> header_type_objects;
    string_map<Util::JsonObject *> enum_objects;

    Util::JsonArray *topArray(const char *key);
    Util::JsonObject *state(unsigned state_id) const;
    unsigned addInstance(cstring type, cstring name, bool metadata);
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_COMMON_JSONOBJECTS_H_
