/*
 * Loads the ICU module on first use and passes message work through its function table, with
 * Message owning the compiled pattern.
 */
#include "app/l10n/icu_text.h"

#include <dlfcn.h>
#include <glib.h>

namespace sorvani::app::icu_text {

const Api& api() {
  // The static's initialiser runs once, even when threads race for the first call. The module is
  // not closed here, so the table's pointers stay valid.
  static const Api* table = [] {
    // Found through libapp.so's run path (its own folder), or a test's.
    void* module = dlopen("libsorvani_icu.so", RTLD_NOW | RTLD_LOCAL);
    // g_error ends the process, so the lines after it can rely on the module.
    if (!module) g_error("cannot load the text module: %s", dlerror());
    auto entry = reinterpret_cast<const Api* (*)()>(dlsym(module, "sorvani_icu_text_api"));
    const Api* t = entry ? entry() : nullptr;
    if (!t || t->size != sizeof(Api)) g_error("libsorvani_icu.so is not the one this build made");
    return t;
  }();
  return *table;
}

std::unique_ptr<Message> Message::compile(const std::string& pattern, const std::string& locale, std::string* error) {
  CompiledMessage* m = api().compileMessage(pattern, locale, error);
  if (!m) return nullptr;
  return std::unique_ptr<Message>(new Message(m));
}

Message::~Message() { api().freeMessage(compiled_); }

bool Message::format(const std::vector<std::string>& names, const std::vector<MessageArg>& values, std::string* out,
                     std::string* error) const {
  return api().formatMessage(compiled_, names, values, out, error);
}

}  // namespace sorvani::app::icu_text
