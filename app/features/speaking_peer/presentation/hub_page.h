#pragma once
// The live speaking hub: the four ways into a room, and the resume of a stored one.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "app/features/speaking_peer/services/peer_services.h"
#include "app/ui/widgets/zr_card_surface.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app::peer {

// A choice as a row on narrow windows: thumbnail, title, description, badge and a chevron.
struct SpeakingPeerHubChoiceTileProps {
  std::string title;
  std::string subtitle;
  std::string badge;
  std::string imagePath;
  std::function<void()> onTap;
};

class SpeakingPeerHubChoiceTile : public ZrCardSurface {
 public:
  explicit SpeakingPeerHubChoiceTile(SpeakingPeerHubChoiceTileProps props);
};

class SpeakingPeerHubPage : public Gtk::Bin {
 public:
  explicit SpeakingPeerHubPage(container::Container& c);
  ~SpeakingPeerHubPage() override;

 private:
  // Rows below tablet width, a grid of two or four cards above.
  void layoutChoices(double width);
  void resume();
  void choose(const std::string& choice);
  std::shared_ptr<SpeakingPeerServices> svc_;
  Gtk::Box* column_ = nullptr;
  Gtk::Box* choices_ = nullptr;
  int columns_ = -1;  // 0: rows
  bool resumeChecked_ = false;
  async::Liveness alive_;
};

}  // namespace sorvani::app::peer
