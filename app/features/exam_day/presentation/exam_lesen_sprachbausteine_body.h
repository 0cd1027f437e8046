#pragma once
// The body of the reading and Sprachbausteine block: the part chips and one part at a time.

#include <memory>

#include <gtkmm.h>

#include "app/features/exam_day/domain/exam_block_session.h"
#include "app/features/exam_day/domain/exam_hoeren_playback.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// A managed widget.
Gtk::Widget* makeExamLesenSprachbausteineBody(container::Container& c, std::shared_ptr<ExamBlockSession> session);
// Marks the answered parts on the chips again; any other widget is left alone.
void examLesenSprachbausteineAnswersChanged(Gtk::Widget& body);

}  // namespace sorvani::app
