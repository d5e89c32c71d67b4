// odls-mates: the diagonal transversals and mates of given squares (app.h).
#include "odls-mates/app.h"

int main(int argc, char** argv) { return odls::mates::app::Main(argc, argv); }
