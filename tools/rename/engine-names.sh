#!/usr/bin/env bash
# Gives the engine and plugin-channel layers names of their own, across the tree (code,
# tests, docs, CMake). Idempotent: run it again over code merged later.
#   tools/rename/engine-names.sh [root]
set -euo pipefail
root="${1:-$(dirname "$0")/../..}"
cd "$root"

# Whole words only; longer names first so that no shorter one eats into them.
renames=(
  fl_register_plugins=sorvani_register_plugins
  BuildContextResponsiveExt=WindowResponsiveExt
  MissingPluginException=PluginUnavailable
  PlatformException=PluginError
  MethodCallHandler=PluginCallHandler
  MethodResponder=PluginCallResponder
  MethodOutcome=PluginCallOutcome
  MethodChannel=PluginChannel
  MethodCall=PluginCall
  EventChannel=PluginEvents
  EventSink=PluginEventSink
  StreamHandler=PluginEventHandler
  setDefaultMessenger=setDefaultPluginBus
  defaultMessenger=defaultPluginBus
  Messenger=PluginBus
)

files=$(git ls-files -- '*.cc' '*.h' '*.txt' '*.cmake' '*.md' | grep -v '^build/' || true)
[ -z "$files" ] && exit 0
expr=""
for r in "${renames[@]}"; do
  from="${r%%=*}"
  to="${r#*=}"
  expr+="s/\\b${from}\\b/${to}/g;"
  # CamelCase names that contain the old word (test names such as MethodChannelTest); not
  # where the new name already ends with it (PluginEventSink), so that a rerun changes nothing.
  if [[ "$to" != *"$from" ]]; then
    expr+="s/\\b([A-Za-z0-9_]*[a-z0-9])${from}\\b/\\1${to}/g;"
    expr+="s/\\b${from}(?=[A-Z])/${to}/g;"
  fi
done
echo "$files" | xargs perl -pi -e "$expr"

# The messenger's header is the plugin bus's.
if [ -f engine/include/sorvani/engine/messenger.h ]; then
  git mv engine/include/sorvani/engine/messenger.h engine/include/sorvani/engine/plugin_bus.h
  git mv engine/src/messenger.cc engine/src/plugin_bus.cc
fi
files=$(git ls-files -- '*.cc' '*.h' '*.txt' '*.cmake' '*.md' | grep -v '^build/' || true)
echo "$files" | xargs perl -pi -e 's#sorvani/engine/messenger\.h#sorvani/engine/plugin_bus.h#g; s#src/messenger\.cc#src/plugin_bus.cc#g'
echo "engine names renamed"
