// Any byte string as #KOA.VFS: the reader either fills the entry table or
// ends with one of its fatal errors; then the table is sorted, listed and
// indexed for the DIR-merged listing. Never a crash, a hang or a leak.
// Everything comes from memory: the index and the volume folder it names.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ascii_case.h"
#include "platform/dos_folder.h"

#include "viewer/dir_listing.h"
#include "viewer/internal_listing.h"
#include "viewer/volume_index.h"

namespace {

// A console that only checks what it is given.
class CheckingConsole : public platform::LineConsole {
public:
    explicit CheckingConsole(std::size_t maxWidth) : maxWidth_(maxWidth) {}
    void SetColour(const platform::TextAttribute& attribute) override { colour_ = attribute; }
    void Write(std::string_view cp437) override { width_ += cp437.size(); }
    void EndLine() override {
        if (width_ > maxWidth_) __builtin_trap();
        width_ = 0;
    }
    void Pause(std::string_view) override {}
    platform::TextAttribute Colour() const override { return colour_; }

private:
    std::size_t maxWidth_;
    platform::TextAttribute colour_;
    std::size_t width_ = 0;
};

// The volume folder, held in memory: one entry of every kind the folder can
// report. Looked up as the host folder is: the exact name first, then
// without regard to ASCII letter case.
platform::EntryFacts ExamineInMemory(std::string_view dosName) {
    struct Entry {
        std::string_view name;
        platform::EntryFacts facts;
    };
    static constexpr Entry kEntries[] = {
        {"LETTER01.TXT", {platform::EntryKind::File, 6, 0}},
        {"HUGE.DAT", {platform::EntryKind::File, 123456789012ULL, 0}},
        {"SOUNDS", {platform::EntryKind::Folder, 0, 0}},
        {"LOCKED", {platform::EntryKind::Refused, 0, 0}},
        {"BROKEN", {platform::EntryKind::Failed, 0, 0}},
    };
    for (const Entry& entry : kEntries) {
        if (entry.name == dosName) return entry.facts;
    }
    for (const Entry& entry : kEntries) {
        if (platform::SameIgnoringCase(entry.name, dosName)) return entry.facts;
    }
    return {platform::EntryKind::Missing, 0, 0};
}

// The index as the reader gets it, but for a record count that it accepts
// and that is beyond the records the input could hold (a record is at least
// 8 bytes): such a count only adds rows the reader never fills, all alike,
// and is brought down to one more than the input could hold. The reader
// then meets the end of the index exactly as it would, and the table stays
// the size of the input: 16,382 copies of the same empty row cost a
// hundred times as much to sort and list and find nothing new (the
// full-size table is a unit test's).
// (A lone byte is a count of 257 times its code, with nothing after it: such
// a count is brought down to 0.)
std::string IndexOfInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size == 0) return bytes;
    const std::uint32_t count = zol::WordFromBytes(bytes.substr(0, 2));
    if (count > zol::kMaxEntries) return bytes;
    if (size == 1) return std::string(1, '\0');
    const std::size_t mostRecords = size / 8 + 1;
    if (count > mostRecords) {
        bytes[0] = static_cast<char>(mostRecords & 0xFF);
        bytes[1] = static_cast<char>(mostRecords >> 8);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = IndexOfInput(data, size);
    zol::MemoryIndexBytes index(bytes);
    zol::EntryTable table;
    try {
        zol::ReadIndexInto(index, [](const std::string& dosName) { return zol::ProbeEntry(dosName, ExamineInMemory); },
                           table);
    } catch (const zol::FatalError& error) {
        if (error.text != zol::kIllegalFunctionCall && error.text != zol::kSubscriptOutOfRange) __builtin_trap();
        return 0;
    }
    if (table.entryCount() > zol::kMaxEntries) __builtin_trap();
    for (std::size_t i = 1; i <= table.entryCount(); ++i) {
        if (!table.rows[i].empty() && table.rows[i].size() != zol::kRowLength) __builtin_trap();
    }
    const zol::AmigaNameFinder finder(table);
    // A DIR line gets at most three blanks and 30 characters of Amiga name.
    const std::string_view dirLine = "LETTER01 TXT         1,234 12-11-26   9:05a";
    CheckingConsole dirConsole(dirLine.size() + 3 + 30);
    zol::ListDirLine(dirLine, finder, dirConsole);
    dirConsole.EndLine();
    // An entry line of the internal listing is 56 characters at most.
    CheckingConsole console(56);
    zol::SortEntries(table);
    zol::StartupState state;
    state.listingMode = zol::ListingMode::ShowAll;
    zol::ListInternal(state, table, console);
    return 0;
}
