/*
 * Enters the program and passes its result on as the exit code.
 */
#include "driver/program.h"

int main() { return odls::RunProgramOnItsOwnStack(); }
