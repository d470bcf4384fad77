// The configuration menu: port, speed, file type, ADF size and ROM type.
#pragma once

void ConfigMenu();
