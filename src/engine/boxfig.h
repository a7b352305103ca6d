// Acoustic figures of the enclosure: compliances, the passive radiator's mass and resonance, and
// the length of a vent.
#pragma once
#include "engine/constant.h"
#include "engine/record.h"

namespace woof {

double BoxCompliance(const BoxPart& b, const Ambient& a);        // m^5/N
double RadiatorCompliance(const BoxPart& b, const Ambient& a);   // m^5/N
double SecondBoxCompliance(const BoxPart& b, const Ambient& a);  // m^5/N
double RadiatorMass(const BoxPart& b, const Ambient& a);         // kg/m^4
double RadiatorResonance(const BoxPart& b, const Ambient& a);    // Hz
double VentLength(const BoxPart& b, const Ambient& a);           // m

}  // namespace woof
