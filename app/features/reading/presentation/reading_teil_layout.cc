#include "app/features/reading/presentation/reading_teil_layout.h"

#include <algorithm>

#include "app/core/extensions/context_ext.h"
#include "app/shared/widgets/zr_icon.h"
#include "app/shared/widgets/zr_style.h"

namespace sorvani::app {

namespace {

const AppLocalizations& l10n() { return AppScope::instance().l10n(); }

bool blank(const std::string& s) { return readingTrim(s).empty(); }

// Pango limits the lines of each paragraph on its own, so a collapsed text keeps only its
// first `maxLines` paragraphs as well.
constexpr int kCollapsedLines = 4;  // of a text that is not opened

std::string firstParagraphs(const std::string& text, int maxLines) {
  std::size_t pos = 0;
  for (int i = 0; i < maxLines; ++i) {
    pos = text.find('\n', pos);
    if (pos == std::string::npos) return text;
    ++pos;
  }
  std::string head = text.substr(0, pos);
  while (!head.empty() && (head.back() == '\n' || head.back() == ' ')) head.pop_back();
  return head + "\u2026";
}

Gtk::Label* wrapLabel(const std::string& text, std::initializer_list<const char*> classes = {}, int maxLines = 0) {
  auto* l = zrLabel(maxLines > 0 ? firstParagraphs(text, maxLines) : text, classes);
  l->set_line_wrap(true);
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  l->set_xalign(0);
  l->set_halign(Gtk::ALIGN_FILL);
  if (maxLines > 0) {
    l->set_lines(maxLines);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
  }
  return l;
}

Gtk::Widget* glyph(const std::string& icon, double size = 20) {
  auto* g = Gtk::make_managed<ZrIconGlyph>(icon, size);
  g->set_valign(Gtk::ALIGN_CENTER);
  return g;
}

Gtk::Widget* reviewMark(bool wrong) {
  auto* g = Gtk::make_managed<ZrIconGlyph>(wrong ? "zr-error-outline-symbolic" : "zr-check-circle-symbolic", 22);
  g->set_valign(Gtk::ALIGN_CENTER);
  g->set_margin_end(12);
  zrAddClasses(*g, {wrong ? "reading-review-wrong" : "reading-review-correct"});
  auto* w = Gtk::make_managed<Gtk::Box>();
  w->pack_start(*g, false, false);
  w->set_valign(Gtk::ALIGN_CENTER);
  zrAccessible(w, wrong ? "falsch" : "richtig");
  return w;
}

template <class Item, class Get>
std::string letterOf(const std::vector<Item>& items, const std::string& id, Get) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].id == id) return readingLesenLetterLabel(static_cast<int>(i));
  }
  return id;
}

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + v[i];
  return out;
}

}  // namespace

void ensureReadingStyles() {
  static bool done = false;
  if (done) return;
  auto screen = Gdk::Screen::get_default();
  if (!screen) return;
  done = true;
  zrInstallStylesheet("reading.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
}

std::string readingLesenLetterLabel(int index) {
  if (index >= 0 && index < 26) return std::string(1, static_cast<char>('A' + index));
  return std::to_string(index + 1);
}

std::string readingLesenTeil1TitleIdToLetter(const std::vector<ReadingTitleItem>& titles, const std::string& id) {
  return letterOf(titles, id, 0);
}
std::string readingLesenTeil1TitleRowLabel(const std::vector<ReadingTitleItem>& titles, const ReadingTitleItem& title) {
  return letterOf(titles, title.id, 0);
}
std::string readingLesenTeil3AnnouncementIdToLetter(const std::vector<ReadingAnnouncementItem>& notices,
                                                    const std::string& id) {
  return letterOf(notices, id, 0);
}
std::string readingLesenTeil3AnnouncementRowLabel(const std::vector<ReadingAnnouncementItem>& notices,
                                                  const ReadingAnnouncementItem& notice) {
  return letterOf(notices, notice.id, 0);
}

std::string readingLesenDisplayInstruction(const std::string& instruction, const std::string& label) {
  std::string t = readingTrim(instruction);
  return t.empty() ? readingTrim(label) : t;
}

std::vector<std::string> readingLinksOf(const ReadingAnswerMap& answers, const std::string& rightId) {
  std::vector<std::string> out;
  for (const auto& [left, right] : answers) {
    if (right == rightId) out.push_back(left);
  }
  return out;
}

bool readingRightItemWrong(const ReadingAnswerMap& answers, const std::map<std::string, std::string>& correctMatches,
                           const std::string& rightId, bool review) {
  if (!review) return false;
  for (const auto& left : readingLinksOf(answers, rightId)) {
    auto it = correctMatches.find(left);
    if (it == correctMatches.end() || it->second != rightId) return true;
  }
  return false;
}

ReadingExerciseInstructionHeader::ReadingExerciseInstructionHeader(const std::string& instruction,
                                                                   const std::string& cautionNote)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
  ensureReadingStyles();
  if (!blank(instruction)) pack_start(*wrapLabel(instruction, {"reading-instruction"}), false, false);
  if (!blank(cautionNote)) pack_start(*wrapLabel(cautionNote, {"reading-caution"}), false, false);
}

