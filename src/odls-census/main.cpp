// odls-census: the census of the line-keeping schemes of an order (app.h).
#include "odls-census/app.h"

int main(int argc, char** argv) { return odls::census::app::Main(argc, argv); }
