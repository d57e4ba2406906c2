header_type h_t { fields { f : 8; } }
header h_t h;
parser start { extract(h); return ingress; }
action a1() { }
#if defined(PROFILE)
action_profile p { actions { a1; nothere; } }
table t { action_profile : p; }
#elif defined(DEFAULT)
table t { actions { a1; } default_action : nothere; }
#else
table t { actions { a1;
                    nothere; } }
#endif
control ingress { apply(t); }
