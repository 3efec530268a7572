#pragma once
// The three measured speeds of a run, in km/h, from its own result: closing speed
// over the last 600 m, pace speed over the part before it, and overall speed. Each
// is kept in the expanded run record as a 7-character text.
#include <optional>
#include <string>
#include <string_view>

namespace tq {

// A speed as its record text: the last 7 characters of text(10000000 + floor(100000 * v)),
// the product formed in double precision from the single-precision speed.
std::string speedText(float v);

// Seven blanks: a speed that cannot be measured (blank last 3 furlongs time).
inline const std::string kBlankSpeedText(7, ' ');

// Each takes the run's expanded record and returns its speed text. nullopt means a
// field read as a number is not one (or the pace divisor is zero); the caller then
// stores the blank text and counts the run.
std::optional<std::string> CalcClosingSpeed(std::string_view record);
std::optional<std::string> CalcPaceSpeed(std::string_view record);
std::optional<std::string> CalcRunSpeed(std::string_view record);

} // namespace tq
