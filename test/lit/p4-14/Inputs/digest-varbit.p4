header_type opt_t { fields { len : 8; data : *; } length : len; max_length : 16; }
header opt_t opt;
field_list learn { opt.len; opt.data; }
parser start { extract(opt); return ingress; }
action send() { generate_digest(1, learn); }
table t { actions { send; } }
control ingress { apply(t); }
