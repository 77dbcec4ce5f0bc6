#include "console/key_decoder.h"

#include <array>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/key_codes.h"

namespace filedesk {

namespace {

constexpr std::uint8_t kCtrlC = 3;
constexpr std::uint8_t kDel = 127;  // what most terminals send for Backspace
constexpr std::size_t kMaxSequence = 32;

// Modifier numbers of xterm-style sequences ("ESC [ 1 ; 5 C" is Ctrl-Right).
enum class Modifier { kNone, kShift, kAlt, kCtrl, kOther };

Modifier ModifierOf(int param) {
  switch (param) {
    case 0:
    case 1: return Modifier::kNone;
    case 2: return Modifier::kShift;
    case 3: return Modifier::kAlt;
    case 5: return Modifier::kCtrl;
    default: return Modifier::kOther;
  }
}

// Scan codes of the cursor block: plain (Shift gives the same), with Ctrl, with Alt.
struct NavScans {
  std::uint8_t Plain, Ctrl, Alt;
};
// clang-format off
constexpr NavScans kUp{kScanUp, kScanCtrlUp, kScanAltUp},
    kDown{kScanDown, kScanCtrlDown, kScanAltDown},
    kLeft{kScanLeft, kScanCtrlLeft, kScanAltLeft},
    kRight{kScanRight, kScanCtrlRight, kScanAltRight},
    kHome{kScanHome, kScanCtrlHome, kScanAltHome}, kEnd{kScanEnd, kScanCtrlEnd, kScanAltEnd},
    kPgUp{kScanPgUp, kScanCtrlPgUp, kScanAltPgUp}, kPgDn{kScanPgDn, kScanCtrlPgDn, kScanAltPgDn},
    kInsert{kScanInsert, kScanCtrlInsert, kScanAltInsert},
    kDelete{kScanDelete, kScanCtrlDelete, kScanAltDelete};
// clang-format on

// 0 for a key with that modifier that the PC keyboard has no code for.
std::uint8_t NavScan(const NavScans& key, Modifier mod) {
  switch (mod) {
    case Modifier::kNone:
    case Modifier::kShift: return key.Plain;
    case Modifier::kCtrl: return key.Ctrl;
    case Modifier::kAlt: return key.Alt;
    default: return 0;
  }
}

// Function keys 1 to 12 with a modifier.
std::uint8_t FunctionScan(int n, Modifier mod) {
  if (n < 1 || n > 12) return 0;
  if (n <= 10) {
    switch (mod) {
      case Modifier::kNone: return FunctionKeyScan(kScanF1, n);
      case Modifier::kShift: return FunctionKeyScan(kScanShiftF1, n);
      case Modifier::kCtrl: return FunctionKeyScan(kScanCtrlF1, n);
      case Modifier::kAlt: return FunctionKeyScan(kScanAltF1, n);
      default: return 0;
    }
  }
  const int k = n - 11;  // F11 0, F12 1
  switch (mod) {
    case Modifier::kNone: return static_cast<std::uint8_t>(kScanF11 + k);
    case Modifier::kShift: return static_cast<std::uint8_t>(kScanShiftF11 + k);
    case Modifier::kCtrl: return static_cast<std::uint8_t>(kScanCtrlF11 + k);
    case Modifier::kAlt: return static_cast<std::uint8_t>(kScanAltF11 + k);
    default: return 0;
  }
}

// Keys sent as "ESC [ n ~": the number to the key.
// clang-format off
std::uint8_t TildeScan(int n, Modifier mod) {
  switch (n) {
    case 1:
    case 7: return NavScan(kHome, mod);
    case 2: return NavScan(kInsert, mod);
    case 3: return NavScan(kDelete, mod);
    case 4:
    case 8: return NavScan(kEnd, mod);
    case 5: return NavScan(kPgUp, mod);
    case 6: return NavScan(kPgDn, mod);
    case 11: case 12: case 13: case 14: case 15: return FunctionScan(n - 10, mod);
    case 17: case 18: case 19: case 20: case 21: return FunctionScan(n - 11, mod);
    case 23: case 24: return FunctionScan(n - 12, mod);
    default: return 0;
  }
}

// Keys sent as "ESC [ x" or "ESC O x" with a final letter.
std::uint8_t LetterScan(std::uint8_t final_byte, Modifier mod) {
  switch (final_byte) {
    case 'A': return NavScan(kUp, mod);
    case 'B': return NavScan(kDown, mod);
    case 'C': return NavScan(kRight, mod);
    case 'D': return NavScan(kLeft, mod);
    case 'H': return NavScan(kHome, mod);
    case 'F': return NavScan(kEnd, mod);
    case 'P': case 'Q': case 'R': case 'S': return FunctionScan(final_byte - 'P' + 1, mod);
    default: return 0;
  }
}
// clang-format on

// Alt with a letter, digit, '-' or '=' gives the scan code of that key.
std::uint8_t AltScan(std::uint8_t byte) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr std::uint8_t kRowStart[] = {kScanAltQ, kScanAltA, kScanAltZ};
  const std::uint8_t lower = (byte >= 'A' && byte <= 'Z') ? byte + 32 : byte;
  for (int r = 0; r < 3; ++r) {
    const auto at = kRows[r].find(static_cast<char>(lower));
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(kRowStart[r] + at);
  }
  if (byte >= '1' && byte <= '9') return static_cast<std::uint8_t>(kScanAlt1 + byte - '1');
  if (byte == '0') return kScanAlt0;
  if (byte == '-') return kScanAltMinus;
  if (byte == '=') return kScanAltEquals;
  return 0;
}

// The keypad in application mode ("ESC O p" is 0 and so on).
std::uint8_t KeypadChar(std::uint8_t final_byte) {
  static constexpr std::string_view kKeypad = "*+,-./0123456789";  // 'j' to 'y'
  if (final_byte == 'M') return kKeyEnter;
  if (final_byte == 'X') return '=';
  if (final_byte >= 'j' && final_byte <= 'y')
    return static_cast<std::uint8_t>(kKeypad[final_byte - 'j']);
  return 0;
}

std::vector<int> Params(std::string_view text) {
  std::vector<int> params(1, 0);
  for (char c : text) {
    if (c == ';') {
      params.push_back(0);
    } else if (c >= '0' && c <= '9') {
      if (params.back() < 10000) params.back() = params.back() * 10 + (c - '0');
    }
  }
  return params;
}

}  // namespace

