#include "importer/shell.h"

#include "importer/banner.h"
#include "importer/config_menu.h"
#include "importer/transfer.h"
#include "platform/exit_hooks.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"

namespace pelk {

void MainMenuPass(PelkState& state) {
    state.actionStatus = ActionStatus::OK;
    state.outputFileName.clear();
    // Here the DOS version turned the operating system's extended Ctrl-Break
    // checking off (function 33h, subfunction 1). There is no such switch on
    // this host: Ctrl-C reaches the program as a signal whatever it is doing,
    // and the console acts on it at its next key read or screen write.
    platform::ClearScreen();
    DrawBanner();
    platform::SetCursor(2, 11);
    platform::WriteLine("Please select from the menu:");
    platform::SetCursor(4, 13);
    platform::WriteLine("<C>onfigure serial port, size of ADF File, etc.");
    platform::SetCursor(4, 15);
    platform::WriteLine("<I>mport an ADF file or ROM from your Amiga to this PC.");
    platform::SetCursor(4, 17);
    platform::WriteLine("<Q>uick help and information about this program.");
    platform::SetCursor(4, 19);
    platform::WriteLine("<E>xit the program.");
    platform::SetCursor(1, 25);
    const int choice = platform::UpperCaseKey(platform::ReadKey());
    RunChoice(state, choice);
}

void MainMenu(PelkState& state) {
    for (;;) MainMenuPass(state);
}

void RunChoice(PelkState& state, int choice) {
    switch (choice) {
        case 'C': ConfigMenu(state); break;
        case 'I': ImportImage(state); break;
        case 'Q': QuickHelp(); break;
        case 'E': ExitScreen();
        default: break;
    }
}

void QuickHelp() {
    using platform::WriteLine;
    using platform::WriteText;
    platform::ClearScreen();
    WriteLine("Quick Help and Information:");
    WriteLine("PELK 2.1 was written to improve upon the earlier PELK program, whose");
    WriteLine("authors are the PELK developers as well.");
    WriteLine("This aim of this program is to help transfer disk images or ROMs from your");
    WriteLine("Amiga(TM) to your PC via a null modem serial link, just like the original PELK!");
    WriteLine("Please read PELK.DOC for detailed instructions and information.");
    // Two rows: the first is filled exactly, so that the wrap falls between words.
    WriteLine("The serial port access of this program is done with the interrupt-driven serial "
              "port kit written by the PELK developers; many thanks to them for sharing it.");
    WriteLine();
    WriteLine("DISCLAIMER:");
    WriteText("The programmer of this program makes no warranties either express or implied as to the quality,");
    WriteText(" performance,");
    WriteLine(" fitness or suitability of this program for any");
    WriteLine("persons or purposes.");
    WriteLine("This program is supplied \"as is\".");
    WriteText("In no event will the programmer of this program be liable for direct, indirect, incidental or");
    WriteText(" consequential");
    WriteText(" damages resulting from the use of, or any defects   in this program, even if the programmer has been");
    WriteText(" advised of");
    WriteText(" the possibilities of");
    WriteLine("such damages.");
    WriteLine("By using this program you are agreeing with this Disclaimer.");
    WriteLine("If you disagree with this Disclaimer, do not use this program.");
    WriteLine();
    WriteText("NOTE: If you transfer copyrighted software or ROMs, you must not distribute the ");
    WriteLine("      resulting files since that would be a violation of copyright law.");
    WriteLine("      Please read the license that came with your software for details.");
    WriteLine();
    WriteText("Press any key to continue....");
    platform::ReadKey();
}

void ExitScreen() {
    platform::ClearScreen();
    platform::WriteLine("Thank you for using PELK 2.1;");
    platform::WriteLine("written by the PELK developers.");
    platform::WriteLine("Make sure you have read the Disclaimer available by presing <Q>");
    platform::WriteLine("from the Main Menu.");
    platform::WriteLine("(Just covering myself :-))");
    platform::WriteLine("Have a nice day..!");
    platform::WriteLine();
    platform::EndProgram(0);
}

}  // namespace pelk
