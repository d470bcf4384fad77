// Fuzzes the reading of PELK.CFG, from memory: whatever the file holds, it
// reads as valid settings (in range, written back by SaveSettings's text to
// the same settings), as invalid, or as not a number; never a crash, never
// a hang. What it reads as depends on its first kConfigBytesNeeded bytes
// only, so that the program reads no more of a file than that.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "importer/config_text.h"
#include "importer/line_speeds.h"
#include "importer/pelk_state.h"

using namespace pelk;

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

bool SettingsValid(const Settings& s) {
    const bool type = s.typeCode == 113 || s.typeCode == 120 || s.typeCode == 913 || s.typeCode == 920;
    const bool derived = s.fileTypeName == (s.typeCode >= 900 ? "ROM" : "ADF") &&
                         s.romSize == (s.typeCode % 100 == 13 ? 262144 : 524288);
    return s.comPort != 0 && IsLineSpeed(s.baudRate) && s.imageSize >= 1 && s.imageSize <= 999999999 && type &&
           derived;
}

bool SameReading(const ConfigReading& a, const ConfigReading& b) {
    return a.verdict == b.verdict && (a.verdict != ConfigVerdict::Valid || a.settings == b.settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ConfigReading reading = ReadConfigText(bytes);
    if (reading.verdict == ConfigVerdict::Valid) {
        Check(SettingsValid(reading.settings), "valid verdict with settings out of range");
        const ConfigReading again = ReadConfigText(ConfigFileText(reading.settings));
        Check(again.verdict == ConfigVerdict::Valid && again.settings == reading.settings, "saved text reads back");
    }
    // What follows the part that the reading may look at changes nothing.
    if (size > kConfigBytesNeeded) {
        Check(SameReading(ReadConfigText(bytes.substr(0, kConfigBytesNeeded)), reading),
              "the bytes beyond kConfigBytesNeeded matter");
        std::string more(bytes.substr(0, kConfigBytesNeeded));
        more += "\r\n1\r\n19200\r\n901120\r\n120 x";
        Check(SameReading(ReadConfigText(more), reading), "bytes beyond kConfigBytesNeeded matter");
    }
    return 0;
}
