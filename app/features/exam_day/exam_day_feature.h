#pragma once

#include "app/storage/app_session_local_storage.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// The exam-day pages into the page registry, and the shares of the session wipe: the sessions
// list and results, and the device's answer copies.
void registerExamDayFeature(container::Container& container);

// The answers kept on this device belong to the learner who wrote them: gone at sign-out and
// when the server revoked the session, kept while the same learner may come back (the tokens
// ran out) until the block is handed in.
SessionWipeShare examAnswersSessionWipeShare();

}  // namespace sorvani::app
