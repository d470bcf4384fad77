// A serial line on a Windows COM port: the port opened for overlapped I/O,
// its line set with SetCommState, and one read always kept under way while
// the line is installed, so that the read's event is what a wait watches.
#include "platform/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string_view>

#include "platform/serial_queue.h"
#include "platform/serial_speeds.h"
#include "platform/windows/native.h"

namespace platform {

namespace {

// The name CreateFileW takes for `device`: a bare device name ("COM7",
// "COM12") is looked up among the devices (\\.\COM12; a port above COM9 is
// found no other way); a path is taken as it is.
std::wstring NativeDeviceName(const std::string& device) {
    if (device.find_first_of("\\/:") == std::string::npos) return L"\\\\.\\" + windows::Wide(device);
    return windows::Wide(device);
}

// The DOS device name that `device` stands for ("COM7" for \\.\COM7 and
// COM7); "" for a path that names no DOS device.
std::wstring DosDeviceName(const std::string& device) {
    std::string_view name = device;
    for (const std::string_view prefix : {"\\\\.\\", "//./", "\\\\?\\"}) {
        if (name.substr(0, prefix.size()) == prefix) {
            name.remove_prefix(prefix.size());
            break;
        }
    }
    if (name.empty() || name.find_first_of("\\/:") != std::string_view::npos) return {};
    return windows::Wide(name);
}

// Whether `device` names a device (\\.\COM1, COM7), not a path on a disk.
bool IsDeviceNamespace(const std::string& device) {
    return device.find_first_of("\\/:") == std::string::npos || device.rfind("\\\\.\\", 0) == 0 ||
           device.rfind("//./", 0) == 0;
}

bool Fail(ComError& error, ComFailure failure, int hostError) {
    error.failure = failure;
    error.hostError = hostError;
    return false;
}

// Why CreateFileW could not open the port, as a Windows user reads it: a
// COM port that another program holds answers "access denied".
void FailOpen(ComError& error, DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE:
            Fail(error, ComFailure::NoDevice, ENOENT);
            return;
        case ERROR_GEN_FAILURE:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_NOT_READY:
        case ERROR_DEVICE_REMOVED:
            Fail(error, ComFailure::NoDevice, ENXIO);
            return;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            // A file or a folder of a disk refuses too: that is no port.
            if (!IsDeviceNamespace(error.device) &&
                ::GetFileAttributesW(windows::Wide(error.device).c_str()) != INVALID_FILE_ATTRIBUTES) {
                Fail(error, ComFailure::NotSerial, ENOTTY);
                return;
            }
            Fail(error, ComFailure::Busy, EBUSY);
            return;
        default:
            Fail(error, ComFailure::SetupFailed, windows::ErrnoOf(code));
            return;
    }
}

// The port's state at `speedIndex` with the given frame: binary, no flow
// control in either direction, modem lines ignored (DSR, CTS, DCD),
// nothing dropped or replaced, no read stopped by a line error. DTR and RTS
// stay as they are: a line that drove them by handshake now holds them on.
DCB LineState(const DCB& saved, unsigned char speedIndex, unsigned char dataBits, unsigned char stopBits) {
    DCB state = saved;
    state.DCBlength = sizeof state;
    state.BaudRate = static_cast<DWORD>(kSerialSpeeds[speedIndex]);
    state.ByteSize = dataBits;
    state.Parity = NOPARITY;
    state.StopBits = stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    state.fBinary = TRUE;
    state.fParity = FALSE;
    state.fOutxCtsFlow = FALSE;
    state.fOutxDsrFlow = FALSE;
    state.fDsrSensitivity = FALSE;
    state.fTXContinueOnXoff = TRUE;
    state.fOutX = FALSE;
    state.fInX = FALSE;
    state.fErrorChar = FALSE;
    state.fNull = FALSE;
    state.fAbortOnError = FALSE;
    if (state.fDtrControl == DTR_CONTROL_HANDSHAKE) state.fDtrControl = DTR_CONTROL_ENABLE;
    if (state.fRtsControl == RTS_CONTROL_HANDSHAKE || state.fRtsControl == RTS_CONTROL_TOGGLE)
        state.fRtsControl = RTS_CONTROL_ENABLE;
    return state;
}

// No read time limits: a read ends when it has all the bytes it asked for.
// The line never asks for more than the port holds, or for one byte when it
// holds none, so a read ends as soon as bytes are there. (The limits that
// would end a read at its first byte are not kept by every port: Wine's
// wait for the whole count.)
constexpr COMMTIMEOUTS kReadWhatIsAskedFor = {0, 0, 0, 0, 0};

}  // namespace

bool SerialDevicePresent(const std::string& device) {
    const std::wstring name = DosDeviceName(device);
    if (name.empty()) return false;
    // The device's entry among the DOS devices: looked up, not opened
    // (opening a port may raise DTR and RTS).
    wchar_t target[1024];
    return ::QueryDosDeviceW(name.c_str(), target, static_cast<DWORD>(std::size(target))) != 0;
}

