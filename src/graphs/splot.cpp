#include "graphs/splot.h"

#include <cctype>
#include <string>

#include "platform/window.h"
#include "ui/edit.h"

namespace woof {

PlotSelection plotSelection;

void SetPlotSelection(const std::array<bool, 4>& selected) {
  PlotSelection& p = plotSelection;
  p.plotCount = 0;
  p.plotLetters.fill(' ');
  for (int i = 0; i < 4; ++i) {
    p.plotSelected[i] = selected[i];
    if (!selected[i]) continue;
    p.plotLetters[p.plotCount] = static_cast<char>('A' + i);
    p.plotSystems[p.plotCount] = static_cast<uint8_t>(i);
    ++p.plotCount;
  }
}

void ListSystemsToGraph(int activeSystem) {
  WindowSpec spec;
  spec.showCursor = true;  // the editor shows where the next letter goes
  spec.X1 = 25, spec.Y1 = 3, spec.X2 = 54, spec.Y2 = 5;
  spec.Fore = Black, spec.Back = White;
  spec.framed = true, spec.frameChars = kSingleFrame;
  spec.frameFore = Black, spec.frameBack = White;
  Window w = OpenWindow(spec);
  SetPosition(1, 1);
  WriteText("List systems to graph: ");
  std::string text;
  for (int i = 0; i < 4; ++i)
    if (plotSelection.plotSelected[i]) text += static_cast<char>('A' + i);
  EditText(w, text, 4, " ABCDabcd", 24, 1);
  CloseWindow(w);
  std::array<bool, 4> selected{};
  for (char c : text) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u >= 'A' && u <= 'D') selected[u - 'A'] = true;
  }
  if (activeSystem == 0) selected[0] = true;
  SetPlotSelection(selected);
}

}  // namespace woof
