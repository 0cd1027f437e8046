#pragma once
// What the speaking live bundle's stand-in platform says (speaking_live_app.cc), for the
// test that drives it to compare with.

namespace sorvani::testing {

inline constexpr const char* kLiveGreeting = "Guten Tag! Worüber möchten Sie sprechen?";
// The learner's lines, one each time the microphone comes on again after a mute.
inline constexpr const char* kLiveAnswers[] = {"Ich möchte über Homeoffice sprechen, weil ich zu Hause arbeite.",
                                               "Ohne Pendeln habe ich mehr Zeit."};

}  // namespace sorvani::testing
