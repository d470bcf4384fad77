// The transfer screen: the name entry, the port, the receive loop and its end.
#include "importer/transfer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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
// The most bytes read before they are written: a read takes all the device
// holds, and several reads in a row when the line is faster than pelk.
constexpr std::size_t kBatchBytes = 65536;
// A read of this many bytes or more means the line is faster than pelk
// takes it: it is read again at once.
constexpr std::size_t kStreamingRead = 2048;
// How long a small batch is left to gather in the device before it is read.
constexpr int kGatherMs = 4;
// A gather that brings this many bytes shows a line that gathering only
// slows down (the device's buffer fills and the sender waits): pelk then
// reads as bytes come for a while, and tries gathering again after it.
constexpr std::size_t kFastGather = 16384;
constexpr auto kNoGatherSpell = std::chrono::milliseconds(100);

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
// device goes away.
//
// Bytes are read into one buffer of up to kBatchBytes. While the line is
// faster than pelk (a read brings kStreamingRead bytes or more) it is read
// on at once; otherwise, and whenever the buffer is full, the transfer is
// done, the line has nothing or a key or signal is to be looked at, the
// buffer is written with one write request, fed to the checks and shown
// once (the status box as it stands after its last byte). Every received
// byte is thus in the file before pelk waits for anything or acts on a
// signal. After a small batch pelk lets the next one gather in the device
// for kGatherMs (a wait that a key or a signal ends at once), so that a slow
// line costs a few system calls every few milliseconds instead of some for
// every byte: a byte waits in the device at most kGatherMs before it is read
// and written. The keyboard is looked at when its wait says a key came, and
// at least once a frame while bytes stream in; a lost device and a signal
// are seen at the next read or wait. The terminal is drawn from the screen
// model by the renderer at its own pace and whenever the line is quiet.
TransferEnd ReceiveImage(platform::ScreenConsole& console, platform::SerialLine& line, PelkState& state,
                         const TransferServices& services, ImageChecker& checker) {
    static unsigned char batch[kBatchBytes];
    std::size_t held = 0;  // bytes read into `batch` and not written yet
    const platform::HostHandle portDescriptor = line.Descriptor();
    const platform::HostHandle keyDescriptor = console.Keys().WaitDescriptor();
    TransferWatch watch(console, state.expectedSize);
    auto lastKeyLook = services.now();
    // Writes, checks and shows what the buffer holds.
    const auto writeHeld = [&] {
        if (held == 0) return;
        WriteOutputBytes(console, state, batch, held);
        checker.Add({batch, held});
        state.bytesReceived += static_cast<std::int32_t>(held);
        held = 0;
        ShowProgress(console, state);
        watch.BytesArrived(services.now(), state.bytesReceived);
    };
    // Keys that come from no descriptor cost nothing to look at: always.
    const auto keyLookDue = [&] {
        return keyDescriptor < 0 || services.now() - lastKeyLook >= std::chrono::milliseconds(kFrameMs);
    };
    const auto escPressed = [&] {
        lastKeyLook = services.now();
        return EscPressed(console);
    };
    // A gather that brings kFastGather bytes or more shows a line faster
    // than gathering helps: none for kNoGatherSpell then.
    bool gathered = false;
    auto gatherFrom = services.now();
    while (state.bytesReceived + static_cast<std::int32_t>(held) < state.expectedSize) {
        const std::size_t wanted = std::min(
            kBatchBytes - held, static_cast<std::size_t>(state.expectedSize - state.bytesReceived) - held);
        std::size_t got = 0;
        const platform::ComRead read = line.Read(batch + held, wanted, got);
        if (read == platform::ComRead::Byte) {
            held += got;
            const bool done = state.bytesReceived + static_cast<std::int32_t>(held) >= state.expectedSize;
            if (got >= kStreamingRead && held < kBatchBytes && !done) {
                // The line is faster than pelk: the next bytes are a moment
                // away. Wait for them, holding these, at most kGatherMs; a
                // key or a signal ends the wait, and is seen to once the
                // bytes are written.
                platform::WaitSource waits[2] = {{portDescriptor}, {keyDescriptor}};
                if (platform::WaitNotingSignals(waits, 2, kGatherMs) > 0 && !waits[1].ready) continue;
            }
            const std::size_t batchBytes = held;
            writeHeld();
            if (done) break;
            if (gathered && batchBytes >= kFastGather) gatherFrom = services.now() + kNoGatherSpell;
            gathered = false;
            if (keyLookDue() && escPressed()) return TransferEnd::Aborted;
            if (batchBytes >= kStreamingRead || services.now() < gatherFrom) continue;
            // A small batch on a line that gathering helps: let the next gather.
            gathered = true;
            platform::WaitSource key{keyDescriptor};
            if (platform::WaitWithSignals(&key, 1, kGatherMs) > 0 && escPressed()) return TransferEnd::Aborted;
            continue;
        }
        gathered = false;
        writeHeld();
        if (read != platform::ComRead::Empty) return TransferEnd::PortLost;
        if (keyLookDue() && escPressed()) return TransferEnd::Aborted;
        // Nothing waits. On a slow line the next byte is a fraction of a
        // frame away: wait up to one frame for it, so that the terminal is
        // not drawn for every byte (while bytes come, the renderer draws at
        // its own pace). When the line stays quiet, show everything, then
        // wait for a byte or a key (keys that come from no descriptor are
        // looked at again after a short while), and now and then for the
        // rate and the silence notice. A signal ends the wait and is acted
        // on at once (Ctrl-C ends the program).
        platform::WaitSource waits[2] = {{portDescriptor}, {keyDescriptor}};
        int ready = platform::WaitWithSignals(waits, 2, kFrameMs);
        if (ready == 0) {
            watch.Quiet(services.now(), state.bytesReceived);
            console.PresentScreen();
            ready = platform::WaitWithSignals(waits, 2, keyDescriptor != platform::kNoHandle ? kQuietMs : 20);
            if (ready == 0) watch.Quiet(services.now(), state.bytesReceived);
        }
        if (ready > 0 && waits[1].ready && escPressed())
            return TransferEnd::Aborted;
    }
    writeHeld();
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
