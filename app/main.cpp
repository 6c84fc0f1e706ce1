// The main program, also run as its print and monitor worker copies.
#include "app/shell/tarnwick_app.h"

int main(int argc, char** argv) { return tkr::RunProgram(argc, argv); }