struct SerialLine::Device {
    HANDLE port = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;            // the read's event, owned by the handle table
    HostHandle descriptor = kNoHandle;  // `event`'s HostHandle
    OVERLAPPED overlapped{};
    bool installed = false;
    bool pending = false;  // a read into the queue is under way
    bool lost = false;     // a read failed: the port has gone
    DCB saved{};
    COMMTIMEOUTS savedTimeouts{};
    ComLineCounters counted;  // line errors seen since Setup
    SerialQueue queue;
};

SerialLine::SerialLine(std::string devicePath) : device_(std::move(devicePath)), open_(std::make_unique<Device>()) {}

SerialLine::~SerialLine() { Remove(); }

namespace {

// Adds the line errors the port has flagged since it was last asked (each
// kind counts once for each time it is found flagged) and gives how many
// received bytes the port holds. False when the port does not answer.
bool NoteLineErrors(HANDLE port, ComLineCounters& counted, DWORD& held) {
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(port, &errors, &status)) return false;
    if ((errors & CE_FRAME) != 0) ++counted.framing;
    if ((errors & CE_RXPARITY) != 0) ++counted.parity;
    if ((errors & CE_OVERRUN) != 0) ++counted.overrun;
    if ((errors & CE_RXOVER) != 0) ++counted.bufferOverrun;
    if ((errors & CE_BREAK) != 0) ++counted.breaks;
    held = status.cbInQue;
    return true;
}

template <typename Line>
void MarkLost(Line& line) {
    line.pending = false;
    line.lost = true;
    ::SetEvent(line.event);  // a wait sees the loss
}

// Starts the read that takes the port's next bytes into the empty queue:
// as many as the port holds, or, when it holds none, the next one to come.
// Its event is signalled when the read ends, with bytes or with a failure.
template <typename Line>
void StartRead(Line& line) {
    line.queue.Clear();
    DWORD held = 0;
    NoteLineErrors(line.port, line.counted, held);
    const DWORD want = held == 0 ? 1 : std::min(held, static_cast<DWORD>(kSerialQueueBytes));
    line.overlapped = OVERLAPPED{};
    line.overlapped.hEvent = line.event;
    if (::ReadFile(line.port, line.queue.Room(), want, nullptr, &line.overlapped) ||
        ::GetLastError() == ERROR_IO_PENDING) {
        line.pending = true;
        return;
    }
    MarkLost(line);
}

// Ends the read under way at once; gives how many bytes it took before
// (a cancelled read keeps what it took), or -1 when the port has failed.
template <typename Line>
long CancelRead(Line& line) {
    ::CancelIoEx(line.port, &line.overlapped);
    DWORD count = 0;
    const bool ended = ::GetOverlappedResult(line.port, &line.overlapped, &count, TRUE) ||
                       ::GetLastError() == ERROR_OPERATION_ABORTED;
    line.pending = false;
    return ended ? static_cast<long>(count) : -1;
}

// Takes the result of the read under way once it has ended. Byte when the
// queue now holds bytes.
template <typename Line>
ComRead Collect(Line& line) {
    for (int round = 0; round < 2; ++round) {
        if (line.lost) return ComRead::Lost;
        if (!line.pending) StartRead(line);
        if (line.lost) return ComRead::Lost;
        DWORD count = 0;
        if (::GetOverlappedResult(line.port, &line.overlapped, &count, FALSE)) {
            line.pending = false;
        } else if (::GetLastError() != ERROR_IO_INCOMPLETE) {
            MarkLost(line);
            return ComRead::Lost;
        } else {
            // A read still under way while the port holds bytes has missed
            // their coming (Wine's ports do, now and then): it is started
            // again, and the new one takes them at once.
            DWORD held = 0;
            const bool answered = NoteLineErrors(line.port, line.counted, held);
            if (answered && held == 0) return ComRead::Empty;
            const long taken = CancelRead(line);
            // A port that no longer answers has gone (an adapter pulled out)
            // before its read has said so.
            if (taken < 0 || (!answered && taken == 0)) {
                MarkLost(line);
                return ComRead::Lost;
            }
            count = static_cast<DWORD>(taken);
        }
        if (count > 0) {
            line.queue.Filled(count);
            return ComRead::Byte;
        }
        // A read that ended without a byte (purged, or started again): the
        // next one.
    }
    return ComRead::Empty;
}

}  // namespace

