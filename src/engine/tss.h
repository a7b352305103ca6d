// Figures of the driver: the one-driver physical parameters (with the ambient air) and the
// effective parameters of the arrangement (with the fixed air constants c = 345 m/s and
// rho = 1.18 kg/m^3) that the performance functions use.
#pragma once
#include "engine/constant.h"
#include "engine/record.h"

namespace woof {

double QTS(const DriverPart& d);                    // 1 / (1/QES + 1/QMS)
double CMS(const DriverPart& d, const Ambient& a);  // m/N
double MMS(const DriverPart& d, const Ambient& a);  // kg
double RMS(const DriverPart& d, const Ambient& a);  // kg/s
double Bl(const DriverPart& d, const Ambient& a);   // T m
double SNS(const DriverPart& d, const Ambient& a);  // dB SPL at 1 m for 1 W into RE

double EffectiveRE(const DriverPart& d);
double EffectiveVAS(const DriverPart& d);
double EffectiveSD(const DriverPart& d);
double EffectiveCMS(const DriverPart& d);
double EffectiveMMS(const DriverPart& d);
double EffectiveBl(const DriverPart& d);
double ExcursionPerVolt(const DriverPart& d);         // m/V
double VolumePerVolt(const DriverPart& d);            // m^3/V
double PassbandPressurePerVolt(const DriverPart& d);  // Pa/V at 1 m

}  // namespace woof
