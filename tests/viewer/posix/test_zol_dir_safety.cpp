// The default listing can write nowhere but zol's own temporary file: a
// volume folder, a parent folder or TEMP whose name holds characters that
// the interpreter acts on (redirections, a pipe, a tab, a quote) is listed
// as itself or refused, end to end through the real interpreter.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/viewer/index_builder.h"

namespace fs = std::filesystem;
using testsupport::BinPath;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;
using testsupport::WriteFile;

namespace {

RunResult Zol(const std::vector<std::string>& args, RunOptions options) {
    std::vector<std::string> argv = {"/usr/bin/setsid", "-w", BinPath("zol")};
    argv.insert(argv.end(), args.begin(), args.end());
    options.unsetEnv.push_back("NO_COLOR");
    return testsupport::Run(argv, options);
}

// Every path below `root`, files and folders.
std::set<std::string> Tree(const fs::path& root) {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) paths.insert(entry.path().lexically_relative(root).string());
    return paths;
}

void MakeVolume(const fs::path& folder) {
    fs::create_directories(folder / "SOUNDS");
    WriteFile(folder / "LETTER01.TXT", std::string(1234, 'x'));
    WriteFile(folder / "#KOA.VFS", zoltest::IndexBytesOf({{"LETTER01.TXT", "Brief"}, {"SOUNDS", "Klaenge"}}));
}

enum class Place { VolumeFolder, ParentFolder, Temp };

struct Layout {
    fs::path volume;  // the volume folder
    fs::path temp;    // TEMP
    std::string argument;  // the path as typed, relative to the work folder
};

// base/work is the current folder; the odd name `odd` is the volume folder,
// a parent folder of it, or TEMP.
Layout MakeLayout(const fs::path& base, Place place, const std::string& odd) {
    fs::create_directories(base / "work");
    Layout layout;
    switch (place) {
    case Place::VolumeFolder:
        layout.volume = base / ("games" + odd + "notes.txt");
        layout.temp = base / "temp";
        layout.argument = "../games" + odd + "notes.txt";
        break;
    case Place::ParentFolder:
        layout.volume = base / ("a" + odd) / "vol";
        layout.temp = base / "temp";
        layout.argument = "../a" + odd + "/vol";
        break;
    case Place::Temp:
        layout.volume = base / "vol";
        layout.temp = base / ("t" + odd + "x");
        layout.argument = "../vol";
        break;
    }
    MakeVolume(layout.volume);
    fs::create_directories(layout.temp);
    return layout;
}

const char* PlaceName(Place place) {
    switch (place) {
    case Place::VolumeFolder: return "volume folder";
    case Place::ParentFolder: return "parent folder";
    case Place::Temp: return "TEMP";
    }
    return "";
}

TEST(ZolDirSafety, NamesWithRedirectionsPipesAndTabsAreListedAsThemselves) {
    if (!fs::exists(BinPath("koacmd"))) GTEST_SKIP() << "koacmd is not built";
    for (const std::string odd : {">", ">>", "<", "|", "\t", " > "}) {
        for (const Place place : {Place::VolumeFolder, Place::ParentFolder, Place::Temp}) {
            SCOPED_TRACE(std::string(PlaceName(place)) + " with [" + odd + "]");
            ScratchDir dir;
            const Layout layout = MakeLayout(dir.path(), place, odd);
            const std::set<std::string> before = Tree(dir.path());
            RunOptions options;
            options.workDir = dir / "work";
            options.setEnv["TEMP"] = layout.temp.string();
            options.unsetEnv = {"COMSPEC"};
            const RunResult r = Zol({layout.argument}, options);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_NE(r.out.find("LETTER01 TXT         1,234"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("   Brief"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("   Klaenge"), std::string::npos) << r.out;
            EXPECT_EQ(Tree(dir.path()), before) << "DIR wrote outside zol's temporary file";
        }
    }
}

TEST(ZolDirSafety, NamesWithAQuoteAreRefusedBeforeAnythingStarts) {
    for (const Place place : {Place::VolumeFolder, Place::ParentFolder, Place::Temp}) {
        SCOPED_TRACE(PlaceName(place));
        ScratchDir dir;
        const Layout layout = MakeLayout(dir.path(), place, "\"");
        // An interpreter that would leave a mark if it were started.
        WriteFile(dir / "cmd", "#!/bin/sh\n: > '" + (dir / "started").string() + "'\n");
        fs::permissions(dir / "cmd", fs::perms::owner_all);
        const std::set<std::string> before = Tree(dir.path());
        RunOptions options;
        options.workDir = dir / "work";
        options.setEnv["TEMP"] = layout.temp.string();
        options.setEnv["COMSPEC"] = (dir / "cmd").string();
        const RunResult r = Zol({layout.argument}, options);
        EXPECT_EQ(r.exitCode, 255);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "zol: Path not found\n");
        EXPECT_EQ(Tree(dir.path()), before) << "something was created or started";
        // The internal listings run no interpreter and list such a volume.
        if (place != Place::Temp) {
            const RunResult internal = Zol({layout.argument + "#"}, options);
            EXPECT_EQ(internal.exitCode, 0);
            EXPECT_NE(internal.out.find("LETTER01.TXT"), std::string::npos);
        }
    }
}

}  // namespace
