#include "run/run_sequence.h"

int main(int argc, char** argv) { return jex::jex_main(argc, argv); }
