// The output image file of a transfer: the existence test, the overwrite
// question, the creation (or the error screen when it cannot be created),
// the writes of received bytes, the closing. The open file is
// PelkState::outputFile.
#pragma once

#include <cstddef>

#include "importer/pelk_state.h"
#include "platform/screen_console.h"

namespace pelk {

// The file-opening step for state.outputFileName: the existence test, the
// overwrite question, the creation. Leaves OK, Overwrite_Error or
// Run_Time_Error in state.actionStatus; the file is open only after OK.
void OpenOutputFile(platform::ScreenConsole& console, PelkState& state);

// Writes a batch of received bytes with one write request. A failed or
// short write is a fatal error (101 for a full disk); the bytes written so
// far stay in the file.
void WriteOutputBytes(const platform::ScreenConsole& console, const PelkState& state, const unsigned char* bytes, std::size_t count);

// Closes the output image file; a failure is a fatal error. Nothing when no
// file is open.
void CloseOutputFile(const platform::ScreenConsole& console, PelkState& state);

// The error screen for an output file that cannot be created, written from
// `column` of row 14 (behind the transfer screen's opening message); waits
// for a key.
void FileError(platform::ScreenConsole& console, int column);

}  // namespace pelk
