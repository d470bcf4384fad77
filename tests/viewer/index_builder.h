// Builds #KOA.VFS bytes and small volumes for the viewer's tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zoltest {

struct TestRecord {
    std::string dosName;
    std::string amigaName;  // "" for a record without an Amiga name of its own
    std::string tail = "TAIL";
};

// Two bytes, low byte first.
std::string Word(unsigned value);
std::string RecordBytes(const TestRecord& record);
// The count (the number of records unless `count` is given) and the records.
std::string IndexBytesOf(const std::vector<TestRecord>& records, long count = -1);

// The worked example of the format: 55 bytes, two records.
std::string WorkedExampleIndex();

// A volume folder with LETTER01.TXT (1234 bytes), the folder SOUNDS and the
// worked example as #KOA.VFS.
void MakeWorkedExampleVolume(const std::filesystem::path& folder);

}  // namespace zoltest
