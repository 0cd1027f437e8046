#pragma once
// One word in full: hero with part of speech, level, article, lemma and facts; the senses
// (three and a toggle from five); the conjugation of a verb; know and review.

#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/vocab/domain/vocab_service.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class VocabScaffold;

class VocabEntryPage : public Gtk::Bin {
 public:
  VocabEntryPage(container::Container& c, std::string entryId);
  ~VocabEntryPage() override;
  bool expanded() const { return expanded_; }
  // Visible sense cards for n senses (3 while collapsed from 5 on).
  static int visibleSenses(int n, bool expanded) { return n >= 5 && !expanded ? 3 : n; }

 private:
  container::Container& c_;
  void onEntry(const container::AsyncValue<VocabEntry>& v);
  void render();
  Gtk::Widget* hero(const VocabEntry& e);
  Gtk::Widget* details(const VocabEntry& e);
  void mark(VocabStatus status);

  std::string id_;
  VocabScaffold* scaffold_ = nullptr;
  std::optional<VocabEntry> entry_;
  bool expanded_ = false;
  bool wide_ = false;
  int tense_ = 0;
  async::Subscription sub_;
  async::Liveness alive_;
};

}  // namespace sorvani::app
