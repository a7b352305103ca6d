// The seam between the program and whatever shows its screen and reads its keys. The real one
// drives a terminal through ncursesw; the headless one replays scripted keys for tests.
#pragma once
#include "platform/keys.h"
#include "platform/raster.h"
#include "platform/textpage.h"

namespace woof {

// Thrown by a terminal whose input has ended for good (a script ran out of keys, the real
// terminal was hung up). The program unwinds to its top level and ends cleanly.
struct InputEnded {};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows `page` (only what changed since the last call needs to be sent) and waits for one key.
  virtual Key ReadKey(const TextPage& page) = 0;
  // Discards keys typed ahead: at the end of a long action, the keys that arrived while it ran.
  virtual void FlushKeys() = 0;
  // A long action begins: the keys that have arrived so far are kept for the reads after it, and
  // the FlushKeys at its end discards only those that come later.
  virtual void KeepKeysTypedSoFar() {}
  // Shows `page` and hands over a key that is already waiting, without waiting for one: what a
  // long action (a database load) calls now and then to show its progress and see whether Esc
  // cancels it. False when no key is waiting. Throws InputEnded as ReadKey does (SIGTERM, SIGHUP,
  // a closed input), so that a long action ends with the program.
  virtual bool PollKey(const TextPage& page, Key& k) {
    (void)page;
    (void)k;
    return false;
  }
  // Number of colours the terminal can show (16 or more counts as a colour adapter).
  virtual int Colours() const = 0;
  // Shows the graphics screen in place of the text page and waits for one key. `page` is what
  // the text screen holds meanwhile (a terminal that cannot show images may fall back to it).
  virtual Key ShowRaster(const Raster& raster, const TextPage& page) {
    (void)raster;
    return ReadKey(page);
  }
};

// The terminal the keyboard reads from. There is always one: until a real or scripted terminal is
// installed, a terminal whose input has already ended stands in.
Terminal& CurrentTerminal();
void SetTerminal(Terminal* t);  // nullptr reinstalls the stand-in

}  // namespace woof