ReadingExerciseInstructionHeader* readingInstructionHeader(const std::string& instruction, const std::string& label,
                                                           const std::string& cautionNote) {
  std::string text = readingLesenDisplayInstruction(instruction, label);
  if (text.empty() && blank(cautionNote)) return nullptr;
  return Gtk::make_managed<ReadingExerciseInstructionHeader>(text, cautionNote);
}

LesenMatchReviewLine::LesenMatchReviewLine(bool correct, const std::optional<std::string>& chosen,
                                           const std::string& correctLabel, const std::string& placeholder)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
  ensureReadingStyles();
  auto add = [&](const std::string& text, const char* cls, bool struck = false) {
    auto* l = zrLabel(text, {cls});
    if (struck) {
      auto attrs = Pango::AttrList();
      auto strike = Pango::Attribute::create_attr_strikethrough(true);
      attrs.insert(strike);
      l->set_attributes(attrs);
    }
    pack_start(*l, false, false);
    text_ += (text_.empty() ? "" : " ") + text;
  };
  bool hasChosen = chosen && !chosen->empty();
  if (correct && hasChosen) {
    add(*chosen, "reading-review-chosen");
  } else if (!correct && hasChosen && !correctLabel.empty()) {
    add(*chosen, "reading-review-wrong", true);
    add(correctLabel, "reading-review-correct");
  } else {
    add(placeholder, "reading-review-wrong");
    if (!correctLabel.empty()) add(correctLabel, "reading-review-correct");
  }
}

ReadingTeilLayout::ReadingTeilLayout(bool useTabs, const std::string& sourceLabel, const std::string& answersLabel,
                                     Gtk::Widget* header, Gtk::Widget& sourcePane, Gtk::Widget& answerPane)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  ensureReadingStyles();
  if (header) {
    header->set_margin_start(16);
    header->set_margin_end(16);
    header->set_margin_top(16);
    pack_start(*header, false, false);
  }
  if (useTabs) {
    // Two plain buttons over a stack: each tab is a control of its own, for the pointer and
    // for Tab alike.
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    zrAddClasses(*bar, {"reading-tabs"});
    stack_ = Gtk::make_managed<Gtk::Stack>();
    stack_->add(sourcePane, "source");
    stack_->add(answerPane, "answers");
    const std::string labels[2] = {sourceLabel, answersLabel};
    const char* names[2] = {"reading-tab-source", "reading-tab-answers"};
    for (int i = 0; i < 2; ++i) {
      auto* tab = Gtk::make_managed<Gtk::Button>();
      tab->add(*zrLabel(labels[i]));
      tab->set_name(names[i]);
      tab->get_accessible()->set_name(labels[i]);
      tab->signal_clicked().connect([this, i] { showTab(i); });
      bar->pack_start(*tab, false, false);
      tabs_[i] = tab;
    }
    pack_start(*bar, false, false);
    pack_start(*stack_, true, true);
    showTab(0);
  } else {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->set_homogeneous(true);
    row->pack_start(sourcePane, true, true);
    zrAddClasses(answerPane, {"reading-pane-right"});
    row->pack_start(answerPane, true, true);
    pack_start(*row, true, true);
  }
}

