// amigasend: plays the Amiga at the far end of a null-modem cable. It makes a
// pseudo-terminal pair (or opens a given device), tells the path to give the
// receiver as PELK_COM1/PELK_COM2, waits until the receiver has set the line
// up and started reception, and sends an image file or a generated pattern,
// paced at a line speed or as fast as the line takes it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace amigasend {

enum class WaitFor {
    Install,   // raw line settings and then the receiver's discard of old input
    Raw,       // raw line settings only, then a short settling pause
    Enter,     // a line on standard input (for a device: the receiver's state cannot be seen)
    None,      // send at once
};

struct Options {
    std::string device;            // empty: make a pseudo-terminal pair
    std::string linkPath;          // a symbolic link to the pseudo-terminal's path
    std::string file;              // the image to send; empty: the pattern
    std::int64_t count = 901120;   // bytes of the pattern
    long bitsPerSecond = 0;        // 0: as fast as the line takes it; else bytes/s = bits/s / 10
    WaitFor wait = WaitFor::Install;
    bool waitGiven = false;
    // Faults.
    std::int64_t early = 0;        // bytes sent before the receiver is ready (not the image's)
    std::int64_t stopAfter = -1;   // send only this many bytes of the image, keep the line open
    std::int64_t extra = 0;        // bytes sent after the image (the pattern goes on)
    std::int64_t closeAfter = -1;  // send this many bytes, then close the line (a pulled cable)
    double holdSeconds = -1;       // after sending: longest wait for the receiver to let go; -1: no limit
};

// The pattern: byte i is i modulo 256, so every byte value comes up in turn.
std::vector<unsigned char> PatternBytes(std::int64_t count, std::int64_t offset = 0);
// The bytes of the early fault: the pattern backwards (255, 254, ...), so
// that they can be told from the image's.
std::vector<unsigned char> EarlyBytes(std::int64_t count);

// Reads the command line. False with `error` set when it is wrong.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error);
std::string UsageText();

// The whole run. Writes the line's path, then "ready ...", "sent N" and how
// the run ended, each as a line on `out`; problems on `err`. Returns the
// exit code: 0 when everything was sent (or the receiver let go), 1 on a
// failure.
int RunSender(const Options& options, std::ostream& out, std::ostream& err);

// Asks a running sender to stop (from a signal handler).
void RequestStop();

}  // namespace amigasend
