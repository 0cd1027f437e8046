#pragma once
// The grammar road's routes and their pages.

#include "sorvani/container/container.h"

namespace sorvani::app {

void registerGrammarPages(container::Container& container);

}  // namespace sorvani::app
