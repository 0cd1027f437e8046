#pragma once
// The one beat the moving brand pieces share.

namespace sorvani::app {

// Steps a second, on one shared beat; the frame clock sleeps in between. Each frame costs far
// more than the few pixels it repaints, so there are few.
constexpr double kBrandFps = 20;

}  // namespace sorvani::app
