#pragma once

#include "sorvani/engine/plugin_registry.h"

// Registers the native plugins with the view's registry, in their fixed order.
void sorvani_register_plugins(SorvaniPluginRegistry* registry);
