#pragma once
// Kakoso, the past-runs window of one horse: every stored run of the horse side by side,
// one grid column per run (newest first), one grid row per stored value, read from the
// horse's expanded run records UMAGOTOEXTHISWEEKN\<horse id>EX.dat.
#include <string>
#include <string_view>

#include "common/files.h"
#include "common/grid_model.h"

namespace tq {

struct KakosoLayout {
    static constexpr int kRows = 312;           // rows 0..311: row 0 the run headers
    static constexpr int kEmptyCols = 2;        // before the load sets the columns
    static constexpr int kCaptionWidth = 2000;  // twips
    static constexpr int kRunWidth = 1500;      // twips
};

// Kakoso's load: loads the window's own code table from `appDir` and returns EXFG1.
// An empty `selectedHorseText` leaves the grid as it opens (312 blank rows, 2 blank
// columns). The horse's file is read only when the last 16 characters of the text are
// a 10-digit horse id followed by "EX.dat"; any other text, a missing file and an empty
// file show the row captions alone. Otherwise column k (1..n) shows record n - k + 1
// under "前 k-1走", so column 1 is the newest run.
GridModel loadKakoso(const fs::path& appDir, std::string_view selectedHorseText);

// How EXFG1 shows a stored single: cut down to 4 decimals (toward minus infinity) and
// written with at most 7 significant digits; empty for a value that is not finite; a
// magnitude of 10 000 000 or more is written uncut, with its exponent.
std::string pastRunNumberText(float value);

} // namespace tq
