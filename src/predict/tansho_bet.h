#pragma once
// The win-bet ticket file of a race: TANSHO\<yymmdd><venue><race number>R.csv
// (bet_ticket_csv.h) with one 100-yen win ticket on the horse predicted first, then
// one on the horse predicted second.
namespace tq {

struct WeeklyRun;

// One of the per-race writers of the weekly run. The race is the one of
// CurrentRunner's entry in this race (year, month-day, racecourse code, race
// number); when it is the race written last (LastKeyTansho), nothing is written.
// Otherwise LastKeyTansho takes the race and its file is written anew. A record
// whose race fields are not digits (an entry never filled) names no file: nothing
// is written.
void WriteTanshoBetCsv(WeeklyRun& run);

} // namespace tq
