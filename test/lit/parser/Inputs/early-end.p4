control c() {
