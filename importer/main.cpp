// PELK, the serial image importer. It takes no arguments: any given are
// ignored.
#include "importer/startup.h"

int main() { return RunPelk(); }
