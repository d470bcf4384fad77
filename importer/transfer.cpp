// The transfer screen: the name entry, the port, the receive loop and its end.
#include "importer/transfer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>

#include "importer/banner.h"
#include "importer/image_check.h"
#include "importer/transfer_file.h"
#include "importer/transfer_progress.h"
#include "importer/transfer_watch.h"
#include "platform/keyboard.h"
#include "platform/line_input.h"
#include "platform/screen_model.h"
#include "platform/serial_port.h"
#include "platform/signals.h"

namespace pelk {

namespace {

constexpr std::size_t kNameLength = 12;
// The terminal is drawn at most about 60 times a second.
constexpr int kFrameMs = 16;
// A quiet line is looked at again after this long, for the rate and the
// silence notice below the status box.
constexpr int kQuietMs = 250;
// The most bytes taken from the kit at a time: all it holds.
constexpr std::size_t kBatchBytes = 65536;

enum class TransferEnd { Complete, Aborted, PortLost };

// The port number as the kit takes it: one byte.
int PortNumber(const Settings& settings) { return settings.comPort & 0xFF; }

// The name entry of one pass. Returns the name (empty: leave the screen).
std::string AskForName(platform::ScreenConsole& console, PelkState& state) {
    state.expectedSize = ExpectedSizeFor(state.settings.typeCode, state.settings.imageSize);
    console.ClearScreen();
    DrawBanner(console);
    console.SetCursor(1, 12);
    console.WriteLine("(Press <Enter> to abort)");
    console.SetCursor(1, 10);
    console.WriteText("Enter filename to save ADF file or ROM to: ");
    // The entry takes no more characters than count, so that the name on
    // the screen is the name used.
    return platform::ReadLine(console, kNameLength);
}

// A port that cannot be used: the reason on the transfer screen, a key, and
// back to the main menu. No file has been created.
void ShowPortError(platform::ScreenConsole& console, const Settings& settings, const platform::ComError& error) {
    console.SetCursor(1, 12);
    console.WriteText("Opening Serial Port at " + platform::NumberText(settings.baudRate) + "....Error!");
    console.SetCursor(1, 14);
    if (!error.kitLine.empty()) console.WriteLine(error.kitLine);
    const std::string text = DescribeComError(error);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        console.WriteLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    console.EndLine();
    console.WriteText("Press any key to return to the main menu....");
    console.SetCursor(1, 25);
    console.ReadKey();
}

// Looks at the keyboard without waiting for a key; true for Esc. Other keys
// are dropped (the second code of a two-code key with them). Typed bytes that
// make no key code (a character that code page 437 lacks) are dropped too,
// without waiting for a key behind them.
bool EscPressed(platform::ScreenConsole& console) {
    if (!console.Keys().CodeWaiting()) return false;
    const int key = console.ReadKey();
    if (key == 0) console.ReadKey();
    return key == platform::kKeyEsc;
}

// The image kind the checks take the received bytes for.
ImageKind KindOfTransfer(const Settings& settings) {
    return settings.typeCode / 100 == 9 ? ImageKind::Rom : ImageKind::Adf;
}

// Takes bytes until expectedSize have been written, Esc is pressed or the
// device goes away. Every batch the kit holds is written with one write
// request before the next is taken, fed to the checks, and shown once: the
// status box as it stands after the batch's last byte. The terminal is drawn
// from the screen model by the renderer at its own pace and whenever nothing
// waits.
TransferEnd ReceiveImage(platform::ScreenConsole& console, platform::SerialLine& line, PelkState& state,
                         const TransferServices& services, ImageChecker& checker) {
    static unsigned char batch[kBatchBytes];
    const int portDescriptor = line.Descriptor();
    const int keyDescriptor = console.Keys().WaitDescriptor();
    TransferWatch watch(console, state.expectedSize);
    while (state.bytesReceived < state.expectedSize) {
        // The keyboard is looked at whenever the kit goes to the device for
        // more, so that Esc works also while bytes stream in.
        if (!line.BytesQueued() && EscPressed(console)) return TransferEnd::Aborted;
        const std::size_t wanted =
            std::min(kBatchBytes, static_cast<std::size_t>(state.expectedSize - state.bytesReceived));
        std::size_t got = 0;
        switch (line.Read(batch, wanted, got)) {
            case platform::ComRead::Byte:
                WriteOutputBytes(console, state, batch, got);
                checker.Add({batch, got});
                state.bytesReceived += static_cast<std::int32_t>(got);
                ShowProgress(console, state);
                watch.BytesArrived(services.now(), state.bytesReceived);
                continue;
            case platform::ComRead::Lost:
            case platform::ComRead::Invalid: return TransferEnd::PortLost;
            case platform::ComRead::Empty: break;
        }
        // Nothing waits. On a slow line the next byte is a fraction of a
        // frame away: wait up to one frame for it, so that the terminal is
        // not drawn for every byte (while bytes come, the renderer draws at
        // its own pace). When the line stays quiet, show everything, then
        // wait for a byte or a key (keys that come from no descriptor are
        // looked at again after a short while), and now and then for the
        // rate and the silence notice. A signal ends the wait and is acted
        // on at once (Ctrl-C ends the program).
        platform::WaitSource waits[2] = {{portDescriptor}, {keyDescriptor}};
        if (platform::WaitWithSignals(waits, 2, kFrameMs) == 0) {
            watch.Quiet(services.now(), state.bytesReceived);
            console.PresentScreen();
            if (platform::WaitWithSignals(waits, 2, keyDescriptor >= 0 ? kQuietMs : 20) == 0)
                watch.Quiet(services.now(), state.bytesReceived);
        }
    }
    return TransferEnd::Complete;
}

// The port is open: its opening text, the status box, the transfer, and its
// end with the checks of what arrived.
void Transfer(platform::ScreenConsole& console, platform::SerialLine& line, PelkState& state,
              const TransferServices& services) {
    for (int i = 0; i < 3; ++i) {
        console.EndLine();
        console.ClearToEndOfRow();
    }
    console.SetCursor(1, 12);
    console.WriteText("Opening Serial Port at " + platform::NumberText(state.settings.baudRate) + "....");
    platform::ComError error;
    TransferEnd end = TransferEnd::PortLost;
    const bool installed = line.Install(PortNumber(state.settings), error);
    if (installed) console.WriteText("Done.");
    console.SetCursor(1, 18);
    const char* const* box = StatusBoxLines();
    for (int i = 0; i < 6; ++i) console.WriteLine(box[i]);
    console.SetCursor(28, 19);
    console.WriteText("Status: Waiting for File....");
    console.SetCursor(1, 25);
    state.bytesReceived = 0;
    ImageChecker checker(KindOfTransfer(state.settings), static_cast<std::uint64_t>(state.expectedSize));
    // The line errors are those counted between the start and the end.
    platform::ComLineCounters countersBefore;
    platform::ComLineCounters countersAfter;
    bool counted = installed && services.readLineCounters(line, countersBefore);
    if (installed) end = ReceiveImage(console, line, state, services, checker);
    counted = counted && services.readLineCounters(line, countersAfter);

    line.Remove();
    CloseOutputFile(console, state);
    // The rate and the silence notice are over.
    console.SetCursor(1, 24);
    console.ClearToEndOfRow();
    console.SetCursor(28, 19);
    switch (end) {
        case TransferEnd::Complete: console.WriteText("Status: Transfer Complete...."); break;
        case TransferEnd::Aborted: console.WriteText("Status: Transfer Aborted...."); break;
        case TransferEnd::PortLost: console.WriteText("Status: Serial Port Lost...."); break;
    }
    if (end != TransferEnd::Complete) {
        // The file keeps every byte received; the count says how many.
        console.SetCursor(20, 22);
        console.WriteText("Bytes received: " + platform::NumberText(state.bytesReceived) + " out of " +
                            platform::NumberText(state.expectedSize) + " Bytes");
    }
    // What arrived: the whole image checked, or only the CRC-32 of a part.
    if (end == TransferEnd::Complete) {
        const LineErrors errors = counted ? LineErrorsBetween(countersBefore, countersAfter) : LineErrors{};
        ShowResultRows(console, ResultRows(checker.Finish(), errors));
    } else {
        ShowResultRows(console, PartialResultRows(checker.Crc(), checker.Size()));
    }
    state.bytesReceived = 0;
    console.SetCursor(1, 25);
    console.ReadKey();
}

}  // namespace

platform::SerialLine* SetLineSpeed(ComPorts& ports, const Settings& settings, platform::ComError& error) {
    const int port = PortNumber(settings);
    platform::SerialLine* line = ports.Line(port);
    if (line == nullptr) {
        error = platform::ComError{};
        error.failure = platform::ComFailure::InvalidPort;
        error.port = port;
        error.kitLine = InvalidPortLine("SetupCOMPort", port);
        return nullptr;
    }
    const int speedIndex = SpeedIndexFor(settings.baudRate);
    if (!line->Setup(port, static_cast<unsigned char>(speedIndex < 0 ? 255 : speedIndex), 8, 0, 1, error))
        return nullptr;
    return line;
}

void ImportImage(platform::ScreenConsole& console, ComPorts& ports, PelkState& state) {
    ImportImage(console, ports, state, KitTransferServices());
}

void ImportImage(platform::ScreenConsole& console, ComPorts& ports, PelkState& state,
                 const TransferServices& services) {
    platform::SerialLine* line = nullptr;
    for (;;) {
        state.outputFileName = AskForName(console, state);
        if (state.outputFileName.empty()) return;
        // The port is checked, and held, before anything is created.
        platform::ComError error;
        line = SetLineSpeed(ports, state.settings, error);
        if (line == nullptr) {
            ShowPortError(console, state.settings, error);
            return;
        }
        console.SetCursor(1, 14);
        console.WriteText("Opening \"" + state.outputFileName + "\" For Output....");
        OpenOutputFile(console, state);
        if (state.actionStatus == ActionStatus::OK) break;
        line->Remove();
    }
    Transfer(console, *line, state, services);
}

}  // namespace pelk
