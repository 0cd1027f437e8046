#pragma once
// The rooms' modal layers: the leave dialog, the "No partner yet?" sheet and the display
// name asked for before a room or a search.

#include <functional>
#include <memory>
#include <optional>

#include <gtkmm.h>

#include "app/features/speaking_peer/services/peer_services.h"

namespace sorvani::app::peer {

// The rooms' own styles, installed once.
void ensureSpeakingPeerStyles();

// "Leave session?": `done` gets true to leave, false to stay (also when dismissed).
void showSpeakingPeerLeaveDialog(Gtk::Widget& context, std::function<void(bool)> done);

enum class SpeakingPeerWaitingVessaPromptAction { keepWaiting, tryVessa };
// The "No partner yet?" sheet; `done` gets nothing when it is dismissed otherwise.
void showSpeakingPeerWaitingVessaPromptSheet(
    Gtk::Widget& context, std::function<void(std::optional<SpeakingPeerWaitingVessaPromptAction>)> done);

// The name asked for when nothing names the learner; false when cancelled.
void ensureDisplayName(Gtk::Widget& context, std::shared_ptr<SpeakingPeerServices> services, bool forLobby,
                       std::function<void(bool)> done);

}  // namespace sorvani::app::peer
