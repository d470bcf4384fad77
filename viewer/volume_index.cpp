/*
 * Reads the volume's #KOA.VFS index into the entry table. The index is a two-byte record count
 * followed by records. Each record holds a length-prefixed DOS name, a length-prefixed Amiga name,
 * and four tail bytes. Each DOS name is probed in the volume folder for a marker, a present flag
 * and a size. BuildEntryRow packs these values into one fixed-width row. IndexBytes supplies the
 * bytes either from memory or from the open index file.
 */
#include "viewer/volume_index.h"

#include <string>

#include "platform/ascii_case.h"

#include "platform/cp437.h"

namespace zol {

namespace {
constexpr std::uint32_t kMaxLength = 32767;
constexpr std::size_t kAmigaFieldWidth = 30;
constexpr std::size_t kDosFieldWidth = 12;
constexpr std::size_t kSizeFieldWidth = 10;

std::uint32_t ReadLength(IndexBytes& index) {
    const std::uint32_t length = WordFromBytes(index.Read(2));
    // A length above 32767 is treated as a corrupt index and is fatal.
    if (length > kMaxLength) throw FatalError{kIllegalFunctionCall};
    return length;
}

void AppendPaddedOrCut(std::string& row, std::string_view text, std::size_t width) {
    row.append(text.substr(0, width));
    // The field is always exactly `width` long: "README" in width 12 gains six blanks, and longer
    // text is cut.
    if (text.size() < width) row.append(width - text.size(), ' ');
}
}  // namespace

std::string MemoryIndexBytes::Read(std::size_t count) {
    const std::size_t available = bytes_.size() - position_;
    const std::size_t taken = count < available ? count : available;
    std::string result(bytes_.substr(position_, taken));
    position_ += taken;
    // A short read hands back what is left and marks the end. Later reads then return empty.
    if (taken < count) atEnd_ = true;
    return result;
}

std::string FileIndexBytes::Read(std::size_t count) {
    std::string bytes = file_.Read(count);
    // A read error is fatal; a short read only returns fewer bytes.
    if (file_.Error() != 0) throw FatalErrorOf(file_.Error());
    return bytes;
}

std::uint32_t WordFromBytes(std::string_view bytes) {
    if (bytes.empty()) throw FatalError{kIllegalFunctionCall};
    // Front and back bytes give a little-endian word for a two-byte read: 0x34,0x12 gives 0x1234
    // (4660).
    return static_cast<unsigned char>(bytes.front()) + 256u * static_cast<unsigned char>(bytes.back());
}

std::pair<std::string, bool> ConvertUmlauts(std::string_view name) { return platform::Latin1UmlautsToCp437(name); }

IndexRecord ReadIndexRecord(IndexBytes& index) {
    IndexRecord record;
    const std::uint32_t dosLength = ReadLength(index);
    const std::string dosName = index.Read(dosLength);
    const std::uint32_t amigaLength = ReadLength(index);
    record.dosName = platform::UpperCaseAscii(dosName);
    if (amigaLength == 0) {
        // An Amiga length of zero reuses the DOS name as stored, before upper-casing.
        record.amigaName = dosName;
        record.ownAmigaName = false;
    } else {
        record.amigaName = index.Read(amigaLength);
        record.ownAmigaName = true;
    }
    // The four tail bytes are read only to skip them.
    index.Read(4);  // the tail
    return record;
}

bool IsPlainDosFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127) return false;
        if (c == '\\' || c == '/' || c == ':' || c == '*' || c == '?') return false;
    }
    return true;
}

// The folder object is built even when resolving failed; ProbeDosFile checks folderFound_ first.
VolumeProbe::VolumeProbe(std::string_view volumePath, bool wantSize) : wantSize_(wantSize) {
    const platform::ResolvedPath folder = platform::ResolveDosPath(volumePath);
    folderFound_ = folder.dosError == 0;
    folder_ = std::make_unique<platform::DosFolder>(folder.hostPath);
}

ProbeResult ProbeEntry(const std::string& dosName, const EntryExaminer& examine) {
    // A name that is not a plain file name of this folder is never looked
    // up: the index cannot make the viewer look outside its volume.
    if (!IsPlainDosFileName(dosName)) return {'!', '1', 0};
    const platform::EntryFacts facts = examine(dosName);
    switch (facts.kind) {
    case platform::EntryKind::File: return {'!', '1', facts.size};
    case platform::EntryKind::Folder:
    // A refused entry is shown like a folder: marker ' ', present.
    case platform::EntryKind::Refused: return {' ', '1', 0};
    case platform::EntryKind::Missing: return {'#', '0', 0};
    case platform::EntryKind::Failed: break;
    }
    return {'!', '1', 0};
}

ProbeResult VolumeProbe::ProbeDosFile(const std::string& dosName) {
    if (!folderFound_) return {'!', '1', 0};
    return ProbeEntry(dosName, [this](std::string_view name) { return folder_->ExamineListed(name, wantSize_); });
}

std::string BuildEntryRow(const ProbeResult& probe, std::string_view amigaName, std::string_view dosShown) {
    std::string row;
    row.reserve(kRowLength);
    row.push_back(probe.marker);
    AppendPaddedOrCut(row, amigaName, kAmigaFieldWidth);
    AppendPaddedOrCut(row, dosShown, kDosFieldWidth);
    const std::string digits = std::to_string(probe.size);
    if (digits.size() < kSizeFieldWidth) row.append(kSizeFieldWidth - digits.size(), ' ');
    // The size is right-aligned in ten characters, so 1234 gets six blanks. Only the last ten
    // digits of a longer number are kept.
    row.append(digits.size() > kSizeFieldWidth ? digits.substr(digits.size() - kSizeFieldWidth) : digits);
    // Row layout: marker 1, Amiga name 30, DOS name 12, size 10, flag 1, giving 54 characters.
    row.push_back(probe.presentFlag);
    return row;
}

void ReadIndexInto(IndexBytes& index, const DosFileProbe& probe, EntryTable& table) {
    const std::uint32_t recordCount = WordFromBytes(index.Read(2));
    if (recordCount > kMaxEntries) throw FatalError{kSubscriptOutOfRange};
    // Row 0 stays empty, and rows past a premature end of the index stay empty as well.
    table.rows.assign(recordCount + 1, std::string());
    std::size_t filled = 0;
    while (!index.AtEnd() && filled < recordCount) {
        const IndexRecord record = ReadIndexRecord(index);
        const ProbeResult found = probe(record.dosName);
        auto [amiga, converted] = ConvertUmlauts(record.amigaName);
        // A "-" in the DOS column marks an entry whose Amiga name is only its DOS name, unchanged
        // by conversion. The internal listing hides such entries unless it is showing everything.
        const std::string_view dosShown = (!converted && !record.ownAmigaName) ? std::string_view("-") : record.dosName;
        ++filled;
        table.rows[filled] = BuildEntryRow(found, amiga, dosShown);
    }
}

void ReadVolumeIndex(const StartupState& state, EntryTable& table) {
    platform::DosFile file;
    const int error = file.Open(state.volumePath + kIndexName);
    if (error != 0) throw FatalErrorOf(error);
    FileIndexBytes bytes(file);
    // Sizes are wanted only for the internal listings, which show a size column.
    VolumeProbe volume(state.volumePath, state.listingMode != ListingMode::DirMerge);
    ReadIndexInto(bytes, [&](const std::string& dosName) { return volume.ProbeDosFile(dosName); }, table);
}

}  // namespace zol
