control ingress {
    apply(t) {
        miss {
