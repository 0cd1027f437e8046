#pragma once
// What the exams catalogue reads of the practice modules: their part lists and attempt
// histories, handed over as loaders (a feature never reaches another one).

#include "sorvani/container/container.h"

namespace sorvani::app {

container::Override examsLoaderTableOverride();

}  // namespace sorvani::app
