// The volume index file #KOA.VFS and its reader, which fills the entry
// table: one row per record, with what the probe of the entry's DOS file
// found out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos_file.h"
#include "platform/dos_folder.h"
#include "viewer/zol_state.h"

namespace zol {

// The bytes of an index, read front to back. At its end only after a read
// returned fewer bytes than were asked for.
class IndexBytes {
public:
    virtual ~IndexBytes() = default;
    virtual std::string Read(std::size_t count) = 0;
    virtual bool AtEnd() const = 0;
};

// An index held in memory.
class MemoryIndexBytes : public IndexBytes {
public:
    explicit MemoryIndexBytes(std::string_view bytes) : bytes_(bytes) {}
    std::string Read(std::size_t count) override;
    bool AtEnd() const override { return atEnd_; }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
    bool atEnd_ = false;
};

// An index file; a read error is a fatal error.
class FileIndexBytes : public IndexBytes {
public:
    explicit FileIndexBytes(platform::DosFile& file) : file_(file) {}
    std::string Read(std::size_t count) override;
    bool AtEnd() const override { return file_.ShortReadSeen(); }

private:
    platform::DosFile& file_;
};

struct ProbeResult {
    char marker = '!';       // '!' file, ' ' directory, '#' missing
    char presentFlag = '1';  // '1' found, '0' missing
    std::uint64_t size = 0;
};

// The probe the reader runs for every record, given the uppercase DOS name.
using DosFileProbe = std::function<ProbeResult(const std::string& dosName)>;

struct IndexRecord {
    std::string dosName;    // uppercase
    std::string amigaName;  // as stored (the DOS name as read when none)
    bool ownAmigaName = false;
};

// Code of the first byte plus 256 times the code of the last one; an empty
// string is a fatal "Illegal function call".
std::uint32_t WordFromBytes(std::string_view bytes);

// The seven German letters of ISO 8859-1 as their code page 437 codes;
// second: whether any was replaced.
std::pair<std::string, bool> ConvertUmlauts(std::string_view name);

// One record; a length above 32767 is a fatal "Illegal function call".
IndexRecord ReadIndexRecord(IndexBytes& index);

// True for a name that can stand for a file of the volume's own folder: not
// empty, not "." or "..", no separator, drive colon, wildcard or control code.
bool IsPlainDosFileName(std::string_view name);

// What an entry of the volume folder looks like from the facts the folder
// gives: `examine` tells, for a DOS name, what the entry it means is. A name
// that is not a plain file name of the folder is never examined.
using EntryExaminer = std::function<platform::EntryFacts(std::string_view dosName)>;
ProbeResult ProbeEntry(const std::string& dosName, const EntryExaminer& examine);

// Probes the DOS files of one volume folder on this host, from one listing
// of the folder. Without `wantSize` a file's size is not looked up (its row
// says 0): for a listing that shows no sizes.
class VolumeProbe {
public:
    explicit VolumeProbe(std::string_view volumePath, bool wantSize = true);
    ProbeResult ProbeDosFile(const std::string& dosName);

private:
    bool folderFound_ = false;
    bool wantSize_ = true;
    std::unique_ptr<platform::DosFolder> folder_;
};

// The 54-character row of one entry.
std::string BuildEntryRow(const ProbeResult& probe, std::string_view amigaName, std::string_view dosShown);

// Reads the whole index into `table`, probing every entry.
void ReadIndexInto(IndexBytes& index, const DosFileProbe& probe, EntryTable& table);

// Opens volumePath + "#KOA.VFS" and reads it into `table`. The DIR-merged
// listing shows no sizes, so for it the files' sizes are not looked up.
void ReadVolumeIndex(const StartupState& state, EntryTable& table);

}  // namespace zol
