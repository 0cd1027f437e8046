// The baseline: the least a gtkmm program does to put a 1280 x 720 window with one label on
// screen.
#include <gtkmm.h>

int main(int argc, char** argv) {
  auto app = Gtk::Application::create(argc, argv, "app.sorvani.bench.Baseline", Gio::APPLICATION_NON_UNIQUE);
  Gtk::Window window;
  window.set_title("Baseline");
  window.set_default_size(1280, 720);
  Gtk::Label label("Baseline");
  window.add(label);
  label.show();
  return app->run(window);
}
