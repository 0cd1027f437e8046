#pragma once
// Everything the runner and the plugins use of the engine.

#include "sorvani/engine/app_entry.h"
#include "sorvani/engine/bundle.h"
#include "sorvani/engine/plugin_bus.h"
#include "sorvani/engine/plugin_registrar.h"
#include "sorvani/engine/plugin_registry.h"
#include "sorvani/engine/project.h"
#include "sorvani/engine/texture_registry.h"
#include "sorvani/engine/view.h"
