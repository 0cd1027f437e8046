#pragma once
// Shows storage notices (StorageNotice) to the learner as error snack bars.

#include "app/storage/storage_notices.h"

namespace sorvani::app {

// Reports the preference store's load problem and installs the snack-bar presenter. A
// notice raised before the root navigator is on screen waits for it.
void presentStorageNotices();

}  // namespace sorvani::app
