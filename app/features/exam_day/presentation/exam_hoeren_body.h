#pragma once
// The body of the listening block: the parts played once each, in order, and their answers.

#include <memory>

#include <gtkmm.h>

#include "app/features/exam_day/domain/exam_block_session.h"
#include "app/features/exam_day/domain/exam_hoeren_playback.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// A managed widget.
Gtk::Widget* makeExamHoerenBody(container::Container& c, std::shared_ptr<ExamBlockSession> session,
                                ExamHoerenPlayback::PlayRequest request);

}  // namespace sorvani::app
