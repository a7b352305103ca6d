#include "graphs/grdata.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace woof {

bool IsUserGraph(GraphKind kind) {
  return (kind >= RelativeResponse && kind <= StepResponse) || kind == SeparateResponse;
}

namespace {

// Which curves a graph holds, before any is computed.
void PlanGraph(GraphData& g, const PlotSelection& sel, const std::array<SystemRecord, 4>& systems) {
  FrameInfo& info = g.info;
  const int n = std::min<int>(sel.plotCount, kMaxCurves);
  info.letters = sel.plotLetters;
  if (n > 1) {
    info.curveCount = n;
    for (int i = 0; i < n; ++i) g.curves[i] = {std::min<int>(sel.plotSystems[i], 3), g.kind};
    return;
  }
  const int s = std::min<int>(sel.plotSystems[0], 3);
  const SystemRecord& r = systems[s];
  auto curves = [&](std::initializer_list<GraphKind> kinds, LegendStyle style) {
    int i = 0;
    for (GraphKind k : kinds) g.curves[i++] = {s, k};
    info.curveCount = i;
    info.style = style;
  };
  const bool equalised = r.eq.order != 0;
  const GraphKind kind = g.kind;
  if (kind == SeparateResponse) {
    if (r.box.kind == kClosed)
      curves({RelativeResponse, SeparateResponse, LeakageRaised}, LegendStyle::SeparateClosed);
    else
      curves({RelativeResponse, SeparateResponse, VentPrResponse, LeakageRaised},
             r.box.kind == kVented ? LegendStyle::SeparateVented : LegendStyle::SeparatePassiveRad);
  } else if (kind == RelativeResponse && equalised) {
    curves({RelativeResponse, BoxMagnitude, EqMagnitude}, LegendStyle::Equalised);
  } else if (kind == PhaseResponse && equalised) {
    curves({PhaseResponse, BoxPhase, EqPhase}, LegendStyle::Equalised);
  } else {
    curves({kind}, LegendStyle::Plain);
  }
}

void AppendNumber(double v, std::string& out) {
  char b[32];
  const auto [end, ec] = std::to_chars(b, b + sizeof b, v);
  if (ec == std::errc()) out.append(b, end);
}

// A CSV field, quoted when it holds a comma, a quote or a line break.
void AppendField(std::string_view s, std::string& out) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += s;
    return;
  }
  out += '"';
  for (const char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

GraphData ComputeGraph(GraphKind kind, const PlotSelection& sel,
                       const std::array<SystemRecord, 4>& systems,
                       const DriverTolerances& tolerances) {
  GraphData g;
  g.kind = kind;
  PlanGraph(g, sel, systems);
  const int n = g.info.curveCount;
  for (int c = 0; c < n; ++c) {
    g.drawn[c] = FillCurveValues(systems[g.curves[c].system], g.curves[c].kind, g.values[c]);
    if (kind != StepResponse) continue;
    const double overshoot = g.drawn[c] ? StepOvershoot(g.values[c]) : 0;
    g.info.overshootKnown[c] = g.drawn[c] && std::isfinite(overshoot);
    g.info.overshootPercent[c] = overshoot;
  }
  // One system's overshoot goes in the title; several go in the legend, each by its system.
  if (kind == StepResponse && n > 1) g.info.style = LegendStyle::StepOvershoots;
  if (tolerances.Any() && HasToleranceBand(kind)) {
    const std::vector<DriverSample> samples = ToleranceSamples(tolerances, kBandDrivers);
    for (int c = 0; c < n; ++c) {
      if (!g.drawn[c] || g.curves[c].kind != kind) continue;
      g.banded[c] =
          ToleranceBand(systems[g.curves[c].system], kind, tolerances, samples, g.bands[c]);
      if (g.banded[c]) g.info.bandDrivers = static_cast<int>(samples.size());
      g.info.bandRelative = kind == RelativeResponse;
    }
  }
  return g;
}

CurveRows RowsOf(const CurveValues& v, GraphKind kind) {
  const bool separate = kind == SeparateResponse || kind == LeakageRaised || kind == VentPrResponse;
  const GraphKind scale = separate ? RelativeResponse : kind;
  CurveRows rows{};
  for (int k = 0; k < kGridPoints; ++k) rows[k] = ValueToRow(v[k], scale);
  return rows;
}

void DrawGraphOn(Canvas& c, const GraphData& g) {
  std::array<CurveRows, kMaxCurves> rows{};
  for (int i = 0; i < g.info.curveCount && i < kMaxCurves; ++i)
    if (g.drawn[i]) rows[i] = RowsOf(g.values[i], g.curves[i].kind);
  DrawFrame(c, g.kind, g.info);
  for (int i = 0; i < g.info.curveCount && i < kMaxCurves; ++i)
    if (g.banded[i])
      DrawBand(c, i + 1, RowsOf(g.bands[i].lo, g.kind), RowsOf(g.bands[i].hi, g.kind));
  DrawCurves(c, g.info.curveCount, rows, g.drawn);
}

double PointAbscissa(GraphKind graph, int k) {
  if (graph == StepResponse) return 50.0 * k / (kGridPoints - 1);
  return GridFrequency(k);
}

double AxisValue(GraphKind graph, double engineValue) {
  return graph == GroupDelay ? engineValue * 1000 : engineValue;
}

std::string LegendName(const FrameInfo& info, int i) {
  std::string s(LegendLabel(info, i));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string GraphCsv(const GraphData& g) {
  std::string out = g.kind == StepResponse ? "ms" : "Hz";
  const int n = std::clamp(g.info.curveCount, 0, kMaxCurves);
  for (int c = 0; c < n; ++c) {
    if (!g.drawn[c]) continue;
    const std::string name = LegendName(g.info, c + 1);
    out += ',';
    AppendField(name, out);
    if (!g.banded[c]) continue;
    out += ',';
    AppendField(name + " min", out);
    out += ',';
    AppendField(name + " max", out);
  }
  out += '\n';
  for (int k = 0; k < kGridPoints; ++k) {
    AppendNumber(PointAbscissa(g.kind, k), out);
    for (int c = 0; c < n; ++c) {
      if (!g.drawn[c]) continue;
      out += ',';
      AppendNumber(AxisValue(g.kind, g.values[c][k]), out);
      if (!g.banded[c]) continue;
      out += ',';
      AppendNumber(AxisValue(g.kind, g.bands[c].lo[k]), out);
      out += ',';
      AppendNumber(AxisValue(g.kind, g.bands[c].hi[k]), out);
    }
    out += '\n';
  }
  return out;
}

std::string CursorPositionText(GraphKind graph, int k) {
  k = std::clamp(k, 0, kGridPoints - 1);
  char buf[32];
  std::snprintf(buf, sizeof buf, graph == StepResponse ? "%.1f ms" : "%.1f Hz",
                PointAbscissa(graph, k));
  return buf;
}

std::string CursorValueText(GraphKind graph, double value) {
  const char* unit = " dB";  // the responses
  int decimals = 2;
  switch (graph) {
    case PhaseResponse:
    case CoilPhase:
    case BoxPhase:
    case EqPhase:
      unit = " deg", decimals = 1;
      break;
    case CoilMagnitude:
      unit = " ohms";
      break;
    case GroupDelay:
      unit = " ms";
      break;
    case MaxInputPower:
      unit = " W", decimals = 1;
      break;
    case MaxLinearSpl:
      decimals = 1;
      break;
    case DriverExcursion:
    case PrExcursion:
      unit = " mm";
      break;
    case VentAirSpeed:
      unit = " %c";
      break;
    case StepResponse:
      unit = "", decimals = 3;
      break;
    default:
      break;
  }
  // The most negative finite number stands for a zero modulus; nothing that large is shown.
  if (!(std::fabs(value) < 1e6)) return "off scale";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f%s", decimals, value, unit);
  return buf;
}

void DrawValueCursor(Canvas& c, const GraphData& g, int k) {
  const GraphLayout& L = Layout();
  k = std::clamp(k, 0, kGridPoints - 1);
  constexpr uint8_t kCursorColour = 15;
  c.SetClip(L.pointX[0], L.top, L.pointX[kGridPoints - 1], L.bottom);
  c.SetLinePattern(0xF0F0);  // dashed, unlike the dotted grid
  c.Line(L.pointX[k], L.top, L.pointX[k], L.bottom, kCursorColour);
  c.SetLinePattern(0xFFFF);
  c.SetClip(0, 0, Canvas::kWidth - 1, Canvas::kHeight - 1);
  const int row = L.xLabelRow + 1;
  auto text = [&c, row](int col, uint8_t colour, const std::string& s) {
    c.SetTextColour(colour);
    c.SetTextPosition(row, col);
    c.Text(s);
  };
  const std::string at = CursorPositionText(g.kind, k) + ":";
  text(2, kCursorColour, at);
  int col = 2 + static_cast<int>(at.size()) + 2;
  const int n = std::clamp(g.info.curveCount, 0, kMaxCurves);
  for (int i = 0; i < n; ++i) {
    if (!g.drawn[i]) continue;
    std::string label = LegendName(g.info, i + 1);
    if (label.rfind("RL", 0) == 0) label = "RL+20dB";  // the legend's long leakage label
    const std::string s = label + " " + CursorValueText(g.kind, AxisValue(g.kind, g.values[i][k]));
    if (col + static_cast<int>(s.size()) - 1 > Canvas::kWidth / Canvas::kCharWidth) break;
    text(col, L.curveColour[i], s);
    col += static_cast<int>(s.size()) + 2;
  }
}

}  // namespace woof
