// The text-window facility: a stack of framed windows on the one 80x25 text page. Every operation
// acts on the page at once; the terminal shows the page whenever a key is asked for.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/textpage.h"

namespace woof {

enum Color : uint8_t {
  Black = 0,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  LightGray,
  DarkGray,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  White
};

// Top-left, top, top-right, left, right, bottom-left, bottom, bottom-right, terminator 0.
using FrameChars = std::array<uint8_t, 9>;
extern const FrameChars kSingleFrame;  // 218 196 191 179 179 192 196 217
extern const FrameChars kDoubleFrame;  // 201 205 187 186 186 200 205 188

struct WindowSpec {
  uint16_t X1 = 0, Y1 = 0, X2 = 79, Y2 = 24;  // outer corners, frame included, inclusive
  Color Fore = White, Back = Black;           // colours of the inner area
  bool showCursor = false;
  bool wrapText = false;
  bool startHidden = false;
  bool framed = false;
  FrameChars frameChars = kSingleFrame;
  Color frameFore = White, frameBack = Black;
};

// A framed window at (x1, y1)-(x2, y2), outer corners, whose frame takes the colours of its inner
// area; the cursor hidden and no wrapping until the caller says otherwise.
WindowSpec FramedDef(int x1, int y1, int x2, int y2, Color fore, Color back,
                     const FrameChars& frame = kSingleFrame);

struct WindowObj;           // owned by the facility
using Window = WindowObj*;  // a handle; invalid after CloseWindow

// The window (0,0)-(79,24), White on Black, cursor and wrap on, no frame, present from start-up.
Window FullScreen();

Window OpenWindow(const WindowSpec& def);
void SetTitle(Window w, std::string_view title);  // centred in the top border, cut to inner width
// Writes `text` centred in the bottom border (the documentation pager uses it).
void SetBottomTitle(Window w, std::string_view text);
void SetFrame(Window w, const FrameChars& chars, Color fore, Color back);
void UseWindow(Window w);
void RaiseWindow(Window w);
void HideWindow(Window w);
void ChangeWindow(Window w, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
void CloseWindow(Window w);
Window TopWindow();
bool IsShown(Window w);

// Operations on the output target (the window last used or raised).
void SetPosition(int x, int y);  // 1-based, relative to the inner area
int PositionX();
int PositionY();
void ClearWindow();
void ClearToEnd();
void ShowCursor();
void HideCursor();
void SetTextColour(Color c);
void SetBackColour(Color c);
WindowSpec WindowInfo(Window w);  // the definition, with the current colours in Fore and Back
// Sets the current colours of any window, output target or not.
void SetWindowColours(Window w, Color fore, Color back);
// The output target.
Window OutputWindow();
std::vector<Cell> ReadCells(Window w, int x, int y, int n);
void WriteCells(Window w, int x, int y, const std::vector<Cell>& cells);
void WriteText(std::string_view s);  // CP437 bytes
void WriteChar(uint8_t c);
void WriteNumber(unsigned long n, int width);
void WriteTextAligned(std::string_view s, int width);  // right-aligned; negative width aligns left
void NewLine();

// The page as the user sees it now, with the cursor of the output target.
const TextPage& CurrentPage();
// Copies of the whole page (the 4000-byte saved screen) and putting one back.
TextPage SavePage();
void RestorePage(const TextPage& page);

// Closes every window and blanks the page: the state at program start (tests call it first).
void ResetWindows();

}  // namespace woof
