// Acoustic figures of the enclosure: compliances, the passive radiator's mass and resonance, and
// the length of a vent. VB, VP and SP are read with the floor of 0.0001 that the box window gives
// them.
#pragma once
#include <string>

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

// The end correction of one vent, both ends together, in radii of the vent: a flanged end adds
// 0.85 r, a free (unflanged) end 0.613 r (Levine and Schwinger 1948; Beranek, Acoustics); one of
// each is 1.463 r.
// A value outside the three choices reads as one flanged and one free end.
double VentEndCorrection(uint8_t ventEnds);
// "one end flanged, one free", "both ends flanged", "both ends free".
const char* VentEndsName(uint8_t ventEnds);

// The length of each of the nVents vents of diameter VD that tunes the box to fB: the acoustic
// mass of all of them together is that of the Helmholtz resonator, less each vent's own end
// correction (of its own radius, not of one circle of their whole area).
double VentLength(const BoxPart& b, const Ambient& a);  // m

// What the vents of a vented box do to it besides tuning it.
struct VentFit {
  double length = 0;          // m, of each vent (VentLength)
  double volume = 0;          // m^3, the air of all vents together
  double boxShare = 0;        // volume / VB
  double pipeResonance = 0;   // Hz, c / (2 (length + end correction)): the first half wave
  bool tooLarge = false;      // the vents take more than kVentShareLimit of the box
  bool resonanceLow = false;  // the pipe resonance lies below PipeResonanceLimit
};
// The share of the box the vents may take before a warning.
constexpr double kVentShareLimit = 0.10;
// A pipe resonance below the higher of 4 fB and the top of the graphs (400 Hz) lies where the
// lumped model of the box is used: it is warned about.
double PipeResonanceLimit(double fB);
// FALSE when there is no vent length to speak of (no tuning, no vents or no diameter, or a length
// of 0 or less); every figure of `fit` is then 0.
bool FitVents(const BoxPart& b, const Ambient& a, VentFit& fit);
// The warning line of a fit, empty when there is nothing to warn about: "Vents take 29 % of the
// box; first pipe resonance 101 Hz, in the pass band."
std::string VentWarning(const VentFit& fit);

}  // namespace woof
