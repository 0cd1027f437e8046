#pragma once
// The stylesheet of the account, settings and onboarding screens (installed once).

namespace sorvani::app {
void ensureAccountsStyles();
}
