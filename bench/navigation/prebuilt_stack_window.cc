// prebuilt_stack_window [--exams-widgets N]: the reference of hub_switch_bench. A window of
// the app's size with a sidebar and a GtkStack whose pages were all built before the window
// was first shown: the practice hub's six cards, one hub of the kit's template per card, and
// a catalogue of cards of the kit's labels, tags and buttons that maps N widgets (577 by
// default) or a few more. A click on a card shows its hub, a click on the sidebar's practice
// or exams item shows that page; a switch is set_visible_child and nothing else.
//
// Once its first frame is painted it prints its window id, where each control sits (window
// coordinates), one line each, and how many widgets the catalogue maps, then "ready":
//   window <xid>
//   control <name> <x> <y>
//   exams-widgets <n>
// The bench clicks there through the X server.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/foundation/theme/app_theme.h"
#include "app/foundation/theme/theme_controller.h"
#include "app/ui/widgets/zr_aspect_grid.h"
#include "app/ui/widgets/zr_module_card.h"
#include "app/ui/practice_module/zr_module_exercise_type_page.h"
#include "app/ui/widgets/zr_style.h"

// Last: Xlib's macros would reach the gtkmm headers.
#include <gdk/gdkx.h>

using namespace sorvani::app;

namespace {

struct Skill {
  const char* id;
  const char* title;
  const char* moduleKey;
};

// The practice hub's cards, in its order, with the module key of their hub's pictures.
constexpr Skill kSkills[] = {{"schreiben", "Schreiben", "schreiben"},
                             {"hoeren", "Hören", "horen"},
                             {"lesen", "Lesen", "lesen"},
                             {"sprachbausteine", "Sprachbausteine", "sprachbausteine"},
                             {"sprechen", "Sprechen", "sprechen"},
                             {"enrich", "Wortschatz & Grammatik", "lesen"}};

Gtk::Widget* moduleHub(const Skill& s) {
  std::vector<ExerciseType> types;
  for (int part = 1; part <= 3; ++part) {
    ExerciseType t;
    t.id = std::string(s.moduleKey) + "-teil-" + std::to_string(part);
    t.part = part;
    t.title = "Teil " + std::to_string(part);
    t.subtitle = "Lesen Sie die Aufgabe und beantworten Sie die Fragen.";
    t.progress = part * 20;
    types.push_back(t);
  }
  ZrModuleExerciseTypePageProps p;
  p.exerciseTypes = ExerciseTypesValue::data(types);
  p.data.eyebrow = "ÜBEN";
  p.data.title = s.title;
  p.data.subtitle = "Wählen Sie einen Teil.";
  p.data.moduleKey = s.moduleKey;
  p.data.partLabelBuilder = [](int n) { return "Teil " + std::to_string(n); };
  p.data.progressLabel = "Fortschritt";
  return Gtk::make_managed<ZrModuleExerciseTypePage>(p);
}

// Widgets shown under `w`, `w` and internal children included: what mapping it maps.
int shownWidgets(GtkWidget* w) {
  if (!gtk_widget_get_visible(w)) return 0;
  int n = 1;
  if (GTK_IS_CONTAINER(w)) {
    gtk_container_forall(
        GTK_CONTAINER(w), [](GtkWidget* child, gpointer total) { *static_cast<int*>(total) += shownWidgets(child); },
        &n);
  }
  return n;
}

// A card of the catalogue: a module's tag, a title, a line of text and a button.
Gtk::Widget* catalogueCard(int n) {
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  zrAddClasses(*card, {"zr-card"});
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* tag = Gtk::make_managed<Gtk::Box>();
  tag->pack_start(*zrLabel(kSkills[n % std::size(kSkills)].title, {"zr-label-small", "zr-semibold"}), Gtk::PACK_SHRINK);
  head->pack_start(*tag, Gtk::PACK_SHRINK);
  head->pack_end(*zrLabel("Modelltest " + std::to_string(n / 3 + 1), {"zr-label-small"}), Gtk::PACK_SHRINK);
  card->pack_start(*head, Gtk::PACK_SHRINK);
  card->pack_start(*zrLabel("Teil " + std::to_string(n % 3 + 1), {"zr-title-medium", "zr-bold"}), Gtk::PACK_SHRINK);
  card->pack_start(*zrLabel("Noch nicht geöffnet", {"zr-body-small"}), Gtk::PACK_SHRINK);
  auto* open = Gtk::make_managed<Gtk::Button>("Starten");
  card->pack_end(*open, Gtk::PACK_SHRINK);
  return card;
}

// The catalogue: a title over a grid of cards, scrolled, as many cards as `widgets` asks.
Gtk::Widget* catalogue(int widgets) {
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  zrAddClasses(*page, {"zr-page"});
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->set_vexpand(true);
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  body->set_margin_start(24);
  body->set_margin_end(24);
  body->set_margin_top(16);
  body->pack_start(*zrLabel("Exams", {"zr-headline-medium", "zr-bold", "zr-primary-text"}), Gtk::PACK_SHRINK);
  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_row_spacing(16);
  grid->set_column_spacing(16);
  grid->set_column_homogeneous(true);
  body->pack_start(*grid, Gtk::PACK_SHRINK);
  scroll->add(*body);
  page->pack_start(*scroll, true, true);
  page->show_all();
  for (int n = 0; shownWidgets(GTK_WIDGET(page->gobj())) < widgets; ++n) {
    Gtk::Widget* card = catalogueCard(n);
    card->show_all();
    grid->attach(*card, n % 3, n / 3);
  }
  return page;
}

struct Report {
  Gtk::Window* window;
  std::vector<std::pair<std::string, Gtk::Widget*>>* controls;
  Gtk::Widget* exams;
  gulong handler;
};
Report report;

void reportPlaces(GdkFrameClock* clock, gpointer) {
  g_signal_handler_disconnect(clock, report.handler);
  std::printf("window %lu\n", static_cast<unsigned long>(gdk_x11_window_get_xid(report.window->get_window()->gobj())));
  for (auto& [name, w] : *report.controls) {
    int x = 0, y = 0;
    w->translate_coordinates(*report.window, w->get_allocated_width() / 2, w->get_allocated_height() / 2, x, y);
    std::printf("control %s %d %d\n", name.c_str(), x, y);
  }
  std::printf("exams-widgets %d\n", shownWidgets(GTK_WIDGET(report.exams->gobj())));
  std::printf("ready\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Gtk::Main kit(argc, argv);
  int examsWidgets = 577;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--exams-widgets")) examsWidgets = std::atoi(argv[++i]);
  }
  std::vector<std::pair<std::string, Gtk::Widget*>> controls;
  ensureZrStyles();
  AppThemeController::instance().apply(AppTheme::light(), false);
  Gtk::Window window;
  window.set_default_size(1280, 720);
  window.set_title("prebuilt stack");
  {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* sidebar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    sidebar->set_size_request(280, -1);
    auto* practiceItem = Gtk::make_managed<Gtk::Button>("Üben");
    sidebar->pack_start(*practiceItem, Gtk::PACK_SHRINK);
    auto* examsItem = Gtk::make_managed<Gtk::Button>("Exams");
    sidebar->pack_start(*examsItem, Gtk::PACK_SHRINK);
    row->pack_start(*sidebar, Gtk::PACK_SHRINK);
    controls.emplace_back("practice", practiceItem);
    controls.emplace_back("exams", examsItem);

    auto* stack = Gtk::make_managed<Gtk::Stack>();
    stack->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    stack->set_hhomogeneous(false);
    stack->set_vhomogeneous(false);
    stack->set_hexpand(true);
    row->pack_start(*stack, true, true);

    auto* practice = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    zrAddClasses(*practice, {"zr-page"});
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_vexpand(true);
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    body->set_margin_start(24);
    body->set_margin_end(24);
    body->set_margin_top(16);
    body->pack_start(*zrLabel("Üben", {"zr-headline-medium", "zr-bold", "zr-primary-text"}), Gtk::PACK_SHRINK);
    auto* grid = Gtk::make_managed<ZrAspectGrid>(4, 16, 0.85);
    body->pack_start(*grid, Gtk::PACK_SHRINK);
    scroll->add(*body);
    practice->pack_start(*scroll, true, true);
    stack->add(*practice, "practice");

    for (const auto& s : kSkills) {
      Gtk::Widget* hub = moduleHub(s);
      stack->add(*hub, s.id);
      ZrModuleCardProps c;
      c.moduleKey = s.id;
      c.title = s.title;
      c.showProgress = false;
      c.onTap = [stack, hub] { stack->set_visible_child(*hub); };
      auto* card = Gtk::make_managed<ZrModuleCard>(c);
      grid->append(*card);
      controls.emplace_back(std::string("card-") + s.id, card);
    }
    practiceItem->signal_clicked().connect([stack, practice] { stack->set_visible_child(*practice); });
    Gtk::Widget* exams = catalogue(examsWidgets);
    stack->add(*exams, "exams");
    examsItem->signal_clicked().connect([stack, exams] { stack->set_visible_child(*exams); });

    window.add(*row);
    window.show_all();
    stack->set_visible_child(*practice);

    // After the first painted frame everything has its place: say where.
    report = {&window, &controls, exams, 0};
    auto* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    report.handler = g_signal_connect(clock, "after-paint", G_CALLBACK(reportPlaces), nullptr);
  }
  kit.run(window);
  return 0;
}
