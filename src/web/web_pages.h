#pragma once
// The prediction site's pages of the weekly run: a race web page per race and a
// printable day page per day and course, both UTF-8 with CR LF line ends, built from
// the blocks of page_blocks.h, and the web hand-off fields they and the WordPress
// day text print.
#include <string>
#include <string_view>

#include "predict/prediction_state.h"
#include "predict/race_step.h"
#include "web/page_blocks.h"

namespace tq {

// Prepares the race's web hand-off fields from state.CurrentRaceId, state.PairList
// and state.TrioGroup: WebDateParts, WebRaceCellClasses, WebPairNumbers and
// WebTrioNumbers. Every field is cleared first, so the values never depend on which
// race prepared them before. A pair position without a pair, and a TrioGroup text
// that is empty or blank, give empty numbers. Throws WriterError for a race id that
// is not a date, a pair that is not four characters, or a trio that does not read.
void PrepareWebHandOff(PredictionFormState& state);

// The page values of the current race (after PrepareWebHandOff): the site's
// settings, the race's date parts and its venue's name and slug (code table "2001",
// columns 4 and 6).
web::PageContext racePageContext(const WeeklyRun& run);

// The race blocks' values of the current race (after PrepareWebHandOff): picks from
// the hand-off fields, the race line from its RaceInfo row, one row per runner 1 to
// RunnerCount (state texts decoded from CP932, cut to their character counts, escaped).
web::RaceBlocks raceBlocksOf(const PredictionFormState& state);

// True when a runner 1 to RunnerCount has the predicted rank 1.
bool hasRankOne(const PredictionFormState& state);

// "plover_notes_yosou\<yyyymmdd>_<slug>_r<race>.txt"
std::string raceWebPageName(const web::PageContext& c);
// "plover_notes_wp\<yyyymmdd>_<slug>_pdf.txt"
std::string printPageName(const web::PageContext& c);

// Writer slot "race web page": prepares the hand-off fields; unless the race's
// RaceKey is state.LastKeyWebPage (the page was written already), stores it there
// and writes the race's page.
void WriteRaceWebPage(WeeklyRun& run);

// Writer slot "printable page": prepares the hand-off fields and rewrites the day
// and course's page whole, complete after every race: its top (from the race that
// started it in this run), its race sections so far with this race's section added
// (a race without a runner at rank 1 has none) and its end lines.
void WritePrintPage(WeeklyRun& run);

} // namespace tq
