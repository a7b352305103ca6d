// Reading a measured curve from its file for the command line and the program: the file must be
// a regular file of at most kMaxCurveBytes, read whole, and its faults are told with its name.
#pragma once
#include <optional>
#include <string>

#include "measure/curve_file.h"

namespace woof {

// The curve of the file at `path`, or nothing with *why set to "PATH: REASON" (REASON with the
// line number for a row that breaks a rule).
std::optional<MeasuredCurve> LoadCurveFile(const std::string& path, CurveKind kind,
                                           std::string* why);

// The file name without its directories, for the labels of the curves in reports.
std::string BaseName(const std::string& path);

}  // namespace woof
