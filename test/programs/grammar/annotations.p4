// Annotations: every form, every name and every body token.
struct T { bit<8> f; }

@abstract const bit<8> kw_abstract = 0;
@action const bit<8> kw_action = 0;
@actions const bit<8> kw_actions = 0;
@apply const bit<8> kw_apply = 0;
@bool const bit<8> kw_bool = 0;
@bit const bit<8> kw_bit = 0;
@break const bit<8> kw_break = 0;
@const const bit<8> kw_const = 0;
@continue const bit<8> kw_continue = 0;
@control const bit<8> kw_control = 0;
@default const bit<8> kw_default = 0;
@else const bit<8> kw_else = 0;
@entries const bit<8> kw_entries = 0;
@enum const bit<8> kw_enum = 0;
@error const bit<8> kw_error = 0;
@exit const bit<8> kw_exit = 0;
@extern const bit<8> kw_extern = 0;
@false const bit<8> kw_false = 0;
@for const bit<8> kw_for = 0;
@header const bit<8> kw_header = 0;
@header_union const bit<8> kw_header_union = 0;
@if const bit<8> kw_if = 0;
@in const bit<8> kw_in = 0;
@inout const bit<8> kw_inout = 0;
@int const bit<8> kw_int = 0;
@key const bit<8> kw_key = 0;
@match_kind const bit<8> kw_match_kind = 0;
@type const bit<8> kw_type = 0;
@out const bit<8> kw_out = 0;
@parser const bit<8> kw_parser = 0;
@package const bit<8> kw_package = 0;
@priority const bit<8> kw_priority = 0;
@return const bit<8> kw_return = 0;
@select const bit<8> kw_select = 0;
@state const bit<8> kw_state = 0;
@string const bit<8> kw_string = 0;
@struct const bit<8> kw_struct = 0;
@switch const bit<8> kw_switch = 0;
@table const bit<8> kw_table = 0;
@this const bit<8> kw_this = 0;
@transition const bit<8> kw_transition = 0;
@true const bit<8> kw_true = 0;
@tuple const bit<8> kw_tuple = 0;
@typedef const bit<8> kw_typedef = 0;
@varbit const bit<8> kw_varbit = 0;
@value_set const bit<8> kw_value_set = 0;
@list const bit<8> kw_list = 0;
@void const bit<8> kw_void = 0;
@T @_ @plain const bit<8> names = 0;
@tokens(abstract action actions apply bool bit break const continue control default else entries enum error exit extern false for header header_union if in inout int key match_kind type out parser package priority return select state string struct switch table this transition true tuple typedef varbit value_set list void pragma) const bit<8> keywords = 0;
@tokens(_ ident T "string" 8w5 0x10 &&& .. << && || == != >= <= ++ + |+| - |-| * / %% | & ^ ~ [ ] { } < > >> ! : , ? . = ; @ $) const bit<8> punct = 0;
@nested("a", (b, (c)), ()) @empty() @brackets[1, 2, ] @brackets2[] @kv[a = 1, b = 2,] const bit<8> forms = 0;
@pragma my_pragma x y (z) @pragma inner
@angles(bit<8>, T<x>) const bit<8> angles = 0;
const bit<8> afterPragma = 0;
@pragma multi /* a comment
   that ends the pragma */ const bit<8> afterComment = 0;
@pragma oneline /* short */ q
const bit<8> afterShort = 0;
