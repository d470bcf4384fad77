// The lines of DIR's listing in the DOS column layout. Every function gives
// one line without its line end; the listing ends each line with CR LF.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace koacmd {

inline constexpr std::string_view kLineEnd = "\r\n";

// A file's time as DIR shows it.
struct DosStamp {
    int year = 1980;   // full year
    int month = 1;     // 1-12
    int day = 1;       // 1-31
    int hour = 0;      // 0-23
    int minute = 0;    // 0-59
};

// The local time of a host time stamp.
DosStamp StampFromTime(std::time_t time);

// "mm-dd-yy  h:mma" with the hour right-aligned in 2 columns, 12-hour clock,
// 'a' before noon and 'p' from noon on; 0:05 is "12:05a", 12:05 "12:05p".
std::string FormatStamp(const DosStamp& stamp);

// An entry line: the base in columns 1-8, a blank, the extension in 10-12, a
// blank, then "<DIR>" in columns 14-18 for a folder or the size with
// thousands separators right-aligned to column 26, a blank and the stamp. A
// size too wide for columns 14-26 starts in column 14 and pushes the stamp
// right, so that column 13 stays blank. `base` is 1 to 8 characters, `ext`
// 0 to 3.
std::string FormatEntryLine(std::string_view base, std::string_view ext, bool isFolder,
                            std::uint64_t size, const DosStamp& stamp);

// The header: " Volume in drive X has no label", " Volume Serial Number is
// XXXX-XXXX", " Directory of <directory>" and an empty line.
std::vector<std::string> FormatHeader(char drive, std::uint32_t serial, std::string_view directory);

// "        5 file(s)          1,289 bytes": the count right-aligned in columns
// 1-9, the bytes right-aligned to column 32 (a wider number moves right, and
// a blank always stays before it).
std::string FormatCountLine(std::uint64_t count, std::uint64_t bytes);

// "                   1,234,567,890 bytes free": the number right-aligned to
// column 32; column 1 is always blank.
std::string FormatFreeLine(std::uint64_t bytesFree);

// "1A2B-3C4D".
std::string FormatSerial(std::uint32_t serial);

// A volume serial number for a host file system, from its device number: the
// same device always gives the same number.
std::uint32_t SerialForDevice(std::uint64_t device);

}  // namespace koacmd
