// The transfer screen: receives one ADF or ROM image over the serial line
// into a file, byte for byte, with a status box that follows every byte.
#pragma once

#include <cstdint>

#include "platform/serial_port.h"

// Bytes to receive in this transfer, fixed from typeCode at the start of
// each pass: 262144 for 913, 524288 for 920, imageSize otherwise.
extern std::int32_t expectedSize;
// Bytes received and written in the current transfer.
extern std::int32_t bytesReceived;

// The transfer screen, for the main menu's I. Returns after an empty name,
// after a port that cannot be used, or after a transfer has ended (complete
// or aborted) and a key was pressed.
void ImportImage();

// The file-opening step for outputFileName: the existence test, the
// overwrite question, the creation. Leaves "OK", "Overwrite_Error" or
// "Run_Time_Error" in actionStatus; the file is open only after "OK".
void OpenOutputFile();

// Sets the port's speed and line format from comPort and baudRate through
// the kit's SetupCOMPort. False, with `error` filled, when the port cannot be
// used.
bool SetLineSpeed(platform::ComError& error);

// ---- Pieces of the transfer, named for the tests -----------------------------

// expectedSize for a type code and an ADF size.
std::int32_t ExpectedSizeFor(std::int16_t typeCode, std::int32_t imageSize);

// The kit's speed index for a line speed: 300 -> 2, 1200 -> 4, 2400 -> 5,
// 4800 -> 6, 9600 -> 7, 19200 -> 8, 38400 -> 9; -1 for any other.
int SpeedIndexFor(std::int32_t baudRate);

// The six lines of the status box, each 74 characters.
const char* const* StatusBoxLines();

// Rewrites the status text, the progress scale and blocks, the percentage
// and the byte count for bytesReceived of expectedSize, and puts the cursor
// at (1, 25): what the screen shows after every byte.
void ShowProgress();
