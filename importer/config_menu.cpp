#include "importer/config_menu.h"

#include "importer/config_lists.h"
#include "importer/banner.h"
#include "importer/config_size_entry.h"
#include "importer/settings.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"

using platform::NumberText;
using platform::SetCursor;
using platform::WriteLine;
using platform::WriteText;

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
void DrawSavedNotice() {
    const int background = platform::Screen().Attribute().background;
    platform::SetColour(kLightGrey, background, true);
    WriteLine(" Settings Saved!");
    platform::SetColour(kLightGrey, background, false);
}

}  // namespace

void DrawSettingsScreen(const PelkState& state) {
    const Settings& settings = state.settings;
    platform::ClearScreen();
    DrawBanner();
    SetCursor(2, 11);
    WriteLine("PELK is currently Configured as Shown:");
    SetCursor(4, 13);
    WriteLine("<C>om Port: " + NumberText(settings.comPort));
    SetCursor(4, 15);
    WriteLine("<B>aud Rate: " + NumberText(settings.baudRate));
    SetCursor(4, 17);
    WriteText("<T>ype of incoming File: " + settings.fileTypeName + " ");
    WriteText(TypeAnnotation(settings.typeCode));
    SetCursor(4, 19);
    if (settings.fileTypeName == "ROM") {
        WriteLine("<S>ize/Type of ROM File: " + NumberText(settings.romSize) + " bytes");
    } else {
        WriteLine("<S>ize of ADF File: " + NumberText(settings.imageSize) + " byte(s)");
    }
    SetCursor(4, 21);
    if (state.actionStatus == ActionStatus::Just_Saved) {
        DrawSavedNotice();
    } else {
        WriteLine("<K>eep these Settings and Save them to the Configuration File");
    }
    SetCursor(2, 23);
    WriteLine("Select a setting from the menu to change it, Press <Enter> to use these");
    WriteLine(" settings and return to the Main Menu.");
    SetCursor(1, 25);
}

void ConfigMenu(PelkState& state) {
    for (;;) {
        DrawSettingsScreen(state);
        const bool rom = state.settings.fileTypeName == "ROM";
        switch (platform::UpperCaseKey(platform::ReadKey())) {
            case 'C': PortList(state); break;
            case 'B': SpeedList(state); break;
            case 'T': FileTypeList(state); break;
            case 'S':
                if (rom) {
                    RomTypeList(state);
                } else {
                    SizeEntry(state);
                }
                break;
            // Not offered on the screen: a direct way to the ROM type list,
            // taken only while the file type is ROM, so that the type code's
            // hundreds always agree with the file type shown.
            case 'R':
                if (rom) RomTypeList(state);
                break;
            case 'K':
                SaveSettings(state);
                state.actionStatus = ActionStatus::Just_Saved;
                break;
            case platform::kKeyEnter: return;
            default: break;
        }
    }
}

}  // namespace pelk
