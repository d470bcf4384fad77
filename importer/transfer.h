// The image transfer: receives an image over the serial line into a file.
#pragma once

void ImportImage();
