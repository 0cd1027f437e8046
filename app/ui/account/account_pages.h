#pragma once
// Registers an account page (sign-in, settings, onboarding) that takes no route values:
// the account stylesheet is installed before the page is built.

#include <gtkmm.h>

#include "app/ui/router/page_registry.h"
#include "app/ui/widgets/accounts_styles.h"

namespace sorvani::app {

template <class Page>
void addAccountPage(const char* routeName) {
  PageRegistry::instance().add(routeName, PageRegistration{[](const PageArgs&) -> Gtk::Widget* {
                                                             ensureAccountsStyles();
                                                             return Gtk::make_managed<Page>();
                                                           },
                                                           {},
                                                           {}});
}

}  // namespace sorvani::app
