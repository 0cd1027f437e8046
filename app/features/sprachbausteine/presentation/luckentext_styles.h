#pragma once
// The gap-fill views' stylesheet, installed once before the first of them.

namespace sorvani::app {

void ensureLuckentextStyles();

}  // namespace sorvani::app
