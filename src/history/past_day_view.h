#pragma once
// The day view of the past-results window: one past day and racecourse shown from the
// five files the weekly run left for it under TEKICHU\ in results mode. The hit table
// ("tekichu.txt") with its hits coloured by bet group, the hit and recovery rates
// ("kaiteki.txt") with their explanation, the win/place and formation-bet tables
// ("tekichuPC.txt", "kaitekiPC.txt") and, per race, its heading, runners and hits
// ("lupRCM.txt"). Every click builds the view afresh from the files: a cell no file
// fills is empty, and nothing of another day stays.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/grid_model.h"
#include "common/text_numbers.h"

namespace tq {

inline constexpr int kDayViewRaces = 12;

struct PastDayView {
    GridModel KakoSeiFG;                           // tab "的中状況": the day's hit table
    GridModel TekiKaiFG;                           // tab "的中率・回収率": rates by bet group
    std::string Text1;                             //   and their explanation
    GridModel TanFukuFG;                           // tab "単複的中状況": win/place and formation hits
    GridModel TFTekiKaiFG;                         //   and their rates
    std::array<std::string, kDayViewRaces> Text2;  // tab "レース詳細", inner tab r+1: the heading,
    std::array<GridModel, kDayViewRaces> RACEFG;   //   the runners in predicted order
    std::array<GridModel, kDayViewRaces> TKFG;     //   and the hits
    std::vector<std::string> unreadableFiles;      // files there but unreadable (relative names)
};

// The view of the list entry `entryText` (UTF-8), whose last 14 characters are the
// day's DayCourseKey. A missing or short file leaves its cells empty; the colour rules
// run on them all the same. A file that is there but cannot be read shows as missing
// and is named in unreadableFiles; the other files are shown.
PastDayView BuildDayView(const fs::path& appDir, std::string_view entryText);

// The fixed explanation of the rates (Text1).
extern const char* const kDayViewRatesExplanation;


// The point number of a point cell ("3 12": hit point 3, popularity 12): the value of
// the text before its first blank, the blank looked for among the first ten characters;
// the value of the whole text when there is none there.
double pointNumber(std::string_view text);

} // namespace tq
