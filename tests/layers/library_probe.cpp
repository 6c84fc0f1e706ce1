// The main of the layer probes: the library linked whole is what is looked at.
int main() { return 0; }
