/*
 * Checks how container state drives gtkmm widgets. A Consumer builds its child from the providers
 * it watches and replaces it on a later loop turn after a change, while listenWhileAlive calls
 * back at once for as long as its widget exists. The tests change state, look at the widgets, then
 * call drainPending to let the deferred work run.
 */
#include "sorvani/container/gtk.h"

#include <gtest/gtest.h>

#include "sorvani/async/run.h"

namespace c = sorvani::container;
using c::Ref;

namespace {

inline const auto nameProvider = c::StateProvider<std::string>([](const Ref&) { return std::string("ana"); });
inline const auto otherProvider = c::StateProvider<int>([](const Ref&) { return 0; });

class ContainerGtkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int argc = 0;
    char** argv = nullptr;
    // gtk_init_check reports a missing display by returning false, where gtk_init would end the
    // process.
    ASSERT_TRUE(gtk_init_check(&argc, &argv)) << "needs a display (xvfb-run)";
    // gtk_init_check sets up only the C library; this registers the gtkmm wrappers.
    Gtk::Main::init_gtkmm_internals();
  }
};

std::string labelText(Gtk::Bin& bin) {
  auto* l = dynamic_cast<Gtk::Label*>(bin.get_child());
  return l ? std::string(l->get_text()) : std::string("<none>");
}

TEST_F(ContainerGtkTest, ConsumerRebuildsOnceOnAnIdleTurnAfterChanges) {
  c::Container ct;
  Gtk::Window win;
  auto* consumer = Gtk::manage(new c::gtk::Consumer(
      ct, [](c::Watcher& w) -> Gtk::Widget* { return Gtk::manage(new Gtk::Label("hi " + w.watch(nameProvider))); }));
  win.add(*consumer);
  EXPECT_EQ(labelText(*consumer), "hi ana");

  ct.read(nameProvider.notifier()).set("ben");
  ct.read(nameProvider.notifier()).set("cleo");
  ct.read(otherProvider.notifier()).set(1);  // not watched
  EXPECT_EQ(labelText(*consumer), "hi ana") << "never rebuilt inside the change";
  sorvani::async::drainPending();
  EXPECT_EQ(labelText(*consumer), "hi cleo");
  // One initial build plus one for both changes together; "ben" was never shown.
  EXPECT_EQ(consumer->buildCount(), 2);
}

TEST_F(ContainerGtkTest, SubscriptionsEndWithTheWidget) {
  c::Container ct;
  int calls = 0;
  {
    Gtk::Window win;
    auto* consumer = Gtk::manage(new c::gtk::Consumer(
        ct, [](c::Watcher& w) -> Gtk::Widget* { return Gtk::manage(new Gtk::Label(w.watch(nameProvider))); }));
    win.add(*consumer);
    auto* label = Gtk::manage(new Gtk::Label("x"));
    // Declared after the window, so it is destroyed first and takes its managed label with it.
    Gtk::Box box;
    box.add(*label);
    c::gtk::listenWhileAlive(*label, ct, otherProvider, [&](auto*, int) { ++calls; });
    ct.read(otherProvider.notifier()).set(1);
    EXPECT_EQ(calls, 1);
    ct.read(nameProvider.notifier()).set("ben");  // rebuild pending when the widgets go
  }
  ct.read(otherProvider.notifier()).set(2);
  ct.read(nameProvider.notifier()).set("cleo");
  // Would run the rebuild left pending above if it had outlived its widget.
  sorvani::async::drainPending();
  EXPECT_EQ(calls, 1);
}

}  // namespace
