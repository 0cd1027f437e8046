#pragma once
// The listening module's stylesheet, installed once before its first widget.

namespace sorvani::app {

void ensureListeningStyles();

}  // namespace sorvani::app