int ReadingTeilLayout::shownTab() const { return stack_ && stack_->get_visible_child_name() == "answers" ? 1 : 0; }

void ReadingTeilLayout::showTab(int index) {
  if (!stack_) return;
  stack_->set_visible_child(index == 1 ? "answers" : "source");
  for (int i = 0; i < 2; ++i) {
    auto style = tabs_[i]->get_style_context();
    if (i == index) style->add_class("reading-tab-shown");
    else style->remove_class("reading-tab-shown");
  }
}

ReadingPaneBase::ReadingPaneBase() {
  ensureReadingStyles();
  zrAddClasses(*this, {"reading-pane"});
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_hexpand(true);
  set_vexpand(true);
}

void ReadingPaneBase::build() {
  if (auto* old = column_) {
    remove();
    delete old;
  }
  column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  column_->set_margin_start(16);
  column_->set_margin_end(16);
  column_->set_margin_top(16);
  // Room under the last card: scrolled to the end, it comes out from under the round check
  // button that floats over the pane's lower right corner.
  column_->set_margin_bottom(96);
  fill(*column_);
  add(*column_);
  show_all();
}

Gtk::Box* ReadingPaneBase::card(const std::string& itemId, Gtk::Widget* body, std::function<void()> onTap,
                                bool selected, std::vector<Gtk::Widget*> trailing) {
  auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  zrAddClasses(*frame, {"reading-card"});
  markSelected(*frame, selected);
  if (onTap) {
    auto* main = Gtk::make_managed<Gtk::Button>();
    zrAddClasses(*main, {"reading-card-main"});
    main->set_name("card-" + itemId);
    main->add(*body);
    main->set_relief(Gtk::RELIEF_NONE);
    main->signal_clicked().connect(std::move(onTap));
    frame->pack_start(*main, true, true);
  } else {
    body->set_margin_start(16);
    body->set_margin_top(12);
    body->set_margin_bottom(12);
    body->set_margin_end(12);
    frame->pack_start(*body, true, true);
  }
  for (auto* t : trailing) frame->pack_start(*t, false, false);
  return frame;
}

void ReadingPaneBase::markSelected(Gtk::Widget& frame, bool selected) {
  auto style = frame.get_style_context();
  if (selected) style->add_class("reading-selected");
  else style->remove_class("reading-selected");
}

Gtk::Button* ReadingPaneBase::expandButton(const std::string& itemId, bool expanded, std::function<void()> onToggle) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  zrAddClasses(*b, {"reading-expand"});
  b->set_name("expand-" + itemId);
  b->set_valign(Gtk::ALIGN_CENTER);
  b->set_margin_end(8);
  showExpanded(*b, expanded);
  b->signal_clicked().connect(std::move(onToggle));
  return b;
}

void ReadingPaneBase::showExpanded(Gtk::Button& button, bool expanded) {
  if (auto* old = button.get_child()) {
    button.remove();
    delete old;
  }
  auto* g = glyph(expanded ? "pan-up-symbolic" : "pan-down-symbolic");
  button.add(*g);
  g->show();
  zrAccessible(&button, l10n().text(expanded ? "readingCollapse" : "readingExpand"));
  button.set_tooltip_text(l10n().text(expanded ? "readingCollapse" : "readingExpand"));
}

void ReadingPaneBase::showText(Gtk::Label& label, const std::string& text, bool expanded) {
  label.set_text(expanded ? text : firstParagraphs(text, kCollapsedLines));
  label.set_lines(expanded ? -1 : kCollapsedLines);
  label.set_ellipsize(expanded ? Pango::ELLIPSIZE_NONE : Pango::ELLIPSIZE_END);
}

void ReadingPaneBase::showLine(Gtk::Label* line, const std::string& text) {
  if (!line) return;
  line->set_text(text);
  line->set_visible(!text.empty());
}

Gtk::Label* ReadingPaneBase::stateLine(Gtk::Box& body, std::initializer_list<const char*> classes) {
  auto* l = wrapLabel("", classes);
  l->set_no_show_all(true);
  l->set_margin_top(4);
  body.pack_start(*l, false, false);
  return l;
}