void KeyDecoder::Feed(std::uint8_t byte, Millis now) {
  Expire(now);
  last_byte_ = now;
  if (EndsSequence(byte)) {
    // A control byte is part of no key's sequence: the sequence was cut short
    // and is dropped, and the byte is read as itself (Esc then Ctrl-C breaks).
    Finish();
    FeedGround(byte);
    return;
  }
  switch (state_) {
    case State::kGround: FeedGround(byte); break;
    case State::kEscape: FeedEscape(byte); break;
    case State::kCsi: FeedCsi(byte); break;
    case State::kSs3:
      if (byte >= '0' && byte <= '9' && sequence_.size() < kMaxSequence) {
        sequence_ += static_cast<char>(byte);  // a modifier, as in "ESC O 2 P"
        return;
      }
      Finish();
      if (const auto scan = LetterScan(byte, ModifierOf(Params(sequence_)[0])))
        PushScan(scan);
      else if (const auto ch = KeypadChar(byte))
        Push(ch);
      break;
    case State::kLinuxFKey:
      Finish();
      if (byte >= 'A' && byte <= 'E') PushScan(FunctionScan(byte - 'A' + 1, Modifier::kNone));
      break;
    case State::kMouse:
      if (--expected_ <= 0) Finish();
      break;
    case State::kUtf8: FeedUtf8(byte); break;
  }
}

