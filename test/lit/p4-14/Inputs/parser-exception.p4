parser_exception e { return x; }
parser start { return ingress; }
control ingress { }
