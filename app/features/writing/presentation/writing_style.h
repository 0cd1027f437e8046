#pragma once
// The writing screens' own stylesheet classes (installed once, above the kit's).

namespace sorvani::app {
void ensureWritingStyles();
}
