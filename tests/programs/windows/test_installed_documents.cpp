// Where a Windows program finds its documents: beside itself, as the zip
// unpacks them.
#include <gtest/gtest.h>

#include <filesystem>

#include "koa_build_info.h"

namespace {

namespace fs = std::filesystem;

TEST(StandardOptions, InstalledDocumentsLieBesideTheProgram) {
    struct Case {
        fs::path programFolder;
        fs::path expected;
    };
    const Case cases[] = {
        {"C:\\Tools\\koa-tools", "C:\\Tools\\koa-tools\\PELK.DOC"},
        {"D:\\Amiga\\koa-tools-1.0-win64", "D:\\Amiga\\koa-tools-1.0-win64\\PELK.DOC"},
        {"\\\\server\\share\\koa", "\\\\server\\share\\koa\\PELK.DOC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(koa::InstalledDocument(c.programFolder, "PELK.DOC"), c.expected) << c.programFolder;
    }
}

}  // namespace
