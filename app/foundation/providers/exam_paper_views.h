#pragma once
// The exam-day block bodies show their papers with the practice modules' own views. The
// modules hand those views over here (the root overrides these providers with each
// module's factories); exam day reaches them through the container, never by including
// another feature. Without an override a body shows its "no paper" text.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtkmm.h>
#include <nlohmann/json.hpp>

#include "sorvani/container/container.h"

namespace sorvani::app {

using ExamPartAnswersRead = std::function<std::map<std::string, std::string>()>;
using ExamPartAnswerWrite = std::function<void(const std::string& itemId, const std::string& value)>;

// One part of a paper: its id (the reading slot id, or "1"/"2" for a gap-fill part) and
// the builder of its view, in review-free exam form. `compact`: tabs instead of panes.
struct ExamPaperPartView {
  std::string id;
  std::function<Gtk::Widget*(bool compact, ExamPartAnswersRead read, ExamPartAnswerWrite write)> build;
};

struct ExamPaperTexts {
  std::string sourceTab;
  std::string answersTab;
};

// Reads a section once; the parts it gives share the learner's pending picks.
struct ExamPartsViews {
  std::function<std::vector<ExamPaperPartView>(const nlohmann::json& section, const ExamPaperTexts& texts)> parts;
};

struct ExamWritingViews {
  // Whether the section reads as a writing task.
  std::function<bool(const nlohmann::json& section)> readable;
  std::function<Gtk::Widget*(const nlohmann::json& section, double horizontalPadding)> brief;
  std::function<Gtk::Widget*(Glib::RefPtr<Gtk::TextBuffer> buffer, std::string hint)> textPanel;
};

extern const container::Provider<ExamPartsViews> examReadingViewsProvider;
extern const container::Provider<ExamPartsViews> examSprachbausteineViewsProvider;
extern const container::Provider<ExamWritingViews> examWritingViewsProvider;

}  // namespace sorvani::app
