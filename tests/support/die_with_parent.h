#pragma once

#include <signal.h>
#include <sys/prctl.h>

#include <glib.h>

namespace sorvani::testing {

// A child setup for GSubprocessLauncher: the child ends when the test process does, even if it
// is killed before it could clean up.
inline void dieWithParent(gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }

}  // namespace sorvani::testing
