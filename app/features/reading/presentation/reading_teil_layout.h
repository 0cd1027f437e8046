#pragma once
// The views a reading part is solved with: the two-pane layout (tabs when narrow), the
// instruction header, the six panes and the review line of a matched item. The panes hold
// no answers: they show what their host gives them and report taps; exam day hosts them
// with review off.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <gtkmm.h>

#include "app/features/reading/domain/reading_exercise_payload.h"

namespace sorvani::app {

using ReadingAnswerMap = std::map<std::string, std::string>;

// Display labels.
std::string readingLesenLetterLabel(int index);  // 0..25 -> "A".."Z", else index + 1
std::string readingLesenTeil1TitleIdToLetter(const std::vector<ReadingTitleItem>& titles, const std::string& id);
std::string readingLesenTeil1TitleRowLabel(const std::vector<ReadingTitleItem>& titles, const ReadingTitleItem& title);
std::string readingLesenTeil3AnnouncementIdToLetter(const std::vector<ReadingAnnouncementItem>& notices,
                                                    const std::string& id);
std::string readingLesenTeil3AnnouncementRowLabel(const std::vector<ReadingAnnouncementItem>& notices,
                                                  const ReadingAnnouncementItem& notice);
std::string readingLesenDisplayInstruction(const std::string& instruction, const std::string& label);

// The links of a right item: left ids whose answer is `rightId`, in the map's order.
std::vector<std::string> readingLinksOf(const ReadingAnswerMap& answers, const std::string& rightId);
// In review: some link's correct match is another item.
bool readingRightItemWrong(const ReadingAnswerMap& answers, const std::map<std::string, std::string>& correctMatches,
                           const std::string& rightId, bool review);

class ReadingExerciseInstructionHeader : public Gtk::Box {
 public:
  ReadingExerciseInstructionHeader(const std::string& instruction, const std::string& cautionNote);
};

// None when both the shown instruction and the caution note are blank.
ReadingExerciseInstructionHeader* readingInstructionHeader(const std::string& instruction, const std::string& label,
                                                           const std::string& cautionNote = {});

class LesenMatchReviewLine : public Gtk::Box {
 public:
  LesenMatchReviewLine(bool correct, const std::optional<std::string>& chosenLabel, const std::string& correctLabel,
                       const std::string& placeholder = "\u2014");
  std::string text() const { return text_; }

 private:
  std::string text_;
};

class ReadingTeilLayout : public Gtk::Box {
 public:
  ReadingTeilLayout(bool useTabs, const std::string& sourceLabel, const std::string& answersLabel, Gtk::Widget* header,
                    Gtk::Widget& sourcePane, Gtk::Widget& answerPane);
  bool usesTabs() const { return stack_ != nullptr; }
  // Narrow: the shown pane, 0 (source) or 1 (answers).
  int shownTab() const;
  void showTab(int index);

 private:
  Gtk::Stack* stack_ = nullptr;
  Gtk::Button* tabs_[2] = {nullptr, nullptr};
};

// Base of the list panes: a scrolling column of cards, built once; `update` changes the
// cards in place (they are built again only when the review starts).
class ReadingPaneBase : public Gtk::ScrolledWindow {
 public:
  ReadingPaneBase();

 protected:
  // What an update changes on a card: its frame (selected or not), the line that follows
  // the answers (none in review) and its expand button (none: the card has no long text).
  struct LiveCard {
    Gtk::Box* frame = nullptr;
    Gtk::Label* line = nullptr;
    Gtk::Button* expand = nullptr;
  };
  // Builds the cards anew.
  void build();
  virtual void fill(Gtk::Box& column) = 0;
  // A card: `main` is a flat button running `onTap` (none: not pressable); `trailing`
  // widgets sit at its right end.
  Gtk::Box* card(const std::string& itemId, Gtk::Widget* body, std::function<void()> onTap, bool selected,
                 std::vector<Gtk::Widget*> trailing = {});
  Gtk::Button* expandButton(const std::string& itemId, bool expanded, std::function<void()> onToggle);
  static void markSelected(Gtk::Widget& frame, bool selected);
  static void showExpanded(Gtk::Button& button, bool expanded);
  // A long text, whole or cut to its first lines.
  static void showText(Gtk::Label& label, const std::string& text, bool expanded);
  // A state line shows `text`, or hides when it is empty.
  static void showLine(Gtk::Label* line, const std::string& text);
  static Gtk::Label* stateLine(Gtk::Box& body, std::initializer_list<const char*> classes);
  Gtk::Box* column_ = nullptr;
};

struct ReadingMatchPaneState {
  ReadingAnswerMap answers;
  std::optional<std::string> pendingId;
  bool review = false;
};

class ReadingTeil1SourcePane : public ReadingPaneBase {
 public:
  ReadingTeil1SourcePane(ReadingTeil1 teil, ReadingMatchPaneState state, std::string placeholder,
                         std::function<void(const std::string&)> onTextTap);
  void update(ReadingMatchPaneState state);
  const std::set<std::string>& expanded() const { return expanded_; }

