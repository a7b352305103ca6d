#include "ui/video.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "platform/window.h"
#include "print/printer.h"
#include "print/prtext.h"
#include "ui/msg.h"
#include "ui/prwait.h"

namespace woof {

VideoInfo videoInfo;

namespace {
TextPage savedScreen;
}

VideoInfo VideoInfoFor(Adapter adapter, bool colourMonitor) {
  VideoInfo v;  // the defaults every row starts from
  v.colourMonitor = colourMonitor;
  switch (adapter) {
    case Adapter::VGA:
      v.graphicsMode = colourMonitor ? 18 : 17;
      v.colours = colourMonitor ? 16 : 2;
      v.displayCode = 7;
      break;
    case Adapter::MCGA:
      v.graphicsMode = 17;
      v.colours = 2;
      v.displayCode = 6;
      break;
    case Adapter::EGA:
      v.graphicsMode = colourMonitor ? 16 : 15;
      v.heightPx = 350;
      v.colours = colourMonitor ? 16 : 2;
      v.charHeight = 14;
      v.textRows = 24;
      v.displayCode = colourMonitor ? 5 : 4;
      break;
    case Adapter::CGA:
      v.graphicsMode = 6;
      v.heightPx = 200;
      v.colours = 2;
      v.charHeight = 8;
      v.textRows = 25;
      v.displayCode = 1;
      v.egaOrBetter = false;
      v.modePort = 0x3D8;
      break;
    case Adapter::Hercules:
      v.graphicsMode = 8;
      v.widthPx = 720;
      v.heightPx = 348;
      v.colours = 2;
      v.charHeight = 14;
      v.textRows = 24;
      v.textMode = 7;
      v.displayCode = 9;
      v.egaOrBetter = false;
      v.colourMonitor = false;
      break;
    case Adapter::MDA:
      v.graphicsMode = -1;
      v.colours = 0;
      v.charHeight = 0;
      v.textRows = 0;
      v.textMode = 7;
      v.displayCode = 0;
      v.graphicsAvailable = false;
      v.egaOrBetter = false;
      break;
    case Adapter::Other:
      v.graphicsMode = -1;
      v.colours = 2;
      v.charHeight = 8;
      v.textRows = 0;
      v.displayCode = 0;
      v.graphicsAvailable = false;
      v.colourMonitor = false;
      break;
  }
  return v;
}

void DetectVideo() {
  // A terminal that shows sixteen colours or more plays the part of a VGA with a colour monitor.
  // Eight colours are a colour screen: the terminal shows the bright eight as the basic ones in
  // bold, so each system keeps its own colour on the graphs.
  videoInfo = VideoInfoFor(Adapter::VGA, CurrentTerminal().Colours() >= 8);
}

void SaveTextScreen() {
  savedScreen = SavePage();
}

void RestoreTextScreen() {
  RestorePage(savedScreen);
}

const TextPage& SavedTextScreen() {
  return savedScreen;
}

void SetBlink(bool) {}

bool PrinterReady() {
  return CurrentPrinter().Ready(nullptr);
}

namespace {

void ShowPrinterNotReady(const std::string& why) {
  ShowError(why.empty() ? "Printer not ready!" : "Printer not ready!\r" + why);
}

}  // namespace

void PrintScreenRows(int first, int last, bool formFeed, const PrinterDriver* driver) {
  // The rows as they are before any message window covers them.
  SaveTextScreen();
  first = std::clamp(first, 1, kRows);
  last = std::clamp(last, 1, kRows);
  std::vector<std::string> rows;
  for (int r = first; r <= last; ++r) {
    std::string row;
    for (int x = 0; x < kCols; ++x) row += static_cast<char>(savedScreen.At(x, r - 1).ch);
    rows.push_back(std::move(row));
  }
  TextPrintout page;
  std::string why;
  if (!driver) {
    page.bytes = TextPageEscP(rows, formFeed);
  } else if (!EncodeTextPage(rows, formFeed, *driver, page, &why)) {
    ShowError("Printing failed!\r" + why);
    return;
  }

  bool ready = false, sent = false, cancelled = false;
  {
    // The message and Esc while the spooler is asked and while it takes the printout; it is
    // gone before any message about the outcome.
    PrintingMessage waiting;
    ready = CurrentPrinter().Ready(&why, &waiting);
    if (ready) sent = CurrentPrinter().Send(page.bytes, page.raw, &why, &waiting);
    cancelled = waiting.Cancelled();
  }
  if (!ready && !cancelled) {
    ShowPrinterNotReady(why);
  } else if (!sent) {
    ShowError(why.empty() ? "Printing failed!" : "Printing failed!\r" + why);
  }
}

GraphMetrics GetGraphMetrics() {
  return GraphMetrics{videoInfo.colours, videoInfo.textRows, videoInfo.charHeight};
}

}  // namespace woof
