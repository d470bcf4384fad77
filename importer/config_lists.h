// The configuration menu's lists: port, speed, file type and ROM type. Each
// is drawn in full and read one key at a time until a digit from the list
// (or Enter, its default) makes the choice; the choice changes `settings`
// and sets `actionStatus` to OK.
#pragma once

#include "importer/com_ports.h"
#include "importer/pelk_state.h"
#include "platform/screen_console.h"

namespace pelk {

// A serial port as the kit's port table describes it.
struct ComPortEntry {
    int port;          // the number the settings use (1 or 2)
    int comNumber;     // COM1, COM2
    int ioBase;        // the UART's I/O base address
    int irq;           // its interrupt line
};

// The two ports the serial-port kit handles, port 1 first.
inline constexpr ComPortEntry kComPortTable[] = {
    {1, 1, 0x3F8, 4},
    {2, 2, 0x2F8, 3},
};

// Port list: 1 or 2 sets `comPort`; Enter is 2. Each port's row ends with
// the device that the port stands for, "(not present)" behind it when it is
// not there.
void PortList(platform::ScreenConsole& console, const ComPorts& ports, PelkState& state);

// Speed list: 1 to 9 set `baudRate` to 300 ... 115200; Enter is 6 (19200).
void SpeedList(platform::ScreenConsole& console, PelkState& state);

// File type list: 1 is ADF, 2 is ROM; the ROM generation stays in `typeCode`
// and `romSize` and `imageSize` are kept. Enter is 1 (ADF).
void FileTypeList(platform::ScreenConsole& console, PelkState& state);

// ROM type list: 1 is Kickstart 1.3 or lower (262144 bytes, type code 913),
// 2 is Kickstart 2.04 or higher (524288 bytes, 920). Enter is 2.
void RomTypeList(platform::ScreenConsole& console, PelkState& state);

}  // namespace pelk
