#pragma once
// A word of the week as a tile: article, lemma, meaning and its learning state.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <gtkmm.h>

#include "app/foundation/theme/color.h"
#include "app/features/vocab/domain/vocab_entities.h"
#include "app/features/vocab/utils/vocab_display_helpers.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

class VocabWordTile : public Gtk::Button {
 public:
  VocabWordTile(const VocabEntry& entry, const std::string& languageCode, std::function<void()> onTap, int position);
  const std::string& entryId() const { return id_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string id_;
  ZrTween enter_;
  double rise_ = 0;  // how far below its place the tile is drawn while it comes in
};

}  // namespace sorvani::app
