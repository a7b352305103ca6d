/*
 * Replays scripted keys through three queues that ReadKey empties in order: kept keys, typed-ahead
 * keys, then the next script step. A flush clears only the typed-ahead queue, and the start of a
 * long action moves that queue into the kept one, out of a flush's reach. Polled keys live in a
 * separate queue that ReadKey never touches. The functions at the end turn a page into plain ASCII
 * text.
 */
#include "platform/headless.h"

namespace woof {

void HeadlessTerminal::Push(Key k) {
  steps_.push_back({k});
}

void HeadlessTerminal::PushText(std::string_view text) {
  for (char c : text) Push(CharKey(static_cast<uint8_t>(c)));
}

void HeadlessTerminal::PushBurst(const std::vector<Key>& keys) {
  // ReadKey takes the first key of a step unchecked, so an empty step must never be queued.
  if (!keys.empty()) steps_.push_back(keys);
}

Key HeadlessTerminal::ReadKey(const TextPage& page) {
  lastPage_ = page;
  // Runs before the queues are examined, so a key the hook pushes can satisfy this very read.
  if (onRead) onRead(page);
  if (!kept_.empty()) {
    Key k = kept_.front();
    kept_.pop_front();
    ++keysRead_;
    return k;
  }
  if (!typeAhead_.empty()) {
    Key k = typeAhead_.front();
    typeAhead_.pop_front();
    ++keysRead_;
    return k;
  }
  if (steps_.empty()) throw InputEnded{};
  std::vector<Key> step = std::move(steps_.front());
  steps_.pop_front();
  // A burst of a, b, c returns a now and leaves b and c typed ahead, where a flush can still drop
  // them.
  typeAhead_.insert(typeAhead_.end(), step.begin() + 1, step.end());
  ++keysRead_;
  return step.front();
}

bool HeadlessTerminal::PollKey(const TextPage& page, Key& k) {
  lastPage_ = page;
  ++polls_;
  if (onPoll) onPoll(page);
  if (polled_.empty()) return false;
  k = polled_.front();
  polled_.pop_front();
  return true;
}

Key HeadlessTerminal::ShowRaster(const Raster& raster, const TextPage& page) {
  lastRaster_ = std::make_unique<Raster>(raster);
  return ReadKey(page);
}

void HeadlessTerminal::FlushKeys() {
  keysFlushed_ += static_cast<int>(typeAhead_.size());
  typeAhead_.clear();
}

void HeadlessTerminal::KeepKeysTypedSoFar() {
  // Appended behind keys kept earlier, so typing order survives several long actions.
  kept_.insert(kept_.end(), typeAhead_.begin(), typeAhead_.end());
  typeAhead_.clear();
  if (onLongAction) onLongAction();
}

void HeadlessTerminal::Arrive(const std::vector<Key>& keys) {
  typeAhead_.insert(typeAhead_.end(), keys.begin(), keys.end());
}

size_t HeadlessTerminal::Pending() const {
  // Polled keys are not counted.
  size_t n = kept_.size() + typeAhead_.size();
  for (const auto& s : steps_) n += s.size();
  return n;
}

namespace {

char Printable(uint8_t c) {
  if (c >= 32 && c < 127) return static_cast<char>(c);
  switch (c) {
    case 0:
      return ' ';
    case 179:
    case 186:
      return '|';
    case 196:
      return '-';
    case 205:
      return '=';
    case 218:
    case 191:
    case 192:
    case 217:
    case 201:
    case 187:
    case 200:
    case 188:
      return '+';
    case 251:
      return 'v';
    case 175:
      return '>';
    default:
      return '.';
  }
}

}  // namespace

std::string PrintableRow(const TextPage& page, int y) {
  std::string s;
  for (int x = 0; x < kCols; ++x) s += Printable(page.At(x, y).ch);
  return s;
}

std::string PageText(const TextPage& page, bool withAttrs) {
  std::string out;
  for (int y = 0; y < kRows; ++y) {
    out += PrintableRow(page, y);
    out += '\n';
    if (withAttrs) {
      out += page.RowAttrs(y);
      out += '\n';
    }
  }
  if (page.cursorVisible)
    out += "cursor at column " + std::to_string(page.cursorX) + ", row " +
           std::to_string(page.cursorY) + "\n";
  return out;
}

}  // namespace woof
