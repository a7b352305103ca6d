// Acoustic figures of the enclosure: compliances, the passive radiator's mass and resonance, and
// the length of a vent. VB, VP and SP are read with the floor of 0.0001 that the box window gives
// them.
#pragma once
#include "engine/constant.h"
#include "engine/record.h"

namespace woof {

double BoxCompliance(const BoxPart& b, const Ambient& a);        // m^5/N
double RadiatorCompliance(const BoxPart& b, const Ambient& a);   // m^5/N
double SecondBoxCompliance(const BoxPart& b, const Ambient& a);  // m^5/N
// FALSE when fB is zero, negative or not a number: the box has no tuning, and RadiatorMass,
// RadiatorResonance and VentLength are not meaningful (they return 0; a window must say so instead
// of showing a value).
bool HasTuning(const BoxPart& b);
double RadiatorMass(const BoxPart& b, const Ambient& a);       // kg/m^4
double RadiatorResonance(const BoxPart& b, const Ambient& a);  // Hz
double VentLength(const BoxPart& b, const Ambient& a);         // m

}  // namespace woof
