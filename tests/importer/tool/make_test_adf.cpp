// make_test_adf: writes a disk made by the test disk builder to a file, for
// benchmarks and for looking at a built disk with other tools.
//   make_test_adf [--hd] [--flags N] [--installed] [--full] OUT.adf
// Without --full the disk holds the standard test tree; with --full it is
// nearly full of small files.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tests/importer/adf_disk_builder.h"

namespace {

int Usage() {
    std::fputs("usage: make_test_adf [--hd] [--flags 0-7] [--installed] [--full] OUT.adf\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool hd = false;
    bool full = false;
    int flags = 0;
    adfbuild::BootKind boot = adfbuild::BootKind::NeverInstalled;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--hd") {
            hd = true;
        } else if (arg == "--full") {
            full = true;
        } else if (arg == "--installed") {
            boot = adfbuild::BootKind::Installed;
        } else if (arg == "--flags" && i + 1 < argc) {
            const std::string value = argv[++i];
            if (value.size() != 1 || value[0] < '0' || value[0] > '7') return Usage();
            flags = value[0] - '0';
        } else if (out.empty() && !arg.empty() && arg[0] != '-') {
            out = arg;
        } else {
            return Usage();
        }
    }
    if (out.empty()) return Usage();
    try {
        adfbuild::DiskPlan plan = full ? adfbuild::FullOfSmallFiles(hd, flags) : adfbuild::StandardTree(hd, flags, boot);
        plan.boot = boot;
        const adfbuild::BuiltDisk disk = adfbuild::BuildDisk(plan);
        std::FILE* file = std::fopen(out.c_str(), "wb");
        if (file == nullptr) {
            std::perror(out.c_str());
            return 1;
        }
        const bool written = std::fwrite(disk.image.data(), 1, disk.image.size(), file) == disk.image.size();
        if (std::fclose(file) != 0 || !written) {
            std::perror(out.c_str());
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_test_adf: %s\n", error.what());
        return 1;
    }
    return 0;
}
