#pragma once
// The one beat the moving brand pieces share.

namespace sorvani::app {

// Steps a second, on one shared beat; the frame clock sleeps in between. Each frame costs far
// more than the few pixels it repaints (two wake-ups, a pass over the window's widgets), so
// there are few: the soft spotlight moves on in steps of about 20 pixels, the orbs by a pixel.
constexpr double kBrandFps = 15;

}  // namespace sorvani::app
