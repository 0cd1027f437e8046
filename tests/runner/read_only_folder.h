#pragma once
// Folders made read-only (0555) for the processes a test starts. Root passes over a folder's
// mode bits; a process started with `withoutModeOverride` has lost that power for good (it is
// dropped from the bounding set, so its exec cannot regain it) and meets the folder as any
// other user does. A user other than root never had it, and the mode bits alone hold.

#include <glib.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace sorvani::testing {

// A child setup for GSubprocessLauncher and g_spawn.
inline void withoutModeOverride(gpointer) {
  if (::geteuid() != 0) return;
  ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
  ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

// Whether a process started that way is refused a new file in `folder`. False where root's
// power cannot be dropped (no CAP_SETPCAP): the read-only case cannot be made there.
inline bool refusesStartedProcesses(const std::filesystem::path& folder) {
  const std::string probe = (folder / "probe").string();
  const char* argv[] = {"/bin/sh", "-c", ": > \"$0\"", probe.c_str(), nullptr};
  gint status = 0;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDERR_TO_DEV_NULL, withoutModeOverride,
                    nullptr, nullptr, nullptr, &status, nullptr))
    return false;
  if (g_spawn_check_wait_status(status, nullptr)) {
    std::error_code ec;
    std::filesystem::remove(probe, ec);
    return false;
  }
  return true;
}

}  // namespace sorvani::testing
