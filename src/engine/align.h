// The maximally flat alignment: solves the flatness conditions of the complete system for the box
// and equaliser parameters, with Newton's method in several dimensions.
#pragma once
#include "engine/coefficients.h"
#include "engine/record.h"

namespace woof {

struct FlatResult {
  bool found = false;
  NormalisedSet set;  // the solved set, or the record's own set when nothing was found
  int iterations = 0;
};

FlatResult FlatSearch(const SystemRecord& r);
// Installs the alignment into the record and sets maxFlat, or reports "No flat alignment found."
// and leaves the record as it was. Returns whether an alignment was installed.
bool AlignSystem(SystemRecord& r);

}  // namespace woof