 protected:
  void fill(Gtk::Box& column) override;

 private:
  ReadingTeil1 teil_;
  ReadingMatchPaneState state_;
  std::string placeholder_;
  std::function<void(const std::string&)> onTap_;
  std::set<std::string> expanded_;
  std::map<std::string, LiveCard> cards_;
};

class ReadingTeil1AnswerPane : public ReadingPaneBase {
 public:
  ReadingTeil1AnswerPane(ReadingTeil1 teil, ReadingMatchPaneState state,
                         std::function<void(const std::string&)> onHeadingTap);
  void update(ReadingMatchPaneState state);

 protected:
  void fill(Gtk::Box& column) override;

 private:
  ReadingTeil1 teil_;
  ReadingMatchPaneState state_;
  std::function<void(const std::string&)> onTap_;
  std::map<std::string, LiveCard> cards_;
};

class ReadingTeil2SourcePane : public ReadingPaneBase {
 public:
  explicit ReadingTeil2SourcePane(ReadingTeil2 teil);
  bool expandedBody() const { return expanded_; }

 protected:
  void fill(Gtk::Box& column) override;

 private:
  ReadingTeil2 teil_;
  bool expanded_ = false;
  Gtk::Button* expand_ = nullptr;
};

class ReadingTeil2AnswerPane : public ReadingPaneBase {
 public:
  ReadingTeil2AnswerPane(ReadingTeil2 teil, ReadingAnswerMap answers, bool review, bool locked,
                         std::function<void(const std::string&, const std::string&)> onChoice);
  void update(ReadingAnswerMap answers, bool review, bool locked);

 protected:
  void fill(Gtk::Box& column) override;

 private:
  struct Radios {
    Gtk::RadioButton* none = nullptr;  // active while nothing is chosen
    std::map<std::string, Gtk::RadioButton*> options;
  };
  // Sets the buttons to the answers held.
  void showAnswers();
  ReadingTeil2 teil_;
  std::map<std::string, Radios> questions_;
  ReadingAnswerMap answers_;
  bool review_, locked_;
  std::function<void(const std::string&, const std::string&)> onChoice_;
  bool filling_ = false;
};

class ReadingTeil3SourcePane : public ReadingPaneBase {
 public:
  ReadingTeil3SourcePane(ReadingTeil3 teil, ReadingMatchPaneState state, std::string placeholder,
                         std::function<void(const std::string&)> onSituationTap);
  void update(ReadingMatchPaneState state);

 protected:
  void fill(Gtk::Box& column) override;

 private:
  ReadingTeil3 teil_;
  ReadingMatchPaneState state_;
  std::string placeholder_;
  std::function<void(const std::string&)> onTap_;
  std::map<std::string, LiveCard> cards_;
};

class ReadingTeil3AnswerPane : public ReadingPaneBase {
 public:
  ReadingTeil3AnswerPane(ReadingTeil3 teil, ReadingMatchPaneState state,
                         std::function<void(const std::string&)> onNoticeTap);
  void update(ReadingMatchPaneState state);

 protected:
  void fill(Gtk::Box& column) override;

 private:
  std::string contentOf(const ReadingAnnouncementItem& a) const;  // with the items linked to it
  ReadingTeil3 teil_;
  ReadingMatchPaneState state_;
  std::function<void(const std::string&)> onTap_;
  std::set<std::string> expanded_;
  std::map<std::string, LiveCard> cards_;
};

void ensureReadingStyles();

}  // namespace sorvani::app
