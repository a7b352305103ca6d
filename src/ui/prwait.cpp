#include "ui/prwait.h"

#include "platform/terminal.h"
#include "ui/colors.h"

namespace woof {

PrintingMessage::~PrintingMessage() {
  if (shown_) CloseWindow(window_);
}

bool PrintingMessage::KeepWaiting(std::chrono::milliseconds elapsed) {
  if (!shown_ && elapsed >= kShowAfter) {
    WindowSpec def;
    def.X1 = 27, def.Y1 = 10, def.X2 = 52, def.Y2 = 14;
    def.Fore = Blue, def.Back = White;
    def.frameFore = Blue, def.frameBack = White;
    def.framed = true;
    def.frameChars = kDoubleFrame;
    def.showCursor = false;
    def.wrapText = false;
    window_ = OpenWindow(def);
    shown_ = true;
    SetTitle(window_, "PRINT");
    SetPosition(7, 1);
    WriteText("Printing...");
    SetPosition(4, 3);
    WriteText("Esc cancels printing");
  }
  // Keys other than Esc typed while the printout waits are dropped, as during any long action.
  Key k;
  if (CurrentTerminal().PollKey(CurrentPage(), k) && k.ch == kEsc && k.scan == 0) cancelled_ = true;
  return !cancelled_;
}

}  // namespace woof
