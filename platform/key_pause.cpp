// A program's temporary file that the clean-up deletes: the hook that does
// it on every way out (the terminal side of key_pause.h is the host's).
#include "platform/key_pause.h"

#include "platform/dos_file.h"
#include "platform/exit_hooks.h"

namespace platform {

struct FileRemovedOnExit::Path {
    std::string hostPath;
    bool hookRegistered = false;
};

FileRemovedOnExit::FileRemovedOnExit() : path_(std::make_shared<Path>()) {}

FileRemovedOnExit::~FileRemovedOnExit() { path_->hostPath.clear(); }

void FileRemovedOnExit::Set(const std::string& hostPath) {
    path_->hostPath = hostPath;
    if (hostPath.empty() || path_->hookRegistered) return;
    path_->hookRegistered = true;
    const std::shared_ptr<Path> path = path_;
    RegisterExitHook([path] {
        path->hookRegistered = false;
        if (!path->hostPath.empty()) (void)DeleteHostFile(path->hostPath);
        path->hostPath.clear();
    });
}

}  // namespace platform
