#pragma once
// The listening exercise: the 3-2-1 preparation, then the recording and the questions, the
// check and its review, and the save that opens the result. The controller holds the flow;
// the page shows its state and hands it the learner's actions.

#include <memory>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/listening/presentation/listening_exercise_controller.h"
#include "app/ui/practice_module/practice_module.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ListeningExerciseBody;
class ZrNumericCountdownDisplay;

class ListeningExercisePage : public Gtk::Overlay {
 public:
  ListeningExercisePage(container::Container& container, std::shared_ptr<const PracticeModuleDescriptor> module,
                        std::string teilId, bool timed);
  ~ListeningExercisePage() override;
  ListeningExerciseController& controller() { return *controller_; }

 private:
  // What the body shows; a new one is built only when this changes.
  enum class BodyKind { none, loading, error, preparation, exercise };

  void scheduleRender();
  void render();
  void showBody(const container::AsyncValue<ListeningExercisePayload>& payload);
  void setBody(BodyKind kind, std::string identity, Gtk::Widget* body);
  Gtk::Widget* buildLoadingBody();
  Gtk::Widget* buildErrorBody(std::exception_ptr error);
  Gtk::Widget* buildPreparationBody();
  void renderActionButton(bool shown);
  void onAction();

  container::Container& container_;
  std::shared_ptr<const PracticeModuleDescriptor> module_;
  std::string teilId_;
  bool timed_;
  container::Watcher watcher_;
  std::unique_ptr<ListeningExerciseController> controller_;
  Gtk::Label* title_ = nullptr;
  Gtk::Label* clock_ = nullptr;
  Gtk::Bin* bodyHolder_ = nullptr;
  BodyKind bodyKind_ = BodyKind::none;
  std::string bodyIdentity_;
  ZrNumericCountdownDisplay* ring_ = nullptr;
  ListeningExerciseBody* exercise_ = nullptr;
  Gtk::Button* fab_ = nullptr;
  std::optional<bool> fabBusy_;  // what the action button shows
  sigc::connection idle_;
  async::Liveness alive_;
};

}  // namespace sorvani::app
