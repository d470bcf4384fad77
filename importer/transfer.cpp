// The transfer screen: the name entry, the port, the receive loop and its end.
#include "importer/transfer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <string>
#include <unistd.h>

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

// The kit takes the port number as one byte.
unsigned char PortNumber(const Settings& settings) { return static_cast<unsigned char>(settings.comPort & 0xFF); }

// The name entry of one pass. Returns the name (empty: leave the screen).
std::string AskForName(PelkState& state) {
    state.expectedSize = ExpectedSizeFor(state.settings.typeCode, state.settings.imageSize);
    platform::ClearScreen();
    DrawBanner();
    platform::SetCursor(1, 12);
    platform::WriteLine("(Press <Enter> to abort)");
    platform::SetCursor(1, 10);
    platform::WriteText("Enter filename to save ADF file or ROM to: ");
    // The entry takes no more characters than count, so that the name on
    // the screen is the name used.
    return platform::ReadLine(kNameLength);
}

// A port that cannot be used: the reason on the transfer screen, a key, and
// back to the main menu. No file has been created.
void ShowPortError(const Settings& settings, const platform::ComError& error) {
    platform::SetCursor(1, 12);
    platform::WriteText("Opening Serial Port at " + platform::NumberText(settings.baudRate) + "....Error!");
    platform::SetCursor(1, 14);
    if (!error.kitLine.empty()) platform::WriteLine(error.kitLine);
    const std::string text = platform::DescribeComError(error);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        platform::WriteLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    platform::EndLine();
    platform::WriteText("Press any key to return to the main menu....");
    platform::SetCursor(1, 25);
    platform::ReadKey();
}

