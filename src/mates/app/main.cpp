// odls-mates: the diagonal transversals and mates of given squares (app.h).
#include "mates/app/app.h"

int main(int argc, char** argv) { return odls::mates::app::Main(argc, argv); }
