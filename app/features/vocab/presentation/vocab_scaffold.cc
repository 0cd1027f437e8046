/*
 * Builds the frame of a vocabulary page: a bar with a back button and an optional title, and under
 * it a body that can be swapped. Widget names derive from the page name, so quiz gives quiz-back
 * and quiz-title.
 */
#include "app/features/vocab/presentation/vocab_scaffold.h"

#include "app/features/vocab/presentation/vocab_icon.h"
#include "app/features/vocab/presentation/vocab_ui.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

VocabScaffold::VocabScaffold(const std::string& name, const std::string& title, std::function<void()> onBack)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  ensureVocabStyles();
  set_name(name);
  get_style_context()->add_class("vocab-page");
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  bar->set_margin_start(8);
  bar->set_margin_end(16);
  bar->set_margin_top(8);
  bar->set_margin_bottom(4);
  auto scheme = zrColorsOf(*this);
  auto* icon = Gtk::make_managed<VocabIcon>("back", 22, scheme.onSurface);
  auto* back = vocabPlainButton(*icon, name + "-back", vocabL10n().text("vocabBack"));
  back->set_size_request(44, 44);
  back->set_tooltip_text(vocabL10n().text("vocabBack"));
  back->signal_clicked().connect([onBack] {
    if (onBack) onBack();
  });
  back_ = back;
  bar->pack_start(*back, Gtk::PACK_SHRINK);
  if (!title.empty()) {
    auto* t = zrLabel(title, {"vocab-title"});
    t->set_name(name + "-title");
    bar->pack_start(*t, Gtk::PACK_SHRINK);
  }
  pack_start(*bar, Gtk::PACK_SHRINK);
  show_all_children();
}

// Null just clears the page. The old body is deleted here, so pointers to it end with this call,
// and the new body must be a different widget. body_ is cleared first so that it doesn't point at
// a widget being torn down.
void VocabScaffold::setBody(Gtk::Widget* body) {
  if (body_) {
    auto* old = body_;
    body_ = nullptr;
    remove(*old);
    delete old;
  }
  if (!body) return;
  body_ = body;
  pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
  body->show_all();
}

}  // namespace sorvani::app
