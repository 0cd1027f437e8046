// The app's entry point, called by the engine once its view is realised.

#include <gtkmm.h>

#include "sorvani/channels/channels.h"
#include "sorvani/engine/app_entry.h"

extern "C" void sorvani_app_main(int /*argc*/, const char* const* /*argv*/, GtkContainer* root,
                                 sorvani::engine::Messenger* messenger,
                                 sorvani::engine::TextureRegistry* /*textures*/) {
  // GTK is already running in the runner: only gtkmm's wrappers need setting up, not a
  // second Gtk::Application.
  Gtk::Main::init_gtkmm_internals();
  sorvani::channels::setDefaultMessenger(messenger);

  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  page->set_name("first-page");
  page->set_valign(Gtk::ALIGN_CENTER);
  page->set_halign(Gtk::ALIGN_CENTER);
  auto* title = Gtk::make_managed<Gtk::Label>();
  title->set_markup("<span size='xx-large' weight='bold' foreground='#ffffff'>Sorvani</span>");
  page->pack_start(*title, Gtk::PACK_SHRINK);
  page->show_all();
  gtk_container_add(root, GTK_WIDGET(page->gobj()));
}
