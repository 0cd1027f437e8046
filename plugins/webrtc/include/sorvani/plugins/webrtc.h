#pragma once
// WebRTC peer connections on GStreamer's webrtcbin (libnice ICE, unified plan, max-bundle),
// VP8 video and Opus audio, so that a browser peer can take part.
//
// Method channel "sorvani/webrtc"; every call but "setSpeakerphoneEnabled" takes
// {"peerConnectionId": string} returned by "createPeerConnection":
//   "createPeerConnection" + {"configuration": {"iceServers": [{"urls": text or [text],
//                          "username"?, "credential"?}], ...}}
//                          -> {"peerConnectionId"}. Opens the event channel (listen after).
//   "startLocalMedia"      + {"constraints": {"audio": bool, "video": false or {...}}}
//                          -> {"streamId", "tracks": [{"id", "kind", "enabled", "muted"}],
//                              "textureId": int or null (local preview widget),
//                              "sources": {"audio": "device"|"test"|null, "video": ...}}
//                          Devices through GStreamer's auto sources; test sources (ball
//                          pattern, 440 Hz sine) when a device is missing or when the
//                          environment sets SORVANI_WEBRTC_TEST_SOURCES=1.
//   "createOffer", "createAnswer" -> {"type", "sdp"}, set as the local description.
//   "setRemoteDescription" + {"description": {"type", "sdp"}} -> null
//   "addIceCandidate"      + {"candidate": {"candidate", "sdpMid"?, "sdpMLineIndex"?}} -> null
//   "setTrackEnabled"      + {"trackId", "enabled"} -> null (a disabled track sends nothing)
//   "getStats"             -> {"connectionState", "iceConnectionState", "videoFramesReceived",
//                              "audioRmsDb" (null until heard), "audioPeakHz" (null until heard)}
//   "dispose"              -> null; ends the connection, its capture and its event channel.
//   "setSpeakerphoneEnabled" + {"enabled"} -> false: the desktop has no loudspeaker routing;
//                          call audio always plays on the default output.
// Error codes: "invalid_argument", "unknown_peer", "no_pipeline" (GStreamer elements
// missing), "negotiation_failed", "media_failed".
//
// Event channel "sorvani/webrtc/events/<peerConnectionId>":
//   {"event": "iceCandidate", "candidate", "sdpMid", "sdpMLineIndex"}
//   {"event": "connectionState", "state": "new"|"connecting"|"connected"|"disconnected"|
//                                         "failed"|"closed"}
//   {"event": "iceConnectionState", "state": ...}
//   {"event": "track", "streamId", "track": {"id", "kind", "enabled", "muted"},
//    "textureId": int or null}   a remote track; video is drawn by the registered widget
//
// GStreamer runs its own streaming threads; everything those threads report (candidates,
// remote pads, promise answers, state changes) is handed to the main loop before it touches
// the plugin's state or reaches the app.

#include "sorvani/engine/plugin_registrar.h"

void webrtc_plugin_register_with_registrar(SorvaniPluginRegistrar* registrar);
