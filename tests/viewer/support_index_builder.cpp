/*
 * Builds the byte image of a #KOA.VFS index: a two-byte count, then per record a length-prefixed
 * DOS name, a length-prefixed Amiga name and raw tail bytes; the worked-example volume holds such
 * an index beside its files.
 */
#include "tests/viewer/index_builder.h"

#include "tests/support/test_support.h"

namespace zoltest {

// Low byte first, only the low 16 bits kept: 300 gives 0x2C, 0x01.
std::string Word(unsigned value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string RecordBytes(const TestRecord& record) {
    return Word(static_cast<unsigned>(record.dosName.size())) + record.dosName +
           Word(static_cast<unsigned>(record.amigaName.size())) + record.amigaName + record.tail;
}

std::string IndexBytesOf(const std::vector<TestRecord>& records, long count) {
    // A negative count writes records.size(); any other count is written as given, even when it
    // differs from the records that follow.
    std::string bytes = Word(static_cast<unsigned>(count < 0 ? static_cast<long>(records.size()) : count));
    for (const auto& record : records) bytes += RecordBytes(record);
    return bytes;
}

std::string WorkedExampleIndex() {
    return IndexBytesOf({{"LETTER01.TXT", "Brief an J\xFCrgen.txt", "\x01\x02\x03\x04"},
                         {"sounds", "", "\xFF\xFE\xFD\xFC"}});
}

void MakeWorkedExampleVolume(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "SOUNDS");
    testsupport::WriteFile(folder / "LETTER01.TXT", std::string(1234, 'x'));
    testsupport::WriteFile(folder / "#KOA.VFS", WorkedExampleIndex());
}

}  // namespace zoltest