// Looks at the keyboard without waiting for a key; true for Esc. Other keys
// are dropped (the second code of a two-code key with them). Typed bytes that
// make no key code (a character that code page 437 lacks) are dropped too,
// without waiting for a key behind them.
bool EscPressed() {
    platform::KeySource* keys = platform::CurrentKeySource();
    if (keys == nullptr || !keys->CodeWaiting()) return false;
    const int key = platform::ReadKey();
    if (key == 0) platform::ReadKey();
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
TransferEnd ReceiveImage(PelkState& state, const TransferServices& services, ImageChecker& checker) {
    static unsigned char batch[kBatchBytes];
    const unsigned char port = PortNumber(state.settings);
    const int portDescriptor = platform::ComDescriptor(port);
    const platform::KeySource* keys = platform::CurrentKeySource();
    const int keyDescriptor = keys != nullptr ? keys->WaitDescriptor() : -1;
    TransferWatch watch(state.expectedSize);
    while (state.bytesReceived < state.expectedSize) {
        // The keyboard is looked at whenever the kit goes to the device for
        // more, so that Esc works also while bytes stream in.
        if (!platform::ComBytesQueued(port) && EscPressed()) return TransferEnd::Aborted;
        const std::size_t wanted =
            std::min(kBatchBytes, static_cast<std::size_t>(state.expectedSize - state.bytesReceived));
        std::size_t got = 0;
        switch (platform::ReadCOMBytes(port, batch, wanted, got)) {
            case platform::ComRead::Byte:
                WriteOutputBytes(state, batch, got);
                checker.Add({batch, got});
                state.bytesReceived += static_cast<std::int32_t>(got);
                ShowProgress(state);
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
        pollfd waits[2] = {{portDescriptor, POLLIN, 0}, {keyDescriptor, POLLIN, 0}};
        if (platform::WaitWithSignals(waits, 2, kFrameMs) == 0) {
            watch.Quiet(services.now(), state.bytesReceived);
            platform::PresentScreen();
            if (platform::WaitWithSignals(waits, 2, keyDescriptor >= 0 ? kQuietMs : 20) == 0)
                watch.Quiet(services.now(), state.bytesReceived);
        }
    }
    return TransferEnd::Complete;
}

// The port is open: its opening text, the status box, the transfer, and its
// end with the checks of what arrived.
void Transfer(PelkState& state, const TransferServices& services) {
    const unsigned char port = PortNumber(state.settings);
    for (int i = 0; i < 3; ++i) {
        platform::EndLine();
        platform::ClearToEndOfRow();
    }
    platform::SetCursor(1, 12);
    platform::WriteText("Opening Serial Port at " + platform::NumberText(state.settings.baudRate) + "....");
    platform::ComError error;
    TransferEnd end = TransferEnd::PortLost;
    const bool installed = platform::InstallInt(port, error);
    if (installed) platform::WriteText("Done.");
    platform::SetCursor(1, 18);
    const char* const* box = StatusBoxLines();
    for (int i = 0; i < 6; ++i) platform::WriteLine(box[i]);
    platform::SetCursor(28, 19);
    platform::WriteText("Status: Waiting for File....");
    platform::SetCursor(1, 25);
    state.bytesReceived = 0;
    ImageChecker checker(KindOfTransfer(state.settings), static_cast<std::uint64_t>(state.expectedSize));
    // The line errors are those counted between the start and the end.
    platform::ComLineCounters countersBefore;
    platform::ComLineCounters countersAfter;
    bool counted = installed && services.readLineCounters(port, countersBefore);
    if (installed) end = ReceiveImage(state, services, checker);
    counted = counted && services.readLineCounters(port, countersAfter);

    platform::RemoveInt(port);
    CloseOutputFile(state);
    // The rate and the silence notice are over.
    platform::SetCursor(1, 24);
    platform::ClearToEndOfRow();
    platform::SetCursor(28, 19);
    switch (end) {
        case TransferEnd::Complete: platform::WriteText("Status: Transfer Complete...."); break;
        case TransferEnd::Aborted: platform::WriteText("Status: Transfer Aborted...."); break;
        case TransferEnd::PortLost: platform::WriteText("Status: Serial Port Lost...."); break;
    }
    if (end != TransferEnd::Complete) {
        // The file keeps every byte received; the count says how many.
        platform::SetCursor(20, 22);
        platform::WriteText("Bytes received: " + platform::NumberText(state.bytesReceived) + " out of " +
                            platform::NumberText(state.expectedSize) + " Bytes");
    }
    // What arrived: the whole image checked, or only the CRC-32 of a part.
    if (end == TransferEnd::Complete) {
        const LineErrors errors = counted ? LineErrorsBetween(countersBefore, countersAfter) : LineErrors{};
        ShowResultRows(ResultRows(checker.Finish(), errors));
    } else {
        ShowResultRows(PartialResultRows(checker.Crc(), checker.Size()));
    }
    state.bytesReceived = 0;
    platform::SetCursor(1, 25);
    platform::ReadKey();
}

}  // namespace

bool SetLineSpeed(const Settings& settings, platform::ComError& error) {
    const int speedIndex = SpeedIndexFor(settings.baudRate);
    return platform::SetupCOMPort(PortNumber(settings), static_cast<unsigned char>(speedIndex < 0 ? 255 : speedIndex), 8, 0,
                                  1, error);
}

void ImportImage(PelkState& state) { ImportImage(state, KitTransferServices()); }

void ImportImage(PelkState& state, const TransferServices& services) {
    for (;;) {
        state.outputFileName = AskForName(state);
        if (state.outputFileName.empty()) return;
        // The port is checked, and held, before anything is created.
        platform::ComError error;
        if (!SetLineSpeed(state.settings, error)) {
            ShowPortError(state.settings, error);
            return;
        }
        platform::SetCursor(1, 14);
        platform::WriteText("Opening \"" + state.outputFileName + "\" For Output....");
        OpenOutputFile(state);
        if (state.actionStatus == ActionStatus::OK) break;
        platform::RemoveInt(PortNumber(state.settings));
    }
    Transfer(state, services);
}

}  // namespace pelk
