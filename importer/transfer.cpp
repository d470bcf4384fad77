// The transfer screen: the name entry, the port, the receive loop and its end.
#include "importer/transfer.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "importer/banner.h"
#include "importer/transfer_file.h"
#include "importer/transfer_progress.h"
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
    return platform::ReadLine().substr(0, kNameLength);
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

// Takes bytes until expectedSize have been written, Esc is pressed or the
// device goes away. The screen model follows every byte; the terminal is
// drawn from it by the renderer at its own pace and whenever nothing waits.
TransferEnd ReceiveImage(PelkState& state) {
    const unsigned char port = PortNumber(state.settings);
    const int portDescriptor = platform::ComDescriptor(port);
    const platform::KeySource* keys = platform::CurrentKeySource();
    const int keyDescriptor = keys != nullptr ? keys->WaitDescriptor() : -1;
    while (state.bytesReceived < state.expectedSize) {
        // The keyboard is looked at whenever the kit goes to the device for
        // more, so that Esc works also while bytes stream in.
        if (!platform::ComBytesQueued(port) && EscPressed()) return TransferEnd::Aborted;
        unsigned char byte = 0;
        switch (platform::ReadCOM(port, byte)) {
            case platform::ComRead::Byte:
                WriteOutputByte(state, byte);
                ++state.bytesReceived;
                ShowProgress(state);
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
        // looked at again after a short while). A signal ends the wait and
        // is acted on at once (Ctrl-C ends the program).
        pollfd waits[2] = {{portDescriptor, POLLIN, 0}, {keyDescriptor, POLLIN, 0}};
        if (platform::WaitWithSignals(waits, 2, kFrameMs) == 0) {
            platform::PresentScreen();
            platform::WaitWithSignals(waits, 2, keyDescriptor >= 0 ? -1 : 20);
        }
    }
    return TransferEnd::Complete;
}

// The port is open: its opening text, the status box, the transfer, and its
// end.
void Transfer(PelkState& state) {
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
    if (installed) end = ReceiveImage(state);

    platform::RemoveInt(port);
    CloseOutputFile(state);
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

void ImportImage(PelkState& state) {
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
    Transfer(state);
}

}  // namespace pelk
