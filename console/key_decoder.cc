#include "console/key_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "console/key_codes.h"

namespace filedesk {

namespace {

constexpr std::uint8_t kCtrlC = 3;
constexpr std::uint8_t kDel = 127;  // what most terminals send for Backspace
constexpr std::size_t kMaxSequence = 32;

constexpr std::uint8_t kBel = 7;
constexpr std::uint8_t kStringTerminator = 0x9C;  // ST, the 8-bit form of ESC backslash

// Modifier numbers of xterm-style sequences ("ESC [ 1 ; 5 C" is Ctrl-Right):
// one more than the sum of Shift 1, Alt 2, Ctrl 4 and Meta 8. An Esc before
// the sequence adds Alt, as rxvt sends it.
enum class Modifier { kNone, kShift, kAlt, kCtrl, kOther };

Modifier ModifierOf(int param, bool alt) {
  int bits = param > 1 ? param - 1 : 0;
  if (alt) bits |= 2;
  switch (bits) {
    case 0: return Modifier::kNone;
    case 1: return Modifier::kShift;
    case 2: return Modifier::kAlt;
    case 4: return Modifier::kCtrl;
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

// The bytes after ESC that begin a string sequence: DCS, SOS, OSC, PM, APC.
bool IsStringIntroducer(std::uint8_t byte) {
  return byte == 'P' || byte == 'X' || byte == ']' || byte == '^' || byte == '_';
}

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }
bool IsUtf8Lead(std::uint8_t byte) { return byte >= 0xC2 && byte <= 0xF4; }
int ContinuationsAfter(std::uint8_t lead) { return lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1; }

// Parameters a key's sequence can have: digits and semicolons, not too many.
// Anything else (a private marker such as '<' or '?', an intermediate byte, a
// colon) belongs to a report, a mouse event or a key protocol we do not know.
bool AreKeyParams(std::string_view text) {
  if (text.size() > kMaxSequence) return false;
  return std::ranges::all_of(text, [](char c) { return c == ';' || (c >= '0' && c <= '9'); });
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

KeyDecoder::Millis KeyDecoder::EscapeDelayFrom(const char* escdelay) {
  if (!escdelay || !*escdelay) return kDefaultEscapeDelay;
  Millis value = 0;
  for (const char* c = escdelay; *c; ++c) {
    if (*c < '0' || *c > '9') return kDefaultEscapeDelay;  // not a number
    if (value <= kMaxEscapeDelay) value = value * 10 + (*c - '0');
  }
  return value;  // the constructor holds it to the bounds
}

KeyDecoder::KeyDecoder(Millis escape_delay)
    : escape_delay_(std::clamp(escape_delay, kMinEscapeDelay, kMaxEscapeDelay)) {}

KeyDecoder::Millis KeyDecoder::SequenceTimeout() const {
  return std::max(escape_delay_, kMinSequenceTimeout);
}

void KeyDecoder::Feed(std::uint8_t byte, Millis now) {
  Expire(now);
  last_byte_ = now;
  if (byte == kCtrlC) {
    // The break, wherever it comes. It cuts short a key's sequence; a string
    // goes on to its end, so that its remaining bytes are not read as keys.
    break_seen_ = true;
    if (state_ != State::kString) Finish();
    return;
  }
  if (state_ == State::kString) return FeedString(byte);
  if (EndsSequence(byte)) {
    // A control byte is part of no key's sequence: the sequence was cut short
    // and is dropped, and the byte is read as itself.
    Finish();
    FeedGround(byte);
    return;
  }
  switch (state_) {
    case State::kGround: FeedGround(byte); break;
    case State::kEscape: FeedEscape(byte); break;
    case State::kCsi: FeedCsi(byte); break;
    case State::kSs3: FeedSs3(byte); break;
    case State::kLinuxFKey: FeedLinuxFKey(byte); break;
    case State::kMouse: FeedMouse(byte); break;
    case State::kUtf8: FeedUtf8(byte); break;
    case State::kString: break;
  }
}

bool KeyDecoder::EndsSequence(std::uint8_t byte) const {
  if (byte >= 0x20 || state_ == State::kGround) return false;
  if (state_ == State::kMouse && byte == 0) return false;  // a coordinate past 223
  return !(state_ == State::kEscape && byte == kKeyEsc);   // Esc Esc: see FeedEscape
}

void KeyDecoder::FeedGround(std::uint8_t byte) {
  if (byte == kKeyEsc) {
    Begin(State::kEscape);
  } else if (byte == 0) {
    PushScan(kScanCtrlAt);  // Ctrl-@, as the PC keyboard gives it
  } else if (byte == kDel) {
    Push(kKeyBackspace);  // the Backspace key
  } else if (byte < 0x80) {
    Push(byte);
  } else if (byte <= 0x9F) {
    FeedC1(byte);
  } else if (IsUtf8Lead(byte)) {
    BeginUtf8(byte, true);
  }
  // Any other byte cannot start a character and is dropped.
}

// A C1 control, as a raw byte or UTF-8 encoded: the 8-bit form of ESC and the
// byte 0x40 below it. Only those that begin a sequence matter; the rest are no
// keys.
void KeyDecoder::FeedC1(std::uint8_t byte) {
  const auto escaped = static_cast<std::uint8_t>(byte - 0x40);
  if (escaped != '[' && escaped != 'O' && !IsStringIntroducer(escaped)) return;
  Begin(State::kEscape);
  FeedEscape(escaped);
}

void KeyDecoder::FeedEscape(std::uint8_t byte) {
  if (byte == '[' || byte == 'O') {
    state_ = byte == '[' ? State::kCsi : State::kSs3;  // Alt stays as it is
    sequence_.clear();
    return;
  }
  if (byte == kKeyEsc) {
    // Esc Esc: either a key's sequence with Alt follows, or the first stood alone.
    if (alt_) Push(kKeyEsc);
    alt_ = true;
    return;
  }
  if (alt_) {
    Push(kKeyEsc);  // no key's sequence followed the two: the first stood alone
    alt_ = false;
  }
  if (IsStringIntroducer(byte)) {
    BeginString();
  } else if (IsUtf8Lead(byte)) {
    BeginUtf8(byte, false);  // Alt with a character: the PC keyboard has no code
  } else {
    Finish();
    if (byte >= 0x80) return FeedGround(byte);  // a C1 control or a stray byte
    if (const auto scan = AltScan(byte)) PushScan(scan);
  }
}

void KeyDecoder::FeedCsi(std::uint8_t byte) {
  if (sequence_.empty() && byte == '[') {
    state_ = State::kLinuxFKey;
  } else if (byte >= 0x20 && byte <= 0x3F) {
    Collect(byte);
  } else if (byte >= 0x40 && byte <= 0x7E) {
    FinishCsi(byte);
  } else {
    // Not part of any sequence: the sequence was cut short; the byte is a key.
    Finish();
    FeedGround(byte);
  }
}

void KeyDecoder::FinishCsi(std::uint8_t final_byte) {
  const bool alt = alt_;
  Finish();
  if (final_byte == 'M' && sequence_.empty()) {
    Begin(State::kMouse);  // an X10 mouse report: three values follow
    expected_ = 3;
    return;
  }
  if (!AreKeyParams(sequence_)) return;
  const std::vector<int> params = Params(sequence_);
  if (params.size() > 2) return;
  const Modifier mod = ModifierOf(params.size() > 1 ? params[1] : 0, alt);
  std::uint8_t scan = 0;
  if (final_byte == '~') {
    scan = TildeScan(params[0], mod);
  } else if (params[0] > 1 || (params.size() > 1 && params[1] < 2)) {
    // "ESC [ 1 ; m x" is a key only with a modifier m: anything else, such as
    // the cursor position report "ESC [ row ; col R", is a reply, no key.
    return;
  } else if (final_byte == 'Z') {
    if (mod == Modifier::kNone) scan = kScanShiftTab;
  } else {
    scan = LetterScan(final_byte, mod);
  }
  if (scan) PushScan(scan);
}

void KeyDecoder::FeedSs3(std::uint8_t byte) {
  if (byte >= '0' && byte <= '9') {
    Collect(byte);  // a modifier, as in "ESC O 2 P"
    return;
  }
  const bool alt = alt_;
  Finish();
  if (!AreKeyParams(sequence_)) return;
  if (const auto scan = LetterScan(byte, ModifierOf(Params(sequence_)[0], alt)))
    PushScan(scan);
  else if (const auto ch = KeypadChar(byte); ch && !alt && sequence_.empty())
    Push(ch);
}

void KeyDecoder::FeedLinuxFKey(std::uint8_t byte) {
  const Modifier mod = alt_ ? Modifier::kAlt : Modifier::kNone;
  Finish();
  if (byte >= 'A' && byte <= 'E') PushScan(FunctionScan(byte - 'A' + 1, mod));
}

// The three values of an X10 mouse report are one byte each, or a UTF-8 pair
// each when the terminal encodes them so (values above 95): a byte that can
// begin a pair counts as a value of its own unless a continuation follows. A
// NUL is a value too: xterm sends it for a coordinate that does not fit a byte.
void KeyDecoder::FeedMouse(std::uint8_t byte) {
  if (mouse_lead_) {
    mouse_lead_ = false;
    if (IsContinuation(byte)) return CountMouseValue();
    CountMouseValue();  // the byte before was a value of its own
    if (state_ != State::kMouse) return FeedGround(byte);
  }
  if (byte >= 0xC2 && byte <= 0xDF)
    mouse_lead_ = true;
  else
    CountMouseValue();
}

void KeyDecoder::CountMouseValue() {
  if (--expected_ <= 0) Finish();
}

void KeyDecoder::BeginUtf8(std::uint8_t lead, bool as_key) {
  Begin(State::kUtf8);
  alt_ = !as_key;
  sequence_.assign(1, static_cast<char>(lead));
  expected_ = ContinuationsAfter(lead);
}

void KeyDecoder::FeedUtf8(std::uint8_t byte) {
  if (!IsContinuation(byte)) {
    Finish();
    FeedGround(byte);
    return;
  }
  sequence_ += static_cast<char>(byte);
  if (--expected_ > 0) return;
  const bool alt = alt_;
  Finish();
  if (alt) return;
  const auto lead = static_cast<std::uint8_t>(sequence_[0]);
  if (lead == 0xC2 && byte <= 0x9F) return FeedC1(byte);  // a C1 control, UTF-8 encoded
  const auto text = Utf8ToCp437(sequence_);
  if (text && text->size() == 1) Push(static_cast<std::uint8_t>((*text)[0]));
}

void KeyDecoder::BeginString() {
  Begin(State::kString);
  string_esc_ = false;
  string_utf8_left_ = 0;
  string_after_c2_ = false;
}

// A string runs to BEL, ESC backslash or ST (0x9C, or C2 9C in UTF-8; a 9C
// inside a UTF-8 character is text). Its bytes, control bytes included, are
// dropped. It also ends when no byte follows for the sequence timeout (see
// Expire): a terminal sends a string in one go, so an unended one cannot hold
// the keyboard longer than the operator keeps typing without a pause, and
// Ctrl-C inside it still breaks.
void KeyDecoder::FeedString(std::uint8_t byte) {
  if (string_esc_) {
    string_esc_ = byte == kKeyEsc;
    if (byte == '\\') Finish();
    return;
  }
  if (string_utf8_left_ > 0 && IsContinuation(byte)) {
    --string_utf8_left_;
    if (string_after_c2_ && byte == kStringTerminator) Finish();
    string_after_c2_ = false;
    return;
  }
  string_utf8_left_ = 0;
  string_after_c2_ = false;
  if (byte == kBel || byte == kStringTerminator) {
    Finish();
  } else if (byte == kKeyEsc) {
    string_esc_ = true;
  } else if (IsUtf8Lead(byte)) {
    string_utf8_left_ = ContinuationsAfter(byte);
    string_after_c2_ = byte == 0xC2;
  }
}

void KeyDecoder::Begin(State state) {
  state_ = state;
  alt_ = false;
  mouse_lead_ = false;
  sequence_.clear();
}

// One more parameter byte; past the limit a sequence is no key (AreKeyParams),
// whatever it holds.
void KeyDecoder::Collect(std::uint8_t byte) {
  if (sequence_.size() <= kMaxSequence) sequence_ += static_cast<char>(byte);
}

void KeyDecoder::PushScan(std::uint8_t scan) {
  Push(kExtendedPrefix);
  Push(scan);
}

void KeyDecoder::Finish() {
  state_ = State::kGround;
  alt_ = false;
  mouse_lead_ = false;
}

void KeyDecoder::Expire(Millis now) {
  const auto deadline = Deadline();
  if (!deadline || now < *deadline) return;
  if (state_ == State::kEscape) {
    if (alt_) Push(kKeyEsc);  // two Escs, each alone
    Push(kKeyEsc);
  }
  Finish();  // a sequence cut short is dropped whole
}

std::optional<KeyDecoder::Millis> KeyDecoder::Deadline() const {
  switch (state_) {
    case State::kGround: return std::nullopt;
    case State::kEscape: return last_byte_ + escape_delay_;
    default: return last_byte_ + SequenceTimeout();
  }
}

std::uint8_t KeyDecoder::PopKey() {
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace filedesk
