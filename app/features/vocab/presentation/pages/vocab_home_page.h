#pragma once
// The landing screen of the vocabulary: week hero with the progress ring and the ways into
// the deck and the quiz, search (350 ms debounce, from 2 characters), the part-of-speech
// selector and the word grid.

#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/vocab/domain/vocab_service.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class VocabProgressRing;

class VocabHomePage : public Gtk::Bin {
 public:
  static constexpr std::chrono::milliseconds kDebounce{350};
  explicit VocabHomePage(container::Container& c);
  ~VocabHomePage() override;

  // The state the tests read.
  const std::string& query() const { return query_; }
  VocabPos selectedPos() const { return pos_; }
  bool debouncePending() const { return debounce_.active(); }
  static bool isSearching(const std::string& query);
  struct Counts {
    int known = 0, learning = 0, fresh = 0, total = 0;
  };
  static Counts countsOf(const VocabOfTheWeek& week);

 private:
  container::Container& c_;
  void onWeek(const container::AsyncValue<VocabOfTheWeek>& value);
  void buildContent();
  void renderHero();
  void renderLower();
  void onSearchChanged();
  void setQuery(std::string q);
  Gtk::Widget* wordList(const std::vector<VocabEntry>& list);

  class VocabScaffold* scaffold_ = nullptr;
  std::optional<VocabOfTheWeek> week_;
  Gtk::Widget* content_ = nullptr;
  Gtk::Box* heroSlot_ = nullptr;
  Gtk::Box* lower_ = nullptr;
  Gtk::Entry* search_ = nullptr;
  std::string query_;
  VocabPos pos_ = VocabPos::noun;
  async::Timer debounce_;
  async::Subscription weekSub_;
  async::Subscription searchSub_;
  async::Subscription sessionEnd_;  // the session's end drops a search still waiting
  std::string searchSubQuery_;
  double padding_ = 16;
  // Narrow until the hero's width is known: the wide form asks more than a narrow window has.
  bool wideHero_ = false;
  async::Liveness alive_;
};

}  // namespace sorvani::app
