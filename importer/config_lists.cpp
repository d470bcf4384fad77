#include "importer/config_lists.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>

#include "importer/banner.h"
#include "importer/line_speeds.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"


using platform::NumberText;

namespace pelk {

namespace {

// Draws a list (clear, banner, its own lines) and reads keys until a digit
// from 1 to `choices` or Enter (the default); the list is drawn again after
// every other key. Returns the choice and sets `actionStatus` to OK.
int ListChoice(platform::ScreenConsole& console, PelkState& state, const std::function<void()>& drawEntries,
               int choices, int defaultChoice) {
    for (;;) {
        console.ClearScreen();
        DrawBanner(console);
        drawEntries();
        console.SetCursor(1, 25);
        const int key = console.ReadKey();
        int choice = 0;
        if (key == platform::kKeyEnter) {
            choice = defaultChoice;
        } else if (key >= '1' && key < '1' + choices) {
            choice = key - '0';
        }
        if (choice != 0) {
            state.actionStatus = ActionStatus::OK;
            return choice;
        }
    }
}

// The longest row the port list writes: short of column 80, so that the
// cursor does not wrap onto the next port's row.
constexpr std::size_t kPortRowWidth = platform::kScreenColumns - 1;

// What stands behind a port's row: the device the port stands for and
// whether it is there, in the `room` columns left. A long path is cut at
// its front, since its end tells one device from another.
std::string DeviceNote(const ComPorts& ports, int port, std::size_t room) {
    const std::string suffix = ports.Present(port) ? "" : " (not present)";
    std::string device = ports.DevicePath(port);
    if (room < suffix.size() + 4) return "";
    const std::size_t fits = room - suffix.size();
    if (device.size() > fits) device = "..." + device.substr(device.size() - (fits - 3));
    return device + suffix;
}

void DrawPortList(platform::ScreenConsole& console, const ComPorts& ports, const Settings& settings) {
    console.SetCursor(2, 11);
    console.WriteLine("Below is a list of available COM Ports, select a Port:");
    console.SetCursor(1, 13);
    for (const ComPortEntry& entry : kComPortTable) {
        const std::string row = " <" + NumberText(entry.port) + "> Port No: " + NumberText(entry.port) +
                                " COM: " + NumberText(entry.comNumber) + " IRQ: " + NumberText(entry.irq) +
                                " Baud rate: " + NumberText(settings.baudRate) + "  ";
        console.WriteLine(row + DeviceNote(ports, entry.port, kPortRowWidth - std::min(kPortRowWidth, row.size())));
    }
}

void DrawSpeedList(platform::ScreenConsole& console) {
    console.SetCursor(2, 11);
    console.WriteLine("Below is a list of Supported Baud rates, Select a Baud rate:");
    console.SetCursor(2, 13);
    // Every entry but the first begins with a blank, so that all stand from
    // column 2 (rows 13 to 21).
    for (int i = 0; i < kLineSpeedCount; ++i) {
        console.WriteLine(std::string(i == 0 ? "" : " ") + "<" + NumberText(i + 1) + "> " +
                  NumberText(kLineSpeeds[i]));
    }
}

void DrawFileTypeList(platform::ScreenConsole& console) {
    console.SetCursor(2, 11);
    console.WriteLine("Below is a list of the two types of file that you can transfer, Select a file");
    console.WriteLine(" type:");
    console.SetCursor(2, 14);
    console.WriteLine("<1> ADF - Amiga Disk File");
    console.WriteLine(" <2> ROM - Amiga Kickstart ROM");
}

void DrawRomTypeList(platform::ScreenConsole& console) {
    console.SetCursor(2, 11);
    console.WriteLine("Below is a list of the two ROM Types and their sizes, Select a ROM Type/Size:");
    console.SetCursor(2, 13);
    console.WriteLine("<1> Kickstart 1.3 or lower - 262144 bytes (256K)");
    console.WriteLine(" <2> Kickstart 2.04 or higher - 524288 bytes (512K)");
}

}  // namespace

void PortList(platform::ScreenConsole& console, const ComPorts& ports, PelkState& state) {
    const int choice = ListChoice(
        console, state, [&] { DrawPortList(console, ports, state.settings); }, static_cast<int>(std::size(kComPortTable)), 2);
    state.settings.comPort = static_cast<std::int16_t>(kComPortTable[choice - 1].port);
}

void SpeedList(platform::ScreenConsole& console, PelkState& state) {
    const int choice = ListChoice(console, state, [&] { DrawSpeedList(console); }, kLineSpeedCount, 6);
    state.settings.baudRate = kLineSpeeds[choice - 1];
}

void FileTypeList(platform::ScreenConsole& console, PelkState& state) {
    const int choice = ListChoice(console, state, [&] { DrawFileTypeList(console); }, 2, 1);
    // The file type is the type code's hundreds; the ROM generation in its
    // last two digits stays, so that ROM brings back the ROM size chosen
    // before.
    const int fileType = choice == 1 ? 1 : 9;
    state.settings.typeCode = static_cast<std::int16_t>(fileType * 100 + state.settings.typeCode % 100);
    state.settings.fileTypeName = choice == 1 ? "ADF" : "ROM";
}

void RomTypeList(platform::ScreenConsole& console, PelkState& state) {
    const int choice = ListChoice(console, state, [&] { DrawRomTypeList(console); }, 2, 2);
    if (choice == 1) {
        state.settings.romSize = 262144;
        state.settings.typeCode = 913;
    } else {
        state.settings.romSize = 524288;
        state.settings.typeCode = 920;
    }
}

}  // namespace pelk
