#pragma once
// The JRA code table the project ships as JRACODE\CodeTable.csv: table number,
// code and six texts a row, eight items a line, for the tables the program looks
// names up in (racecourse 2001, weekday 2002, grade 2003, race kind 2005, race
// condition 2007, track 2009, going 2010, weather 2011, sex 2202).
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tq::demo {

inline constexpr std::string_view kCodeTableFile = "JRACODE\\CodeTable.csv";

using CodeTableRow = std::array<std::string, 8>;  // UTF-8 texts

// The rows, in file order.
const std::vector<CodeTableRow>& codeTableRows();

// The file's bytes: CP932, every item a quoted text (so that a blank code such as
// the general-race grade " " keeps its blank), eight items a line, CR LF.
std::string codeTableCsv();

} // namespace tq::demo
