#pragma once
// The app's one transient notification: a card in the root overlay that slides in, stays
// for a while and fades out. At most one is on screen; a new one replaces the old at once.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

namespace sorvani::app {

enum class ZrSnackBarType { success, error, warning, info };

class ZrSnackBarCard;

class ZrSnackBar {
 public:
  ZrSnackBar() = delete;
  static constexpr std::chrono::milliseconds kDefaultDuration{3000};

  // `context` is any widget of the calling screen (may be null: the root navigator is used).
  static void showSuccess(Gtk::Widget* context, const std::string& message,
                          std::optional<std::string> title = std::nullopt, std::function<void()> onTap = {},
                          bool persistent = false);
  static void showError(Gtk::Widget* context, const std::string& message,
                        std::chrono::milliseconds duration = kDefaultDuration);
  static void showInfo(Gtk::Widget* context, const std::string& message,
                       std::optional<std::string> title = std::nullopt);
  // Removes the card on screen at once, without fading.
  static void dismissCurrent();
  // The card on screen, or null.
  static ZrSnackBarCard* current();

  static void show(Gtk::Widget* context, const std::string& message, ZrSnackBarType type,
                   std::optional<std::string> title, std::optional<std::chrono::milliseconds> duration,
                   std::function<void()> onTap, bool persistent);
};

}  // namespace sorvani::app