bool KeyDecoder::EndsSequence(std::uint8_t byte) const {
  if (byte >= 0x20 || state_ == State::kGround) return false;
  return !(state_ == State::kEscape && byte == kKeyEsc);  // Esc Esc: see FeedEscape
}

void KeyDecoder::FeedGround(std::uint8_t byte) {
  if (byte == kKeyEsc) {
    state_ = State::kEscape;
  } else if (byte == kCtrlC) {
    break_seen_ = true;
  } else if (byte == 0) {
    PushScan(kScanCtrlAt);  // Ctrl-@, as the PC keyboard gives it
  } else if (byte == kDel) {
    Push(kKeyBackspace);  // the Backspace key
  } else if (byte < 0x80) {
    Push(byte);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    state_ = State::kUtf8;
    sequence_.assign(1, static_cast<char>(byte));
    expected_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
  }
  // Any other byte cannot start a character and is dropped.
}

void KeyDecoder::FeedEscape(std::uint8_t byte) {
  if (byte == '[') {
    state_ = State::kCsi;
    sequence_.clear();
  } else if (byte == 'O') {
    state_ = State::kSs3;
    sequence_.clear();
  } else if (byte == kKeyEsc) {
    Push(kKeyEsc);  // the first Esc stood alone; the second may begin a sequence
  } else {
    Finish();
    if (const auto scan = AltScan(byte)) PushScan(scan);
  }
}

void KeyDecoder::FeedCsi(std::uint8_t byte) {
  if (sequence_.empty() && byte == '[') {
    state_ = State::kLinuxFKey;
  } else if (byte >= 0x20 && byte <= 0x3F) {
    if (sequence_.size() < kMaxSequence) sequence_ += static_cast<char>(byte);
  } else if (byte >= 0x40 && byte <= 0x7E) {
    FinishCsi(byte);
  } else {
    // Not part of any sequence: the sequence was cut short; the byte is a key.
    Finish();
    FeedGround(byte);
  }
}

void KeyDecoder::FinishCsi(std::uint8_t final_byte) {
  Finish();
  if (final_byte == 'M' && sequence_.empty()) {
    state_ = State::kMouse;  // a mouse report: three more bytes
    expected_ = 3;
    return;
  }
  if (!sequence_.empty() && (sequence_[0] < '0' || sequence_[0] > ';')) return;  // private forms
  const std::vector<int> params = Params(sequence_);
  const Modifier mod = ModifierOf(params.size() > 1 ? params[1] : 0);
  std::uint8_t scan = 0;
  if (final_byte == '~')
    scan = TildeScan(params[0], mod);
  else if (final_byte == 'Z')
    scan = kScanShiftTab;
  else
    scan = LetterScan(final_byte, mod);
  if (scan) PushScan(scan);
}

void KeyDecoder::FeedUtf8(std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    Finish();
    FeedGround(byte);
    return;
  }
  sequence_ += static_cast<char>(byte);
  if (--expected_ > 0) return;
  Finish();
  const auto text = Utf8ToCp437(sequence_);
  if (text && text->size() == 1) Push(static_cast<std::uint8_t>((*text)[0]));
}

void KeyDecoder::PushScan(std::uint8_t scan) {
  Push(kExtendedPrefix);
  Push(scan);
}

void KeyDecoder::Expire(Millis now) {
  const auto deadline = Deadline();
  if (!deadline || now < *deadline) return;
  if (state_ == State::kEscape) Push(kKeyEsc);
  Finish();  // a sequence cut short is dropped whole
}

std::optional<KeyDecoder::Millis> KeyDecoder::Deadline() const {
  switch (state_) {
    case State::kGround: return std::nullopt;
    case State::kEscape: return last_byte_ + kEscTimeout;
    default: return last_byte_ + kSequenceTimeout;
  }
}

std::uint8_t KeyDecoder::PopKey() {
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace filedesk
