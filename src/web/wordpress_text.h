#pragma once
// The WordPress day text of the weekly run: per day and course one UTF-8 text in
// the block editor's markup, with CR LF line ends. Per race a heading block and two
// table blocks; after race 12, when it was added to a day's text already begun, the
// line "Finish".
#include <string>
#include <string_view>

#include "predict/prediction_state.h"
#include "predict/race_step.h"
#include "web/page_blocks.h"

namespace tq {

// "plover_notes_wp\<yyyymmdd>-<slug>.txt"
std::string wordPressFileName(std::string_view yearMonthDay, std::string_view venueSlug);

// The race's block (23 + RunnerCount lines), from the hand-off fields, the race's
// RaceInfo row (race number, start time, track, distance) and the race card.
web::Lines wordPressBlock(const PredictionFormState& state);

// Writer slot "WordPress text": prepares the hand-off fields, stores the race's
// DayCourseKey in state.LastKeyWordPress and adds the race's block to its day's
// text (none for a race without a runner at rank 1), then "Finish" when the race
// is race 12 and the text was begun by an earlier race of the run.
void WriteWordPressText(WeeklyRun& run);

} // namespace tq
