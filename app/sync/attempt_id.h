#pragma once
// Attempt identifiers: minted on the device before the first try, so that a submission
// can be repeated safely and the server recognises one it already has.

#include <string>

namespace sorvani::app {

// A fresh lower-case version-4 UUID (36 characters) from getrandom(2). Never fails.
std::string newAttemptId();

}  // namespace sorvani::app
