// One keystroke as the PC keyboard reports it: a character code and a scan code. A character code
// of 0 marks an extended key, told apart by its scan code.
#pragma once
#include <cstdint>

namespace woof {

struct Key {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

// Character codes.
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kCtrlC = 3;
constexpr uint8_t kCtrlY = 25;
constexpr uint8_t kCtrlZ = 26;

// Scan codes of the extended keys the program handles.
constexpr uint8_t kScanF1 = 59;
constexpr uint8_t kScanHome = 71;
constexpr uint8_t kScanUp = 72;
constexpr uint8_t kScanPgUp = 73;
constexpr uint8_t kScanLeft = 75;
constexpr uint8_t kScanRight = 77;
constexpr uint8_t kScanEnd = 79;
constexpr uint8_t kScanDown = 80;
constexpr uint8_t kScanPgDn = 81;
constexpr uint8_t kScanIns = 82;
constexpr uint8_t kScanDel = 83;

constexpr Key CharKey(uint8_t c) {
  return Key{c, 0};
}
constexpr Key ScanKey(uint8_t s) {
  return Key{0, s};
}

}  // namespace woof
