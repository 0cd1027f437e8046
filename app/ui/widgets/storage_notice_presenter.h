#pragma once
// Shows storage notices (StorageNotice) to the learner as error snack bars.

#include "app/storage/storage_notices.h"

namespace sorvani::app {

// Reports the preference store's load problem and sets the snack-bar presenter on the
// container's StorageNotices. A notice raised before the root navigator is on screen waits
// for it.
void presentStorageNotices(container::Container& container);

}  // namespace sorvani::app
