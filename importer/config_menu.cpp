#include "importer/config_menu.h"

#include "importer/config_lists.h"
#include "importer/banner.h"
#include "importer/config_size_entry.h"
#include "importer/settings.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"

using platform::NumberText;

namespace pelk {

namespace {

constexpr int kLightGrey = 7;

// The type line's note on the ROM type, for the two ROM type codes.
const char* TypeAnnotation(int typeCode) {
    if (typeCode == 913) return "(256K - Kickstart Version 1.3 or below)";
    if (typeCode == 920) return "(512K - Kickstart Version 2.04 or higher)";
    return "";
}

// " Settings Saved!" blinks in light grey; everything after it is light grey
// without blink, on the background the screen had.
void DrawSavedNotice(platform::ScreenConsole& console) {
    const int background = console.Screen().Attribute().background;
    console.SetColour(kLightGrey, background, true);
    console.WriteLine(" Settings Saved!");
    console.SetColour(kLightGrey, background, false);
}

}  // namespace

void DrawSettingsScreen(platform::ScreenConsole& console, const PelkState& state) {
    const Settings& settings = state.settings;
    console.ClearScreen();
    DrawBanner(console);
    console.SetCursor(2, 11);
    console.WriteLine("PELK is currently Configured as Shown:");
    console.SetCursor(4, 13);
    console.WriteLine("<C>om Port: " + NumberText(settings.comPort));
    console.SetCursor(4, 15);
    console.WriteLine("<B>aud Rate: " + NumberText(settings.baudRate));
    console.SetCursor(4, 17);
    console.WriteText("<T>ype of incoming File: " + settings.fileTypeName + " ");
    console.WriteText(TypeAnnotation(settings.typeCode));
    console.SetCursor(4, 19);
    if (settings.fileTypeName == "ROM") {
        console.WriteLine("<S>ize/Type of ROM File: " + NumberText(settings.romSize) + " bytes");
    } else {
        console.WriteLine("<S>ize of ADF File: " + NumberText(settings.imageSize) + " byte(s)");
    }
    console.SetCursor(4, 21);
    if (state.actionStatus == ActionStatus::Just_Saved) {
        DrawSavedNotice(console);
    } else {
        console.WriteLine("<K>eep these Settings and Save them to the Configuration File");
    }
    console.SetCursor(2, 23);
    console.WriteLine("Select a setting from the menu to change it, Press <Enter> to use these");
    console.WriteLine(" settings and return to the Main Menu.");
    console.SetCursor(1, 25);
}

void ConfigMenu(platform::ScreenConsole& console, const ComPorts& ports, PelkState& state) {
    for (;;) {
        DrawSettingsScreen(console, state);
        const bool rom = state.settings.fileTypeName == "ROM";
        switch (platform::UpperCaseKey(console.ReadKey())) {
            case 'C': PortList(console, ports, state); break;
            case 'B': SpeedList(console, state); break;
            case 'T': FileTypeList(console, state); break;
            case 'S':
                if (rom) {
                    RomTypeList(console, state);
                } else {
                    SizeEntry(console, state);
                }
                break;
            // Not offered on the screen: a direct way to the ROM type list,
            // taken only while the file type is ROM, so that the type code's
            // hundreds always agree with the file type shown.
            case 'R':
                if (rom) RomTypeList(console, state);
                break;
            case 'K':
                SaveSettings(console, state);
                state.actionStatus = ActionStatus::Just_Saved;
                break;
            case platform::kKeyEnter: return;
            default: break;
        }
    }
}

}  // namespace pelk
