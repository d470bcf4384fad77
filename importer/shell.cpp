/*
 * Runs PELK's main menu. MainMenuPass clears the per-action status and output name, draws the
 * menu, reads one key, upper-cases it and hands it to RunChoice. MainMenu repeats that pass
 * without end. RunChoice sends the key to the configuration menu, the import screen, the quick
 * help or the exit screen; any other key just leads to a redrawn menu on the next pass. The loop
 * ends only by way of ExitScreen, which ends the process.
 */
#include "importer/shell.h"

#include "importer/banner.h"
#include "importer/config_menu.h"
#include "importer/transfer.h"
#include "platform/exit_hooks.h"
#include "platform/keyboard.h"

namespace pelk {

void MainMenuPass(platform::ScreenConsole& console, ComPorts& ports, PelkState& state) {
    // Each action starts from OK with no output name, so a status or file name left by an earlier
    // import never carries into the next one.
    state.actionStatus = ActionStatus::OK;
    state.outputFileName.clear();
    // Here the DOS version turned the operating system's extended Ctrl-Break
    // checking off (function 33h, subfunction 1). There is no such switch on
    // this host: Ctrl-C reaches the program as a signal whatever it is doing,
    // and the console acts on it at its next key read or screen write.
    console.ClearScreen();
    DrawBanner(console);
    console.SetCursor(2, 11);
    console.WriteLine("Please select from the menu:");
    console.SetCursor(4, 13);
    console.WriteLine("<C>onfigure serial port, size of ADF File, etc.");
    console.SetCursor(4, 15);
    console.WriteLine("<I>mport an ADF file or ROM from your Amiga to this PC.");
    console.SetCursor(4, 17);
    console.WriteLine("<Q>uick help and information about this program.");
    console.SetCursor(4, 19);
    console.WriteLine("<E>xit the program.");
    // The cursor rests on the bottom row, away from the menu text, while the key is read.
    console.SetCursor(1, 25);
    // Upper-casing lets 'c' and 'C' pick the same entry, which RunChoice's upper-case cases rely
    // on.
    const int choice = platform::UpperCaseKey(console.ReadKey());
    RunChoice(console, ports, state, choice);
}

void MainMenu(platform::ScreenConsole& console, ComPorts& ports, PelkState& state) {
    // Every pass clears and redraws the whole screen, so whatever an action left on the screen is
    // replaced when it returns.
    for (;;) MainMenuPass(console, ports, state);
}

void RunChoice(platform::ScreenConsole& console, ComPorts& ports, PelkState& state, int choice) {
    switch (choice) {
        // Each action returns here when it is done, and the next pass shows the menu again.
        case 'C': ConfigMenu(console, ports, state); break;
        case 'I': ImportImage(console, ports, state); break;
        case 'Q': QuickHelp(console); break;
        // ExitScreen never returns, so 'E' needs no break before the default case.
        case 'E': ExitScreen(console);
        default: break;
    }
}

void QuickHelp(platform::ScreenConsole& console) {
    console.ClearScreen();
    console.WriteLine("Quick Help and Information:");
    console.WriteLine("PELK 2.1 was written to improve upon the earlier PELK program, whose");
    console.WriteLine("authors are the PELK developers as well.");
    // The text is written row by row exactly as given, so a change in wording also changes where
    // the rows wrap.
    console.WriteLine("This aim of this program is to help transfer disk images or ROMs from your");
    console.WriteLine("Amiga(TM) to your PC via a null modem serial link, just like the original PELK!");
    console.WriteLine("Please read PELK.DOC for detailed instructions and information.");
    // Two rows: the first is filled exactly, so that the wrap falls between words.
    console.WriteLine("The serial port access of this program is done with the interrupt-driven serial "
              "port kit written by the PELK developers; many thanks to them for sharing it.");
    console.WriteLine();
    console.WriteLine("DISCLAIMER:");
    console.WriteText("The programmer of this program makes no warranties either express or implied as to the quality,");
    console.WriteText(" performance,");
    console.WriteLine(" fitness or suitability of this program for any");
    console.WriteLine("persons or purposes.");
    console.WriteLine("This program is supplied \"as is\".");
    console.WriteText("In no event will the programmer of this program be liable for direct, indirect, incidental or");
    console.WriteText(" consequential");
    console.WriteText(" damages resulting from the use of, or any defects   in this program, even if the programmer has been");
    console.WriteText(" advised of");
    console.WriteText(" the possibilities of");
    console.WriteLine("such damages.");
    console.WriteLine("By using this program you are agreeing with this Disclaimer.");
    console.WriteLine("If you disagree with this Disclaimer, do not use this program.");
    console.WriteLine();
    console.WriteText("NOTE: If you transfer copyrighted software or ROMs, you must not distribute the ");
    console.WriteLine("      resulting files since that would be a violation of copyright law.");
    console.WriteLine("      Please read the license that came with your software for details.");
    console.WriteLine();
    console.WriteText("Press any key to continue....");
    // Any key returns to RunChoice and so to the next menu pass.
    console.ReadKey();
}

void ExitScreen(platform::ScreenConsole& console) {
    console.ClearScreen();
    console.WriteLine("Thank you for using PELK 2.1;");
    console.WriteLine("written by the PELK developers.");
    console.WriteLine("Make sure you have read the Disclaimer available by presing <Q>");
    console.WriteLine("from the Main Menu.");
    console.WriteLine("(Just covering myself :-))");
    console.WriteLine("Have a nice day..!");
    console.WriteLine();
    // The farewell text stays on the screen as the process ends with exit code 0.
    platform::EndProgram(0);
}

}  // namespace pelk