// --- part 1 ---

ReadingTeil1SourcePane::ReadingTeil1SourcePane(ReadingTeil1 teil, ReadingMatchPaneState state, std::string placeholder,
                                               std::function<void(const std::string&)> onTextTap)
    : teil_(std::move(teil)),
      state_(std::move(state)),
      placeholder_(std::move(placeholder)),
      onTap_(std::move(onTextTap)) {
  build();
}

void ReadingTeil1SourcePane::update(ReadingMatchPaneState state) {
  const bool rebuild = state.review != state_.review;
  state_ = std::move(state);
  if (rebuild) return build();  // once, when the review starts: the cards stop taking taps
  for (const auto& [id, card] : cards_) {
    markSelected(*card.frame, state_.pendingId == id);
    auto chosen = state_.answers.find(id);
    showLine(card.line,
             chosen == state_.answers.end()
                 ? std::string()
                 : l10n().text("readingChosenPrefix") + readingLesenTeil1TitleIdToLetter(teil_.titles, chosen->second));
  }
}

void ReadingTeil1SourcePane::fill(Gtk::Box& column) {
  const auto& t = l10n();
  cards_.clear();
  for (const auto& text : teil_.texts) {
    const std::string id = text.id;
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    body->pack_start(*wrapLabel(id + ".", {"reading-card-title"}), false, false);
    bool lines = false;
    if (!blank(text.von)) {
      body->pack_start(*wrapLabel(t.text("readingSenderPrefix") + ": " + text.von), false, false);
      lines = true;
    }
    if (!blank(text.an)) {
      body->pack_start(*wrapLabel(t.text("readingReceiverPrefix") + ": " + text.an), false, false);
      lines = true;
    }
    auto* bodyText = wrapLabel("");
    showText(*bodyText, text.displayBody(), expanded_.count(id) > 0);
    if (lines) bodyText->set_margin_top(4);
    body->pack_start(*bodyText, false, false);
    auto chosen = state_.answers.find(id);
    auto correct = teil_.correctMatches.find(id);
    Gtk::Label* line = nullptr;
    if (state_.review && correct != teil_.correctMatches.end()) {
      std::optional<std::string> chosenLabel;
      if (chosen != state_.answers.end()) chosenLabel = readingLesenTeil1TitleIdToLetter(teil_.titles, chosen->second);
      auto* review = Gtk::make_managed<LesenMatchReviewLine>(
          chosen != state_.answers.end() && chosen->second == correct->second, chosenLabel,
          readingLesenTeil1TitleIdToLetter(teil_.titles, correct->second), placeholder_);
      review->set_margin_top(4);
      body->pack_start(*review, false, false);
    } else {
      line = stateLine(*body, {"reading-chosen"});
      if (chosen != state_.answers.end()) {
        showLine(line, t.text("readingChosenPrefix") + readingLesenTeil1TitleIdToLetter(teil_.titles, chosen->second));
      }
    }
    std::function<void()> tap;
    if (!state_.review)
      tap = [this, id] {
        if (onTap_) onTap_(id);
      };
    auto* expand = expandButton(id, expanded_.count(id) > 0, [this, id, bodyText, full = text.displayBody()] {
      const bool open = !expanded_.erase(id);
      if (open) expanded_.insert(id);
      showText(*bodyText, full, open);
      if (auto it = cards_.find(id); it != cards_.end() && it->second.expand) showExpanded(*it->second.expand, open);
    });
    auto* frame = card(id, body, tap, !state_.review && state_.pendingId == id, {expand});
    cards_[id] = {frame, line, expand};
    column.pack_start(*frame, false, false);
  }
}

ReadingTeil1AnswerPane::ReadingTeil1AnswerPane(ReadingTeil1 teil, ReadingMatchPaneState state,
                                               std::function<void(const std::string&)> onHeadingTap)
    : teil_(std::move(teil)), state_(std::move(state)), onTap_(std::move(onHeadingTap)) {
  build();
}

