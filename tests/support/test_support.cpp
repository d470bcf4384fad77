/*
 * Carries the test helpers that need no host-specific calls. ScratchDir claims a folder of a
 * random name under the system's temporary folder, and on destruction makes everything in it
 * writable again before removing it all. The file helpers read and write whole files as bytes and
 * throw on failure, and BinPath finds a built program.
 */
#include "tests/support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    // A fresh folder of a random name: create_directory tells whether it
    // was made here, so two tests never share one.
    static std::random_device seed;
    std::mt19937_64 draw(seed());
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // Twelve hex digits from the low 48 bits of each draw; a name that already exists only
        // costs another of the 100 attempts.
        std::snprintf(name, sizeof name, "koa-test-%012llx", static_cast<unsigned long long>(draw() & 0xffffffffffffULL));
        std::error_code ec;
        if (fs::create_directory(base / name, ec)) {
            // Owner-only access, replacing whatever mode the umask gave.
            fs::permissions(base / name, fs::perms::owner_all, fs::perm_options::replace, ec);
            path_ = base / name;
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch folder in " + base.string());
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Make everything removable again, whatever a test left read-only.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The folder itself, which the iteration does not visit.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string Utf8(const fs::path& path) {
    // char8_t to char one byte at a time, so the UTF-8 bytes stay as they are.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream's state after the write shows a failed open as well as a failed write.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string BinPath(const std::string& name) {
    const char* dir = std::getenv("KOA_BIN_DIR");
    // KOA_BIN_DIR in the environment wins over the folder of the same name fixed at build time.
    return std::string(dir != nullptr ? dir : KOA_BIN_DIR) + "/" + name + KOA_PROGRAM_SUFFIX;
}

}  // namespace testsupport
