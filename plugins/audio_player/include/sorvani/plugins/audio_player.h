#pragma once
// Audio playback (GStreamer playbin). Any number of players play at once, each under an id
// that the app chooses.
//
// Method channel "sorvani/audio_player"; every call takes {"playerId": string}:
//   "create"      -> null. Opens the player's event channel (listen after this call).
//   "setSource"   + one of {"url": address (http, https, file)}, {"path": absolute file path},
//                 {"asset": path relative to the bundle's data directory, e.g.
//                 "assets/sounds/success.mp3"}
//                 -> {"durationMs": int or null} once the source is loaded and paused at 0;
//                 fails with "load_failed" when it cannot be loaded.
//   "play", "pause", "stop" -> null. "play" after the end or after "stop" starts over.
//   "seek"        + {"positionMs": int} -> null
//   "setVolume"   + {"volume": 0.0 .. 1.0} -> null
//   "getPosition" -> int (ms) or null
//   "dispose"     -> null; ends the player and its event channel.
// Error codes: "invalid_argument", "unknown_player", "no_source", "load_failed",
// "unavailable" (GStreamer missing).
//
// Event channel "sorvani/audio_player/events/<playerId>", in this order of happening:
//   {"event": "state", "state": "loading"|"ready"|"playing"|"paused"|"stopped"|"completed"}
//   {"event": "duration", "durationMs": int}
//   {"event": "position", "positionMs": int}   every 200 ms while playing, and after seek,
//                                              pause, stop and at the end
//   {"event": "completed"}                     the end of the source was reached
//   channel error "playback_error" (message; details {"debug": text}) for a failed source
//   or a failure while playing.
// Without an audio device the players play into a fake sink that keeps real time.

#include "sorvani/engine/plugin_registrar.h"

void audio_player_plugin_register_with_registrar(SorvaniPluginRegistrar* registrar);
