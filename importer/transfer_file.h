// The output image file of a transfer: created by OpenOutputFile (transfer.h),
// written one byte per write request, closed at the end.
#pragma once

// Writes one received byte with a write request of its own. A failed or
// short write is a fatal error (101 for a full disk).
void WriteOutputByte(unsigned char byte);

// Closes the output image file; a failure is a fatal error. Nothing when no
// file is open.
void CloseOutputFile();
