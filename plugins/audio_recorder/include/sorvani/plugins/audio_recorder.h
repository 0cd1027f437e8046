#pragma once
// Audio recording from the default input into a file (GStreamer). One recording at a time.
//
// Method channel "sorvani/audio_recorder":
//   "hasPermission" -> bool (an audio input can be created)
//   "start"  {"path": absolute file path, "encoder": "wav" | "opus" | "flac" (default "wav")}
//            -> null; fails with "busy" while a recording runs
//   "pause", "resume" -> null
//   "stop"   -> the finished file's path, or null when nothing was recording
//   "cancel" -> null; stops and deletes the file
//   "isRecording" -> bool (true while recording or paused)
// Error codes: "invalid_argument", "busy", "record_error", "unavailable".
// Event channel "sorvani/audio_recorder/events":
//   {"event": "state", "state": "recording" | "paused" | "stopped"}
//   channel error "record_error" (message; details {"debug": text}) when the input fails.

#include "sorvani/engine/plugin_registrar.h"

void audio_recorder_plugin_register_with_registrar(SorvaniPluginRegistrar* registrar);
