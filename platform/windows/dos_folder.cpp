// Placeholder: folders on Windows are still to be written.
#include <cerrno>

#include "platform/dos_folder.h"

namespace platform {

HostPathFacts LookUpHostPath(const std::string&) { return {}; }
std::size_t LongestHostName() { return 255; }
DosFolder::DosFolder(std::string hostFolder) : folder_(std::move(hostFolder)) { openError_ = ENOSYS; }
DosFolder::~DosFolder() = default;
bool DosFolder::IsPlainFile(std::string_view) const { return false; }
int DosFolder::DeleteEntry(std::string_view) const { return ENOSYS; }
bool DosFolder::List() { return false; }
std::optional<std::string> DosFolder::Find(std::string_view) { return std::nullopt; }
EntryFacts DosFolder::FactsOf(std::string_view) const { return {}; }
EntryFacts DosFolder::Examine(std::string_view) { return {}; }
EntryFacts DosFolder::FollowedFacts(const std::string&) const { return {}; }
EntryFacts DosFolder::ExamineListed(std::string_view, bool) { return {}; }

}  // namespace platform
