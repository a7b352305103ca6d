// A terminal for tests: it shows nothing and replays a script of keys. Each scripted step is
// handed over only when the program asks for a key; the rest of a burst is typed ahead, so a
// flush discards only the keys a test queued on purpose in one burst.
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"

namespace woof {

class HeadlessTerminal : public Terminal {
 public:
  // One step: a single key.
  void Push(Key k);
  // One step per character of `text`.
  void PushText(std::string_view text);
  // One step whose first key is returned; the rest are typed ahead (the next reads return them)
  // until a flush discards them.
  void PushBurst(const std::vector<Key>& keys);

  // Keeps a copy of `page`, calls onRead, then returns the next key; throws InputEnded when the
  // script holds no more keys.
  Key ReadKey(const TextPage& page) override;
  void FlushKeys() override;
  // Keeps the keys typed ahead so far from the next flush, then calls onLongAction.
  void KeepKeysTypedSoFar() override;
  // Keys that arrive now, typed ahead of the next read (from onLongAction: during the action).
  void Arrive(const std::vector<Key>& keys);
  // Keeps a copy of `page`, calls onPoll, then hands over the next key of those pushed with
  // PushPolled.
  bool PollKey(const TextPage& page, Key& k) override;
  // A key that arrives while a long action runs: only PollKey hands it over.
  void PushPolled(Key k) { polled_.push_back(k); }
  int Polls() const { return polls_; }
  int Colours() const override { return colours_; }
  // Keeps a copy of the graphics screen, then waits for a key as ReadKey does.
  Key ShowRaster(const Raster& raster, const TextPage& page) override;
  // The graphics screen of the last ShowRaster; nullptr before the first.
  const Raster* LastRaster() const { return lastRaster_.get(); }

  void SetColours(int n) { colours_ = n; }
  // The page as it was shown at the last ReadKey.
  const TextPage& LastPage() const { return lastPage_; }
  // Keys handed to the program, keys discarded by flushes, and scripted keys still waiting.
  int KeysRead() const { return keysRead_; }
  int KeysFlushed() const { return keysFlushed_; }
  size_t Pending() const;

  // Called with the page at every ReadKey, before the key is taken from the script (a hook may
  // push further keys).
  std::function<void(const TextPage&)> onRead;
  // Called when a long action begins (a hook may make keys arrive during it).
  std::function<void()> onLongAction;
  // Called with the page at every PollKey, before a polled key is taken (a hook may push one, or
  // throw InputEnded as a terminal asked to end does).
  std::function<void(const TextPage&)> onPoll;

 private:
  std::deque<std::vector<Key>> steps_;
  std::deque<Key> kept_;  // typed before a long action began: no flush discards them
  std::deque<Key> typeAhead_;
  std::deque<Key> polled_;
  int polls_ = 0;
  TextPage lastPage_;
  std::unique_ptr<Raster> lastRaster_;
  int colours_ = 16;
  int keysRead_ = 0;
  int keysFlushed_ = 0;
};

// The page as 25 text rows, box characters shown as ASCII look-alikes; with attributes, each row
// is followed by its attribute row (two hex digits a cell). For readable failure messages.
std::string PageText(const TextPage& page, bool withAttrs = false);
// One row with the same character mapping.
std::string PrintableRow(const TextPage& page, int y);

}  // namespace woof
