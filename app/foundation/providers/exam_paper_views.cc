/*
 * Provides the defaults for the exam paper views: structs whose std::function members are all
 * empty, so a body must test a member before calling it, since calling an empty std::function
 * throws std::bad_function_call.
 */
#include "app/foundation/providers/exam_paper_views.h"

namespace sorvani::app {

const container::Provider<ExamPartsViews> examReadingViewsProvider([](container::Ref&) { return ExamPartsViews{}; },
                                                                   container::Options{"examReadingViewsProvider"});
const container::Provider<ExamPartsViews> examSprachbausteineViewsProvider(
    [](container::Ref&) { return ExamPartsViews{}; }, container::Options{"examSprachbausteineViewsProvider"});
const container::Provider<ExamWritingViews> examWritingViewsProvider([](container::Ref&) { return ExamWritingViews{}; },
                                                                     container::Options{"examWritingViewsProvider"});

}  // namespace sorvani::app
