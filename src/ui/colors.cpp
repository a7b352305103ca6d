#include "ui/colors.h"

#include "ui/video.h"

namespace woof {

void SwapColours(Window w) {
  const WindowSpec s = WindowInfo(w);
  SetWindowColours(w, s.Back, s.Fore);
}

void ResetScreen() {
  RaiseWindow(FullScreen());
  SetTextColour(LightGray);
  SetBackColour(Black);
  SetBlink(true);
  ClearWindow();
  ShowCursor();
}

}  // namespace woof
