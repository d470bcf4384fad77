#include "importer/transfer.h"

// Not built yet: the main menu returns at once.
void ImportImage() {}