bool SerialLine::Setup(int port, unsigned char speedIndex, unsigned char dataBits, unsigned char parity,
                       unsigned char stopBits, ComError& error) {
    error = ComError{};
    error.port = port;
    error.device = device_;
    if (speedIndex >= kSerialSpeedCount || dataBits < 5 || dataBits > 8 || parity != 0 ||
        (stopBits != 1 && stopBits != 2))
        return Fail(error, ComFailure::SetupFailed, EINVAL);
    Remove();

    const HANDLE handle = ::CreateFileW(NativeDeviceName(device_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        FailOpen(error, ::GetLastError());
        return false;
    }
    auto refuse = [&](ComFailure failure, int hostError) {
        ::CloseHandle(handle);
        return Fail(error, failure, hostError);
    };
    DWORD consoleMode = 0;
    if (::GetConsoleMode(handle, &consoleMode)) return refuse(ComFailure::OwnTerminal, 0);
    if (::GetFileType(handle) != FILE_TYPE_CHAR) return refuse(ComFailure::NotSerial, ENOTTY);
    DCB saved{};
    saved.DCBlength = sizeof saved;
    COMMTIMEOUTS savedTimeouts{};
    if (!::GetCommState(handle, &saved) || !::GetCommTimeouts(handle, &savedTimeouts))
        return refuse(ComFailure::NotSerial, ENOTTY);

    // Room for a good part of a floppy in the driver, where it takes the hint.
    ::SetupComm(handle, static_cast<DWORD>(kSerialQueueBytes), 4096);
    DCB state = LineState(saved, speedIndex, dataBits, stopBits);
    COMMTIMEOUTS timeouts = kReadWhatIsAskedFor;
    if (!::SetCommState(handle, &state) || !::SetCommTimeouts(handle, &timeouts)) {
        const int hostError = windows::ErrnoOf(::GetLastError());
        ::SetCommState(handle, &saved);
        return refuse(ComFailure::SetupFailed, hostError);
    }
    // SetCommState may take a speed the port rounds: check what it holds.
    DCB back{};
    back.DCBlength = sizeof back;
    if (!::GetCommState(handle, &back) || back.BaudRate != state.BaudRate || back.ByteSize != state.ByteSize ||
        back.Parity != state.Parity || back.StopBits != state.StopBits) {
        ::SetCommState(handle, &saved);
        ::SetCommTimeouts(handle, &savedTimeouts);
        return refuse(ComFailure::SetupFailed, EINVAL);
    }
    const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HostHandle descriptor = windows::Adopt(event, windows::HandleKind::Event);
    if (descriptor == kNoHandle) {
        if (event != nullptr) ::CloseHandle(event);
        ::SetCommState(handle, &saved);
        ::SetCommTimeouts(handle, &savedTimeouts);
        return refuse(ComFailure::SetupFailed, ENOMEM);
    }

    Device& line = *open_;
    line.port = handle;
    line.event = event;
    line.descriptor = descriptor;
    line.saved = saved;
    line.savedTimeouts = savedTimeouts;
    line.installed = line.pending = line.lost = false;
    line.counted = ComLineCounters{};
    return true;
}

bool SerialLine::Install(int port, ComError& error) {
    error = ComError{};
    error.port = port;
    error.device = device_;
    Device& line = *open_;
    if (line.port == INVALID_HANDLE_VALUE || line.installed) return Fail(error, ComFailure::SetupFailed, EBADF);
    // What the port held before is not part of the transfer; nor are the
    // line errors flagged before. (No read is under way to abort: asking
    // for that too makes some ports, Wine's, empty their input twice, and a
    // sender that starts at the first loses what it sent before the second.)
    if (!::PurgeComm(line.port, PURGE_RXCLEAR))
        return Fail(error, ComFailure::SetupFailed, windows::ErrnoOf(::GetLastError()));
    DWORD flagged = 0;
    ::ClearCommError(line.port, &flagged, nullptr);
    line.lost = false;
    StartRead(line);
    if (line.lost) {
        line.lost = false;
        ::ResetEvent(line.event);
        return Fail(error, ComFailure::SetupFailed, windows::ErrnoOf(::GetLastError()));
    }
    line.installed = true;
    return true;
}

ComRead SerialLine::Read(unsigned char* bytes, std::size_t most, std::size_t& got) {
    got = 0;
    Device& line = *open_;
    if (!line.installed) return ComRead::Invalid;
    if (most == 0) return ComRead::Empty;
    if (line.queue.Empty()) {
        const ComRead arrived = Collect(line);
        if (arrived != ComRead::Byte) return arrived;
    }
    got = line.queue.Take(bytes, most);
    // The next read starts once the queue is empty; until then the event
    // stays signalled, as the queue has bytes to give.
    if (line.queue.Empty()) StartRead(line);
    return ComRead::Byte;
}

bool SerialLine::BytesQueued() const { return open_->installed && !open_->queue.Empty(); }

HostHandle SerialLine::Descriptor() const { return open_->descriptor; }

bool SerialLine::ReadLineCounters(ComLineCounters& counters) const {
    Device& line = *open_;
    DWORD held = 0;
    if (line.port == INVALID_HANDLE_VALUE || !NoteLineErrors(line.port, line.counted, held)) return false;
    counters = line.counted;
    return true;
}

void SerialLine::Remove() {
    Device& line = *open_;
    if (line.port == INVALID_HANDLE_VALUE) return;
    if (line.pending) {
        // The read must be over before its buffer may go.
        const long taken = CancelRead(line);
        if (taken > 0) line.queue.Filled(static_cast<std::size_t>(taken));
    }
    ::SetCommState(line.port, &line.saved);
    ::SetCommTimeouts(line.port, &line.savedTimeouts);
    ::CloseHandle(line.port);
    line.port = INVALID_HANDLE_VALUE;
    platform::CloseHandle(line.descriptor);
    line.descriptor = kNoHandle;
    line.event = nullptr;
    line.installed = false;
    line.lost = false;
}

}  // namespace platform
