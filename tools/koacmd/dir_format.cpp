// The lines of DIR's listing in the DOS column layout.
#include "tools/koacmd/dir_format.h"

#include <cstdio>

#include "platform/local_time.h"
#include "platform/thousands.h"

namespace koacmd {

using platform::GroupThousands;

namespace {

std::string RightAligned(std::string_view text, size_t width) {
    std::string result;
    // Text wider than width is kept whole, not cut, which is how a wide number pushes the later
    // columns right.
    if (text.size() < width) result.assign(width - text.size(), ' ');
    result += text;
    return result;
}

std::string LeftAligned(std::string_view text, size_t width) {
    std::string result(text);
    if (result.size() < width) result.append(width - result.size(), ' ');
    return result;
}

}  // namespace

DosStamp StampFromTime(std::time_t time) {
    DosStamp stamp;
    const std::optional<platform::LocalTime> local = platform::LocalTimeOf(time);
    if (!local) return stamp;
    stamp.year = local->year;
    stamp.month = local->month;
    stamp.day = local->day;
    stamp.hour = local->hour;
    stamp.minute = local->minute;
    return stamp;
}

std::string FormatStamp(const DosStamp& stamp) {
    // Hours 0 and 12 both show as 12; hour 13 gives 1, written " 1" because the tens digit of the
    // hour is blanked.
    int hour12 = stamp.hour % 12;
    if (hour12 == 0) hour12 = 12;
    // A two-digit year, kept in 0-99 even for a negative year.
    const int year = ((stamp.year % 100) + 100) % 100;
    // "mm-dd-yy  hh:mmx", built by hand: one of these per listed entry.
    std::string text = "00-00-00   0:00a";
    // putTwo writes the value modulo 100 into columns at and at+1; blankTens puts a blank instead
    // of a leading zero.
    const auto putTwo = [&text](std::size_t at, int value, bool blankTens) {
        value = ((value % 100) + 100) % 100;
        text[at] = blankTens && value < 10 ? ' ' : static_cast<char>('0' + value / 10);
        text[at + 1] = static_cast<char>('0' + value % 10);
    };
    putTwo(0, stamp.month, false);
    putTwo(3, stamp.day, false);
    putTwo(6, year, false);
    putTwo(10, hour12, true);
    putTwo(13, stamp.minute, false);
    // Chosen from the 24-hour value, so hour 12 gives 'p' and hour 0 gives 'a'.
    text[15] = stamp.hour < 12 ? 'a' : 'p';
    return text;
}

std::string FormatEntryLine(std::string_view base, std::string_view ext, bool isFolder,
                            std::uint64_t size, const DosStamp& stamp) {
    // Base and extension are cut to 8 and 3 characters and padded, which fixes the size field at
    // column 14.
    std::string line = LeftAligned(base.substr(0, 8), 8);
    line += ' ';
    line += LeftAligned(ext.substr(0, 3), 3);
    line += ' ';
    // A 5-character grouped size such as 1,289 gets 8 leading blanks, so it ends at column 26.
    line += isFolder ? LeftAligned("<DIR>", 13) : RightAligned(GroupThousands(size), 13);
    line += ' ';
    line += FormatStamp(stamp);
    return line;
}

std::vector<std::string> FormatHeader(char drive, std::uint32_t serial, std::string_view directory) {
    return {
        std::string(" Volume in drive ") + drive + " has no label",
        " Volume Serial Number is " + FormatSerial(serial),
        " Directory of " + std::string(directory),
        "",
    };
}

std::string FormatCountLine(std::uint64_t count, std::uint64_t bytes) {
    // The parts are 9 + 9 + 14 characters: the count fills columns 1-9, " file(s) " fills 10-18,
    // and the bytes end at column 32.
    return RightAligned(std::to_string(count), 9) + " file(s) " + RightAligned(GroupThousands(bytes), 14) + " bytes";
}

std::string FormatFreeLine(std::uint64_t bytesFree) {
    return " " + RightAligned(GroupThousands(bytesFree), 31) + " bytes free";
}

std::string FormatSerial(std::uint32_t serial) {
    char text[16];
    // The high 16 bits come first, then the low 16, each as four upper-case hex digits; the
    // 16-byte buffer holds these 9 characters and the terminator.
    std::snprintf(text, sizeof text, "%04X-%04X", static_cast<unsigned>(serial >> 16),
                  static_cast<unsigned>(serial & 0xFFFFu));
    return text;
}

std::uint32_t SerialForDevice(std::uint64_t device) {
    // FNV-1a over the device number's eight bytes: small device numbers still
    // give serial numbers that look like a formatted disk's.
    std::uint32_t hash = 2166136261u;
    // Bytes are taken lowest first, so the result depends only on the value of the device number.
    for (int i = 0; i < 8; ++i) {
        hash ^= static_cast<std::uint32_t>((device >> (8 * i)) & 0xFFu);
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace koacmd