void ReadingTeil1AnswerPane::update(ReadingMatchPaneState state) {
  const bool rebuild = state.review != state_.review;
  state_ = std::move(state);
  if (rebuild) return build();  // once, when the review starts: verdicts replace the arrows
  for (const auto& [id, card] : cards_) {
    markSelected(*card.frame, state_.pendingId == id);
    auto links = readingLinksOf(state_.answers, id);
    showLine(card.line, links.empty() ? std::string() : l10n().text("readingLinkedPrefix") + joined(links));
  }
}

void ReadingTeil1AnswerPane::fill(Gtk::Box& column) {
  cards_.clear();
  for (const auto& title : teil_.titles) {
    const std::string id = title.id;
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    body->pack_start(
        *wrapLabel(readingLesenTeil1TitleRowLabel(teil_.titles, title) + ". " + title.content, {"reading-card-title"}),
        false, false);
    auto links = readingLinksOf(state_.answers, id);
    bool wrong = readingRightItemWrong(state_.answers, teil_.correctMatches, id, state_.review);
    auto* line = stateLine(*body, {"reading-links"});
    line->set_margin_top(0);
    if (wrong) zrAddClasses(*line, {"wrong"});
    if (!links.empty()) showLine(line, l10n().text("readingLinkedPrefix") + joined(links));
    // In review only a heading that was chosen gets a verdict: one nobody chose was neither right nor wrong.
    std::vector<Gtk::Widget*> trailing;
    if (!state_.review) {
      trailing.push_back(glyph("go-next-symbolic"));
      trailing.back()->set_margin_end(12);
    } else if (!links.empty()) {
      trailing.push_back(reviewMark(wrong));
    }
    std::function<void()> tap;
    if (!state_.review)
      tap = [this, id] {
        if (onTap_) onTap_(id);
      };
    auto* frame = card(id, body, tap, !state_.review && state_.pendingId == id, trailing);
    cards_[id] = {frame, line, nullptr};
    column.pack_start(*frame, false, false);
  }
}

// --- part 2 ---

ReadingTeil2SourcePane::ReadingTeil2SourcePane(ReadingTeil2 teil) : teil_(std::move(teil)) { build(); }

void ReadingTeil2SourcePane::fill(Gtk::Box& column) {
  const auto& t = l10n();
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  body->pack_start(*wrapLabel(teil_.subject, {"reading-mail-subject"}), false, false);
  auto* from = wrapLabel(t.text("readingSenderPrefix") + ": " + teil_.sender);
  from->set_margin_top(8);
  body->pack_start(*from, false, false);
  body->pack_start(*wrapLabel(t.text("readingReceiverPrefix") + ": " + teil_.receiver), false, false);
  body->pack_start(*wrapLabel(t.text("readingDatePrefix") + ": " + teil_.date), false, false);
  auto* text = wrapLabel("");
  showText(*text, teil_.displayEmailBody(), expanded_);
  text->set_margin_top(8);
  body->pack_start(*text, false, false);
  body->set_margin_top(4);
  body->set_margin_bottom(4);
  auto* expand = expandButton("mail", expanded_, [this, text] {
    expanded_ = !expanded_;
    showText(*text, teil_.displayEmailBody(), expanded_);
    if (expand_) showExpanded(*expand_, expanded_);
  });
  expand_ = expand;
  expand->set_valign(Gtk::ALIGN_START);
  expand->set_margin_top(8);
  column.pack_start(*card("mail", body, {}, false, {expand}), false, false);
}

ReadingTeil2AnswerPane::ReadingTeil2AnswerPane(ReadingTeil2 teil, ReadingAnswerMap answers, bool review, bool locked,
                                               std::function<void(const std::string&, const std::string&)> onChoice)
    : teil_(std::move(teil)),
      answers_(std::move(answers)),
      review_(review),
      locked_(locked),
      onChoice_(std::move(onChoice)) {
  build();
}

void ReadingTeil2AnswerPane::update(ReadingAnswerMap answers, bool review, bool locked) {
  const bool rebuild = review != review_;
  answers_ = std::move(answers);
  review_ = review;
  locked_ = locked;
  if (rebuild) return build();  // once, when the review starts: the options show their verdicts
  showAnswers();
}

