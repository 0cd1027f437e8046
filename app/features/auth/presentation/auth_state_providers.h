#pragma once
// The account forms' state holders in the container. They outlive their pages.

#include "app/features/auth/presentation/auth_notifier.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

extern const container::NotifierProvider<AuthNotifier> loginStateProvider;
extern const container::NotifierProvider<AuthNotifier> forgotPasswordStateProvider;
extern const container::NotifierProvider<AuthNotifier> resetPasswordStateProvider;
extern const container::NotifierProvider<RegisterNotifier> registerStateProvider;

}  // namespace sorvani::app
