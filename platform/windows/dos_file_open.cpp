// Placeholder: opening files on Windows is still to be written.
#include <cerrno>

#include "platform/dos_file.h"

namespace platform {

RegularFileOpen OpenRegularFile(const std::string&, OpenMode) {
    RegularFileOpen opened;
    opened.error = HostErrorOf(ENOSYS);
    return opened;
}
HostError CutToLength(HostHandle, std::uint64_t) { return HostErrorOf(ENOSYS); }
HostError SeekTo(HostHandle, std::uint64_t) { return HostErrorOf(ENOSYS); }
HostError GiveRights(HostHandle, const FileRights&) { return {}; }
HostError SyncToDisk(HostHandle) { return HostErrorOf(ENOSYS); }
HostError CloseWritten(HostHandle) { return HostErrorOf(ENOSYS); }
HostError RenameHostFile(const std::string&, const std::string&) { return HostErrorOf(ENOSYS); }
void SyncFolder(const std::string&) {}
std::string FileBehind(const std::string& hostPath) { return hostPath; }
HostHandle OpenForOutput(const std::string&, bool) { return kNoHandle; }
HostError CreateExclusiveFile(const std::string&) { return HostErrorOf(ENOSYS); }
HostError DeleteHostFile(const std::string&) { return HostErrorOf(ENOSYS); }

}  // namespace platform
