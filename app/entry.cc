#include "app/entry.h"

#include <gtkmm.h>

#include "app/features/auth/accounts_feature.h"
#include "app/zarn_app.h"
#include "sorvani/channels/channels.h"

namespace sorvani::app {

namespace {
container::Container* gRoot = nullptr;
}

std::vector<container::Override> repositoryOverrides() {
  // In this order: speakingRepositoryProvider, writingRepositoryProvider,
  // listeningRepositoryProvider, readingRepositoryProvider and
  // sprachbausteineRepositoryProvider, each as
  //   xRepositoryProvider.overrideWith([](container::Ref& ref) {
  //     auto* c = &ref.container();
  //     return std::make_shared<XRepositoryImpl>(
  //         ref.read(apiClientProvider), ref.read(offlineSubmitQueueProvider),
  //         attemptsStoreFactory<XAttemptsLocalStorage>(c),
  //         [c] { return c->read(accountRemoteSyncEnabledProvider); });
  //   })
  // The slots are added with their modules; until then reading one fails loudly.
  return {};
}

container::Container* rootContainer() { return gRoot; }

void runApp(std::vector<std::string> args, GtkContainer* root, engine::Messenger* messenger) {
  (void)args;  // the application reads no arguments
  // The engine binding: gtkmm's wrappers over the runner's GTK, and the plugin channels.
  Gtk::Main::init_gtkmm_internals();
  if (messenger) channels::setDefaultMessenger(messenger);

  // Lives until the process ends; there is no orderly shutdown of the application code.
  gRoot = new container::Container(repositoryOverrides());
  registerAccountsFeature(*gRoot);

  auto* app = Gtk::manage(new ZarNApp(*gRoot));
  gtk_container_add(root, GTK_WIDGET(app->gobj()));
  app->show_all();
}

}  // namespace sorvani::app