void ReadingTeil2AnswerPane::showAnswers() {
  filling_ = true;
  for (const auto& [qid, q] : questions_) {
    auto chosen = answers_.find(qid);
    Gtk::RadioButton* active = q.none;
    if (chosen != answers_.end()) {
      if (auto it = q.options.find(chosen->second); it != q.options.end()) active = it->second;
    }
    if (!active->get_active()) active->set_active(true);
  }
  filling_ = false;
}

void ReadingTeil2AnswerPane::fill(Gtk::Box& column) {
  filling_ = true;
  questions_.clear();
  int n = 0;
  for (const auto& q : teil_.questions) {
    ++n;
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    body->pack_start(*wrapLabel(std::to_string(n) + ". " + q.content, {"reading-question"}), false, false);
    auto chosen = answers_.find(q.id);
    Gtk::RadioButton::Group group;
    // An invisible member keeps the group without a selection while nothing is chosen.
    auto* none = Gtk::make_managed<Gtk::RadioButton>(group);
    none->set_no_show_all(true);
    none->set_active(true);
    body->pack_start(*none, false, false);
    auto& radios = questions_[q.id];
    radios.none = none;
    int i = 0;
    for (const auto& o : q.options) {
      auto* r = Gtk::make_managed<Gtk::RadioButton>(group);
      r->set_name("option-" + q.id + "-" + o.id);
      auto* label = wrapLabel(readingLesenLetterLabel(i) + ". " + o.content);
      if (review_ && o.id == q.correctOptionId) zrAddClasses(*label, {"reading-option-correct"});
      else if (review_ && chosen != answers_.end() && chosen->second == o.id)
        zrAddClasses(*label, {"reading-option-wrong"});
      r->add(*label);
      if (chosen != answers_.end() && chosen->second == o.id) r->set_active(true);
      radios.options[o.id] = r;
      const std::string qid = q.id, oid = o.id;
      r->signal_toggled().connect([this, r, qid, oid] {
        if (filling_ || !r->get_active()) return;
        if (locked_ || review_) {
          showAnswers();  // the stored answer again
          return;
        }
        if (onChoice_) onChoice_(qid, oid);
      });
      body->pack_start(*r, false, false);
      ++i;
    }
    column.pack_start(*card("q-" + q.id, body, {}, false), false, false);
  }
  filling_ = false;
}

// --- part 3 ---

ReadingTeil3SourcePane::ReadingTeil3SourcePane(ReadingTeil3 teil, ReadingMatchPaneState state, std::string placeholder,
                                               std::function<void(const std::string&)> onSituationTap)
    : teil_(std::move(teil)),
      state_(std::move(state)),
      placeholder_(std::move(placeholder)),
      onTap_(std::move(onSituationTap)) {
  build();
}

void ReadingTeil3SourcePane::update(ReadingMatchPaneState state) {
  const bool rebuild = state.review != state_.review;
  state_ = std::move(state);
  if (rebuild) return build();  // once, when the review starts: the cards stop taking taps
  for (const auto& [id, card] : cards_) {
    markSelected(*card.frame, state_.pendingId == id);
    auto chosen = state_.answers.find(id);
    showLine(card.line, chosen == state_.answers.end()
                            ? std::string()
                            : l10n().text("readingChosenPrefix") +
                                  readingLesenTeil3AnnouncementIdToLetter(teil_.announcements, chosen->second));
  }
}

