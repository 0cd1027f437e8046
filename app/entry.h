#pragma once
// The application's entry point, called by the engine with the command-line arguments, the
// view's root container and the plugin messenger.

#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "sorvani/container/container.h"
#include "sorvani/engine/plugin_bus.h"

namespace sorvani::app {

// The root container's overrides: four practice-module repositories, each built with
// the shared HTTP client, the offline submit queue, an attempts-store factory that reads the
// active practice bucket on every call, and the account remote-sync check.
std::vector<container::Override> repositoryOverrides();

// Every override of the app's container: the repositories, then what the lower layers need
// from the higher ones (the router and the accounts): the practice context's router, the
// guard's session readers and the shell's services.
std::vector<container::Override> rootOverrides();

// An attempts-store factory over `container`: every call opens a new store of the module
// bound to the bucket of the practice context current at that moment.
template <class Store>
std::function<std::shared_ptr<Store>()> attemptsStoreFactory(container::Container* container);

// Every feature's register function, in a fixed order (pages into the route table).
void registerAppFeatures(container::Container& container);

// `extra` comes after the app's own overrides and wins over them: the shipped entry point gives
// none; a test bundle gives a stand-in for a device service this desktop lacks.
void runApp(std::vector<std::string> args, GtkContainer* root, engine::PluginBus* messenger,
            std::vector<container::Override> extra = {});

// The container runApp created (null before).
container::Container* rootContainer();

}  // namespace sorvani::app

#include "app/foundation/providers/practice_context_providers.h"

namespace sorvani::app {
template <class Store>
std::function<std::shared_ptr<Store>()> attemptsStoreFactory(container::Container* container) {
  return [container] { return std::make_shared<Store>(container->read(activePracticeStorageBucketProvider)); };
}
}  // namespace sorvani::app
