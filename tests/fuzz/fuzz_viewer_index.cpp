// Any byte string as #KOA.VFS: the reader either fills the entry table or
// ends with one of its fatal errors; then the table is sorted, listed and
// indexed for the DIR-merged listing. Never a crash, a hang or a leak.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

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

// A small volume folder: one file, one folder; made once per fuzzing run.
zol::VolumeProbe& Probe() {
    static zol::VolumeProbe* probe = [] {
        char pattern[] = "/tmp/zol-fuzz-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        if (dir == nullptr) std::abort();
        const std::filesystem::path volume(dir);
        std::filesystem::create_directories(volume / "SOUNDS");
        if (FILE* f = std::fopen((volume / "LETTER01.TXT").c_str(), "w")) {
            std::fputs("letter", f);
            std::fclose(f);
        }
        static const std::string path = volume.string() + "/";
        std::atexit([] { std::filesystem::remove_all(std::filesystem::path(path)); });
        return new zol::VolumeProbe(path);
    }();
    return *probe;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zol::MemoryIndexBytes index(std::string_view(reinterpret_cast<const char*>(data), size));
    zol::EntryTable table;
    try {
        zol::ReadIndexInto(index, [](const std::string& dosName) { return Probe().ProbeDosFile(dosName); }, table);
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
