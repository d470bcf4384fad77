// The output image file of a transfer: the existence test, the overwrite
// question, the creation (or the error screen when it cannot be created),
// the one-byte writes, the closing. The open file is PelkState::outputFile.
#pragma once

#include "importer/pelk_state.h"

namespace pelk {

// The file-opening step for state.outputFileName: the existence test, the
// overwrite question, the creation. Leaves OK, Overwrite_Error or
// Run_Time_Error in state.actionStatus; the file is open only after OK.
void OpenOutputFile(PelkState& state);

// Writes one received byte with a write request of its own. A failed or
// short write is a fatal error (101 for a full disk).
void WriteOutputByte(const PelkState& state, unsigned char byte);

// Closes the output image file; a failure is a fatal error. Nothing when no
// file is open.
void CloseOutputFile(PelkState& state);

// The error screen for an output file that cannot be created, written from
// `column` of row 14 (behind the transfer screen's opening message); waits
// for a key.
void FileError(int column);

}  // namespace pelk
