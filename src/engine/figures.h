// Single figures of a system and their texts: cut-off frequencies, closed-box figures, flatness,
// input power, the alignment parameters and the coefficient listing.
#pragma once
#include <string>
#include <utility>

#include "engine/record.h"

namespace woof {

// The -3 dB frequency in Hz of the complete system (withEq) or of the box alone; -1 when the
// search finds none.
double CutoffSearch(const SystemRecord& r, bool withEq);
double ClosedBoxResonance(const SystemRecord& r);  // fC, Hz
double ClosedBoxQ(const SystemRecord& r);          // QTC

// "Sysf3 = 41.23 Hz." or "Sysf3 = Bad value.", and the same for "Boxf3 = ".
std::pair<std::string, std::string> CutoffTexts(const SystemRecord& r);
std::string FlatnessText(const SystemRecord& r);  // "Maximally flat.    " / "Not maximally flat."
std::string PowerInText(const SystemRecord& r);   // "Power in is 80.0 W"
// The texts of the ALIGNMENT window and of the two COEFFICIENTS windows; lines separated by 13.
std::string AlignmentText(const SystemRecord& r);
std::pair<std::string, std::string> CoefficientTexts(const SystemRecord& r);

}  // namespace woof
