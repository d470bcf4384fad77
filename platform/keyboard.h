// The PC keyboard: keys read one at a time, without echo, as DOS key codes.
//
// Enter (CR or LF) is 13, Backspace (DEL or BS) 8, a lone Esc 27 (told apart
// from a terminal's escape sequence by a short wait). Cursor and function
// keys arrive as two reads: 0, then the PC scan code. Other bytes come as
// typed; a typed character beyond ASCII comes as its code page 437 code, and
// one that code page 437 lacks is dropped.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "platform/host_handle.h"

namespace platform {

constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyEsc = 27;

// PC scan codes, the second code of a two-code key.
constexpr int kScanF1 = 59;  // F1-F10 are 59-68
constexpr int kScanHome = 71;
constexpr int kScanUp = 72;
constexpr int kScanPgUp = 73;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanEnd = 79;
constexpr int kScanDown = 80;
constexpr int kScanPgDn = 81;
constexpr int kScanIns = 82;
constexpr int kScanDel = 83;
constexpr int kScanF11 = 133;
constexpr int kScanF12 = 134;

// How long the rest of a terminal's escape sequence may take to arrive
// after its Esc; a lone Esc is told apart from a sequence by this wait.
constexpr int kEscWaitMs = 50;

// What NextCode gives when a signal ended its wait before a key came (a
// resized terminal): the caller draws again and asks again.
constexpr int kWaitInterrupted = -1;

// Where key codes come from: the terminal, or a script in tests.
class KeySource {
public:
    virtual ~KeySource() = default;
    // The descriptor that becomes readable when a key is typed, for a wait
    // that also waits for other things (poll for POLLIN); -1 when keys do
    // not come from a descriptor (nothing to wait on: look with CodeWaiting).
    virtual HostHandle WaitDescriptor() const { return kNoHandle; }
    // The next key code, 0-255; waits for a key when none is waiting.
    // kWaitInterrupted when a signal ended the wait.
    virtual int NextCode() = 0;
    // True when a code can be had without waiting for a key (a lone Esc
    // takes the short wait that tells it from an escape sequence).
    virtual bool CodeWaiting() = 0;
    // Drops every key typed ahead.
    virtual void DiscardWaiting() = 0;
};

// Turns the bytes a terminal sends for its keys into DOS key codes.
class KeyDecoder {
public:
    // Takes bytes as they arrive; complete keys become codes.
    void Feed(std::string_view bytes);
    // No more bytes came within the short wait: a lone Esc (or the start of
    // a sequence cut short) is taken as Esc.
    void Timeout();
    // True when bytes of an unfinished escape sequence are held back.
    bool Holding() const { return !held_.empty(); }
    bool HasCode() const { return !codes_.empty(); }
    int TakeCode();
    void Clear();

private:
    void Decode();
    bool DecodeEscape();  // false while the sequence is unfinished
    bool DecodeUtf8();    // false while the character is unfinished

    std::string held_;
    std::deque<int> codes_;
};

// Keys from a terminal file descriptor (raw mode is the caller's business).
// Waits watch the signal self-pipe (signals.h): a noted signal is acted on at
// once, and a signal during a key wait ends NextCode's wait.
class TerminalKeys : public KeySource {
public:
    explicit TerminalKeys(HostHandle fd);
    // A terminal that has gone away (end of file, an error) is noted as a
    // hang-up (SIGHUP) and acted on; when nothing ends the program then, the
    // program ends after its clean-up with 128 + SIGHUP, as a program cannot
    // go on without its keys.
    int NextCode() override;
    bool CodeWaiting() override;
    void DiscardWaiting() override;
    HostHandle WaitDescriptor() const override { return fd_; }
    // The next key code, or -1 when the terminal has gone away (nothing is
    // noted or ended then). A signal does not end this wait.
    int WaitCode();

private:
    enum class Read { Bytes, Nothing, Interrupted };
    // Host side: waits at most `timeoutMs` (-1: without end) for bytes and
    // feeds what came to the decoder.
    Read ReadAvailable(int timeoutMs);
    // Host side: ends the program as on a hang-up.
    [[noreturn]] void EndAsHungUp();
    // A held Esc that no more bytes follow within kEscWaitMs is a lone Esc.
    void SettleHeldEsc();

    HostHandle fd_;
    bool gone_ = false;
    KeyDecoder decoder_;
};

// Upper-casing as the programs do it: only a-z become A-Z.
int UpperCaseKey(int code);

}  // namespace platform
