#pragma once
// What the grammar screens share: texts of the screen's language, navigation by route name,
// the feature's stylesheet and the small building blocks (top bar, spinner, level texts).

#include <functional>
#include <map>
#include <string>

#include <gtkmm.h>
#include <nlohmann/json.hpp>

namespace sorvani::app {

std::string grammarText(const char* key);
std::string grammarFormat(const char* key, const nlohmann::json& args);

// Navigation by route name; nothing happens without a router.
void grammarGo(const std::string& name, std::map<std::string, std::string> query = {}, std::any extra = {});
void grammarPush(const std::string& name, std::map<std::string, std::string> query = {},
                 std::function<void()> onClosed = {});

void ensureGrammarStyles();

// "Stufe N" with N the level read as a whole number (1 when it is not one).
std::string grammarLevelTitle(const std::string& levelId);
// The level's difficulty as the learner reads it ("easy", "medium", anything else hard).
std::string grammarDifficultyText(const std::string& difficulty);

// A top bar: back arrow (accessible name "Zurück"), title, and an optional widget at the end.
Gtk::Widget* grammarTopBar(std::function<void()> onBack, const std::string& title, const std::string& name,
                           Gtk::Widget* trailing = nullptr);
Gtk::Widget* grammarSpinner();

// Tells that a level is still closed, in place of any notice already shown.
void showGrammarLockedNotice(Gtk::Widget* context);

// Applies horizontal page padding by window width (16 below 600, 24 otherwise).
void grammarPagePadding(Gtk::Widget& w, int top = 16, int bottom = 16);

}  // namespace sorvani::app
