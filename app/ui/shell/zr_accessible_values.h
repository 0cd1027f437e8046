#pragma once
// A screen reader keeps the accessibles it announced and may ask one for its value after its
// widget is gone (a page left, a scrolled window with its scroll bars destroyed). GTK's value
// accessibles (ranges, scales, spin buttons, progress and level bars) then read a null widget
// and report a CRITICAL. Installed once at start, before the first such accessible exists:
// a value accessible without its widget answers "no value".

namespace sorvani::app {

void zrGuardDefunctValueAccessibles();

}  // namespace sorvani::app