void ReadingTeil3SourcePane::fill(Gtk::Box& column) {
  cards_.clear();
  for (const auto& s : teil_.situations) {
    const std::string id = s.id;
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    body->pack_start(*wrapLabel(id + ". " + s.content, {"reading-card-title"}), false, false);
    auto chosen = state_.answers.find(id);
    auto correct = teil_.correctMatches.find(id);
    Gtk::Label* line = nullptr;
    if (state_.review && correct != teil_.correctMatches.end()) {
      std::optional<std::string> chosenLabel;
      if (chosen != state_.answers.end()) {
        chosenLabel = readingLesenTeil3AnnouncementIdToLetter(teil_.announcements, chosen->second);
      }
      body->pack_start(*Gtk::make_managed<LesenMatchReviewLine>(
                           chosen != state_.answers.end() && chosen->second == correct->second, chosenLabel,
                           readingLesenTeil3AnnouncementIdToLetter(teil_.announcements, correct->second), placeholder_),
                       false, false);
    } else {
      line = stateLine(*body, {"reading-chosen"});
      line->set_margin_top(0);
      if (chosen != state_.answers.end()) {
        showLine(line, l10n().text("readingChosenPrefix") +
                           readingLesenTeil3AnnouncementIdToLetter(teil_.announcements, chosen->second));
      }
    }
    std::function<void()> tap;
    if (!state_.review)
      tap = [this, id] {
        if (onTap_) onTap_(id);
      };
    auto* frame = card(id, body, tap, !state_.review && state_.pendingId == id);
    cards_[id] = {frame, line, nullptr};
    column.pack_start(*frame, false, false);
  }
}

ReadingTeil3AnswerPane::ReadingTeil3AnswerPane(ReadingTeil3 teil, ReadingMatchPaneState state,
                                               std::function<void(const std::string&)> onNoticeTap)
    : teil_(std::move(teil)), state_(std::move(state)), onTap_(std::move(onNoticeTap)) {
  build();
}

std::string ReadingTeil3AnswerPane::contentOf(const ReadingAnnouncementItem& a) const {
  auto links = readingLinksOf(state_.answers, a.id);
  if (links.empty()) return a.content;
  return a.content + "\n" + l10n().text("readingLinkedPrefix") + joined(links);
}

void ReadingTeil3AnswerPane::update(ReadingMatchPaneState state) {
  const bool rebuild = state.review != state_.review;
  state_ = std::move(state);
  if (rebuild) return build();  // once, when the review starts: verdicts replace the arrows
  for (const auto& a : teil_.announcements) {
    auto it = cards_.find(a.id);
    if (it == cards_.end()) continue;
    markSelected(*it->second.frame, state_.pendingId == a.id);
    auto& content = *it->second.line;
    showText(content, contentOf(a), expanded_.count(a.id) > 0);
    const bool linked = !readingLinksOf(state_.answers, a.id).empty();
    auto style = content.get_style_context();
    if (linked) {
      style->add_class("reading-links");
      style->add_class("linked");
    } else {
      style->remove_class("reading-links");
      style->remove_class("linked");
    }
  }
}

void ReadingTeil3AnswerPane::fill(Gtk::Box& column) {
  cards_.clear();
  for (const auto& a : teil_.announcements) {
    const std::string id = a.id;
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    body->pack_start(*wrapLabel(readingLesenTeil3AnnouncementRowLabel(teil_.announcements, a) + ". " + a.title,
                                {"reading-card-title"}),
                     false, false);
    auto links = readingLinksOf(state_.answers, id);
    bool wrong = readingRightItemWrong(state_.answers, teil_.correctMatches, id, state_.review);
    auto* content = wrapLabel("");
    showText(*content, contentOf(a), expanded_.count(id) > 0);
    if (!links.empty()) zrAddClasses(*content, {"reading-links", wrong ? "wrong" : "linked"});
    body->pack_start(*content, false, false);
    auto* expand = expandButton(id, expanded_.count(id) > 0, [this, id, content, a] {
      const bool open = !expanded_.erase(id);
      if (open) expanded_.insert(id);
      showText(*content, contentOf(a), open);
      if (auto it = cards_.find(id); it != cards_.end() && it->second.expand) showExpanded(*it->second.expand, open);
    });
    std::vector<Gtk::Widget*> trailing{expand};
    if (!state_.review) {
      trailing.push_back(glyph("go-next-symbolic"));
      trailing.back()->set_margin_end(12);
    } else if (!links.empty()) {
      trailing.push_back(reviewMark(wrong));
    }
    std::function<void()> tap;
    if (!state_.review)
      tap = [this, id] {
        if (onTap_) onTap_(id);
      };
    auto* frame = card(id, body, tap, !state_.review && state_.pendingId == id, trailing);
    cards_[id] = {frame, content, expand};
    column.pack_start(*frame, false, false);
  }
}

}  // namespace sorvani::app
