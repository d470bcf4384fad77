#include "importer/config_menu.h"

// Not built yet: the main menu returns at once.
void ConfigMenu() {}
