#pragma once
// The body of the writing block: the task and the text, side by side on a wide window.

#include <memory>

#include <gtkmm.h>

#include "app/features/exam_day/domain/exam_block_session.h"
#include "app/features/exam_day/domain/exam_hoeren_playback.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// A managed widget.
Gtk::Widget* makeExamSchreibenBody(container::Container& c, std::shared_ptr<ExamBlockSession> session);

}  // namespace sorvani::app
