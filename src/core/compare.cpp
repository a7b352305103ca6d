#include "core/compare.h"

#include <cmath>
#include <cstdio>

#include "core/wcses.h"
#include "engine/figures.h"
#include "engine/speaker.h"
#include "engine/tss.h"
#include "engine/units.h"
#include "platform/window.h"
#include "ui/colors.h"
#include "ui/kb.h"

namespace woof {

namespace {

const char* ArrangementName(uint8_t a) {
  static const char* const kNames[] = {"Single", "Series iso", "Parallel iso", "Series dual",
                                       "Parallel dual"};
  return a < 5 ? kNames[a] : "Unknown";
}

const char* BoxKindName(uint8_t k) {
  static const char* const kNames[] = {"APERIODIC", "CLOSED", "VENTED", "PASSIVE RAD"};
  return k < 4 ? kNames[k] : "Unknown";
}

// A number in a fixed format, or "-" when it is not finite or too large for a column.
std::string Num(const char* format, double x) {
  if (!std::isfinite(x) || std::fabs(x) >= 1e9) return "-";
  char buf[48];
  std::snprintf(buf, sizeof buf, format, x);
  return buf;
}

std::string Loss(double q) {
  return q > 99999 ? "inf" : Num("%.1f", q);
}

}  // namespace

SystemFigures ComputeSystemFigures(const SystemRecord& r) {
  SystemFigures f;
  f.driver = r.driver.Mfr + (r.driver.Mdl.empty() ? "" : " " + r.driver.Mdl);
  f.arrangement = ArrangementName(r.driver.arrangement);
  f.boxKind = BoxKindName(r.box.kind);
  f.VB = r.box.VB;
  if (r.box.kind == kVented || r.box.kind == kPassiveRad) {
    f.tuningName = "fB";
    f.tuning = r.box.fB;
  } else if (r.box.kind == kClosed) {
    f.tuningName = "fC";
    f.tuning = ClosedBoxResonance(r);
    f.hasQTC = true;
    f.QTC = ClosedBoxQ(r);
  }
  f.QAS = r.box.QAS, f.QLS = r.box.QLS, f.QPS = r.box.QPS;
  f.hasQPS = r.box.kind == kVented || r.box.kind == kPassiveRad;
  f.eq = r.eq;
  f.powerIn = r.powerIn;
  f.sysf3 = CutoffSearch(r, true);
  f.boxf3 = CutoffSearch(r, false);
  f.maxFlat = r.maxFlat;
  f.arrangementFigures = ArrangementFiguresMeaningful(r.driver);
  if (!f.arrangementFigures) return f;
  for (size_t i = 0; i < kCompareFrequencies.size(); ++i) {
    f.maxSpl[i] = MaxLinearSplAt(r, kCompareFrequencies[i]);
    f.maxPower[i] = MaxLinearPower(r, kCompareFrequencies[i]);
  }
  f.hasVent = r.box.kind == kVented && r.box.nVents > 0 && r.box.VD > 0;
  for (int k = 0; k < kGridPoints; ++k) {
    const double fk = GridFrequency(k);
    const double x = ExcursionAtInput(r, fk);
    if (std::isfinite(x) && x > f.excursion) f.excursion = x, f.excursionAt = fk;
    if (!f.hasVent) continue;
    const double v = VentSpeedOrPrExcursion(r, fk);
    if (std::isfinite(v) && v > f.ventSpeed) f.ventSpeed = v, f.ventSpeedAt = fk;
  }
  return f;
}

std::vector<FigureRow> CompareTable(const std::array<SystemRecord, 4>& systems) {
  std::array<SystemFigures, 4> f;
  for (int i = 0; i < 4; ++i) f[i] = ComputeSystemFigures(systems[i]);
  std::vector<FigureRow> rows;
  auto row = [&](std::string name, auto text) {
    FigureRow r{std::move(name), {}};
    for (int i = 0; i < 4; ++i) {
      r.values[i] = text(f[i]);
      if (r.values[i].size() > 14) r.values[i].resize(14);
    }
    rows.push_back(std::move(r));
  };
  row("Driver", [](const SystemFigures& s) { return s.driver; });
  row("Arrangement", [](const SystemFigures& s) { return s.arrangement; });
  row("Box", [](const SystemFigures& s) { return s.boxKind; });
  row(metric ? "VB (l)" : "VB (ft^3)",
      [](const SystemFigures& s) { return Num(metric ? "%.2f" : "%.3f", ShownVolume(s.VB)); });
  row("fB or fC (Hz)", [](const SystemFigures& s) {
    return s.tuningName.empty() ? "-" : s.tuningName + " " + Num("%.1f", s.tuning);
  });
  row("QTC", [](const SystemFigures& s) { return s.hasQTC ? Num("%.3f", s.QTC) : "-"; });
  row("QAS/QLS/QPS", [](const SystemFigures& s) {
    return Loss(s.QAS) + "/" + Loss(s.QLS) + (s.hasQPS ? "/" + Loss(s.QPS) : "");
  });
  row("Equaliser", [](const SystemFigures& s) -> std::string {
    switch (s.eq.order) {
      case 1:
        return "1: " + Num("%.1f", s.eq.Cr1) + " Hz";
      case 2:
        return "2: " + Num("%.1f", s.eq.Cr2) + " " + Num("%.2f", s.eq.Dmp);
      case 3:
        return "3: " + Num("%.0f", s.eq.Cr1) + "/" + Num("%.0f", s.eq.Cr2) + " " +
               Num("%.2f", s.eq.Dmp);
      default:
        return "none";
    }
  });
  row("Power in (W)", [](const SystemFigures& s) { return Num("%.1f", s.powerIn); });
  auto cutoff = [](double f3) { return f3 < 0 ? std::string("none") : Num("%.2f", f3); };
  row("Sysf3 (Hz)", [&](const SystemFigures& s) { return cutoff(s.sysf3); });
  row("Boxf3 (Hz)", [&](const SystemFigures& s) { return cutoff(s.boxf3); });
  for (size_t i = 0; i < kCompareFrequencies.size(); ++i) {
    const std::string at = Num("%.0f", kCompareFrequencies[i]);
    row("Max SPL " + at + " Hz", [i](const SystemFigures& s) {
      return s.arrangementFigures ? Num("%.1f dB", s.maxSpl[i]) : "-";
    });
  }
  for (size_t i = 0; i < kCompareFrequencies.size(); ++i) {
    const std::string at = Num("%.0f", kCompareFrequencies[i]);
    row("Max pow " + at + " Hz", [i](const SystemFigures& s) {
      return s.arrangementFigures ? Num("%.1f W", s.maxPower[i]) : "-";
    });
  }
  row(metric ? "Excursion (mm)" : "Excursion (in)", [](const SystemFigures& s) {
    if (!s.arrangementFigures) return std::string("-");
    const double x = ShownExcursion(s.excursion / 1000);
    return Num(metric ? "%.2f" : "%.3f", x) + " @" + Num("%.0f", s.excursionAt);
  });
  row("Vent speed %c", [](const SystemFigures& s) {
    if (!s.arrangementFigures || !s.hasVent) return std::string("-");
    return Num("%.2f", s.ventSpeed) + " @" + Num("%.0f", s.ventSpeedAt);
  });
  row("Maximally flat", [](const SystemFigures& s) { return s.maxFlat ? "yes" : "no"; });
  return rows;
}

void CompareSystemsWindow() {
  WindowSpec s;
  s.X1 = 0, s.Y1 = 0, s.X2 = 79, s.Y2 = 24;
  s.Fore = Blue, s.Back = White;
  s.framed = true, s.frameChars = kSingleFrame, s.frameFore = Blue, s.frameBack = White;
  Window w = OpenWindow(s);
  SetTitle(w, " Compare Systems ");
  auto at = [](int x, int y, const std::string& text) {
    SetPosition(x, y);
    WriteText(text);
  };
  for (int i = 0; i < 4; ++i)
    at(17 + 15 * i, 1, std::string("System ") + static_cast<char>('A' + i));
  at(1, 2, std::string(78, static_cast<char>(196)));
  const std::vector<FigureRow> rows = CompareTable(systems);
  int y = 3;
  for (const FigureRow& r : rows) {
    at(2, y, r.name);
    for (int i = 0; i < 4; ++i) at(17 + 15 * i, y, r.values[i]);
    ++y;
  }
  WaitKey();
  CloseWindow(w);
}

}  // namespace woof
