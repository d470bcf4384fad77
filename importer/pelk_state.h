// PELK's program-wide records: the settings, the screens' status word, the
// transfer's name and counts, the output image file and the size entry. One
// PelkState lives for the whole run; every screen takes it by reference.
#pragma once

#include <cstdint>
#include <string>

namespace pelk {

// The settings: filled by LoadSettings, changed only by the configuration
// menu, saved by SaveSettings, read by the transfer.
struct Settings {
    std::int16_t comPort = 2;          // 1 is COM1, 2 is COM2; never 0
    std::int32_t baudRate = 19200;     // 300, 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200
    std::int32_t imageSize = 901120;   // bytes of an ADF image, 1 to 999,999,999
    std::int16_t typeCode = 120;       // 113, 120, 913 or 920
    std::string fileTypeName = "ADF";  // "ADF" or "ROM", from typeCode's hundreds
    std::int32_t romSize = 524288;     // 262144 or 524288, from typeCode's last two digits
    friend bool operator==(const Settings&, const Settings&) = default;
};

// The short status the screens share.
enum class ActionStatus {
    OK,               // the last action went through
    Just_Saved,       // K saved the settings: the settings screen says so
    Overwrite_Error,  // the user would not overwrite an existing output file
    Run_Time_Error,   // the output file could not be created
};

// The size entry's state, alive while the entry runs.
struct SizeEntryState {
    // The digits typed so far: at most 9, the first one 1 to 9.
    std::string digits;
};

struct PelkState {
    Settings settings;
    ActionStatus actionStatus = ActionStatus::OK;
    // The output image file's name as typed, at most 12 characters.
    std::string outputFileName;
    // Bytes to receive in this transfer, fixed from typeCode at the start of
    // each pass: 262144 for 913, 524288 for 920, imageSize otherwise.
    std::int32_t expectedSize = 0;
    // Bytes received and written in the current transfer.
    std::int32_t bytesReceived = 0;
    // The output image file while a transfer has it open, else -1.
    int outputFile = -1;
    SizeEntryState sizeEntry;
    // The host folder that holds the configuration file ".\PELK.CFG": the
    // current folder when the program runs.
    std::string configFolder = ".";
};

}  // namespace pelk
