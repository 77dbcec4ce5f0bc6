// Fuzzes the key decoder with bytes and the time between them, as the terminal
// reads them. The input is a script: its first byte picks the escape delay,
// then each step is either a run of raw bytes read at once after a gap, a lone
// Ctrl-C, or a generated well-formed sequence: a known key's, which must give
// exactly that key, or one that is no key (a report, a mouse event, a string,
// an unknown key), which must give nothing. Checked throughout: every key code
// is a character or 0 and a scan code the program knows, Ctrl-C always breaks
// and nothing else does, and the same bytes at the same times give the same
// keys however the reads are split and whenever the caller looks for expired
// sequences.
#include <cstdint>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "console/key_codes.h"
#include "console/key_decoder.h"
#include "tests/fuzz/fuzz_check.h"

namespace filedesk {
namespace {

using Millis = KeyDecoder::Millis;
using Codes = std::vector<std::uint8_t>;

using fuzz::Check;

// The script's choices, read off the fuzzer's bytes; past the end every choice is 0.
class Choices {
 public:
  Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int Below(int n) {
    const int high = Byte();
    return ((high << 8) | Byte()) % n;
  }
  bool Coin() { return Byte() & 1; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The scan codes of key_codes.h: a 0 key code is always followed by one of these.
bool IsKnownScan(std::uint8_t scan) {
  static const std::vector<bool> known = [] {
    std::vector<bool> table(256, false);
    for (std::uint8_t s :
         {kScanHome,     kScanUp,        kScanPgUp,     kScanLeft,       kScanRight,
          kScanEnd,      kScanDown,      kScanPgDn,     kScanInsert,     kScanDelete,
          kScanCtrlLeft, kScanCtrlRight, kScanCtrlEnd,  kScanCtrlPgDn,   kScanCtrlHome,
          kScanCtrlPgUp, kScanCtrlUp,    kScanCtrlDown, kScanCtrlInsert, kScanCtrlDelete,
          kScanAltHome,  kScanAltUp,     kScanAltPgUp,  kScanAltLeft,    kScanAltRight,
          kScanAltEnd,   kScanAltDown,   kScanAltPgDn,  kScanAltInsert,  kScanAltDelete,
          kScanF11,      kScanF12,       kScanShiftF11, kScanShiftF12,   kScanCtrlF11,
          kScanCtrlF12,  kScanAltF11,    kScanAltF12,   kScanAltMinus,   kScanAltEquals,
          kScanAlt0,     kScanCtrlAt,    kScanShiftTab})
      table[s] = true;
    for (int n = 1; n <= 10; ++n)
      for (std::uint8_t f1 : {kScanF1, kScanShiftF1, kScanCtrlF1, kScanAltF1})
        table[FunctionKeyScan(f1, n)] = true;
    for (int i = 0; i < 10; ++i) table[kScanAltQ + i] = true;
    for (int i = 0; i < 9; ++i) table[kScanAltA + i] = table[kScanAlt1 + i] = true;
    for (int i = 0; i < 7; ++i) table[kScanAltZ + i] = true;
    return table;
  }();
  return known[scan];
}

void CheckKeyCodes(const Codes& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != kExtendedPrefix) continue;
    Check(i + 1 < keys.size() && IsKnownScan(keys[i + 1]), "a 0 without a known scan code");
    ++i;
  }
}

struct KnownKey {
  std::string bytes;
  Codes codes;
};

Codes Scan(std::uint8_t scan) { return {kExtendedPrefix, scan}; }

// The ways a CSI begins: 7-bit, 8-bit, and the 8-bit form UTF-8 encoded.
const char* const kCsiIntroducers[] = {"\x1b[", "\x9b", "\xc2\x9b"};

// A key with a modifier parameter: plain, Shift (the plain code), Alt, Ctrl,
// and Alt as an Esc before the whole sequence.
void AddModified(std::vector<KnownKey>& keys, const std::string& number, char final_byte,
                 std::uint8_t plain, std::uint8_t shift, std::uint8_t alt, std::uint8_t ctrl) {
  const std::string tail(1, final_byte);
  const std::string lead = number.empty() ? "1" : number;
  for (const char* csi : kCsiIntroducers) {
    keys.push_back({csi + number + tail, Scan(plain)});
    keys.push_back({csi + lead + ";2" + tail, Scan(shift)});
    keys.push_back({csi + lead + ";3" + tail, Scan(alt)});
    keys.push_back({csi + lead + ";5" + tail, Scan(ctrl)});
  }
  keys.push_back({"\x1b\x1b[" + number + tail, Scan(alt)});
}

void AddCursorBlock(std::vector<KnownKey>& keys) {
  struct Nav {
    char letter;  // 0: only as "ESC [ n ~"
    const char* tilde;
    std::uint8_t plain, ctrl, alt;
  };
  const Nav kNav[] = {{'A', "", kScanUp, kScanCtrlUp, kScanAltUp},
                      {'B', "", kScanDown, kScanCtrlDown, kScanAltDown},
                      {'C', "", kScanRight, kScanCtrlRight, kScanAltRight},
                      {'D', "", kScanLeft, kScanCtrlLeft, kScanAltLeft},
                      {'H', "1", kScanHome, kScanCtrlHome, kScanAltHome},
                      {'F', "4", kScanEnd, kScanCtrlEnd, kScanAltEnd},
                      {0, "5", kScanPgUp, kScanCtrlPgUp, kScanAltPgUp},
                      {0, "6", kScanPgDn, kScanCtrlPgDn, kScanAltPgDn},
                      {0, "2", kScanInsert, kScanCtrlInsert, kScanAltInsert},
                      {0, "3", kScanDelete, kScanCtrlDelete, kScanAltDelete}};
  for (const Nav& n : kNav) {
    if (n.letter) {
      AddModified(keys, "", n.letter, n.plain, n.plain, n.alt, n.ctrl);
      keys.push_back({std::string("\x1bO") + n.letter, Scan(n.plain)});
      keys.push_back({std::string("\x1b\x1bO") + n.letter, Scan(n.alt)});
    }
    if (*n.tilde) AddModified(keys, n.tilde, '~', n.plain, n.plain, n.alt, n.ctrl);
  }
}

void AddFunctionKeys(std::vector<KnownKey>& keys) {
  const char* const kTilde[] = {"11", "12", "13", "14", "15", "17",
                                "18", "19", "20", "21", "23", "24"};
  for (int n = 1; n <= 12; ++n) {
    const bool low = n <= 10;
    const auto code = [&](std::uint8_t f1, std::uint8_t f11) {
      return low ? FunctionKeyScan(f1, n) : static_cast<std::uint8_t>(f11 + n - 11);
    };
    const std::uint8_t plain = code(kScanF1, kScanF11), shift = code(kScanShiftF1, kScanShiftF11),
                       ctrl = code(kScanCtrlF1, kScanCtrlF11), alt = code(kScanAltF1, kScanAltF11);
    AddModified(keys, kTilde[n - 1], '~', plain, shift, alt, ctrl);
    if (n <= 4) {
      const char letter = static_cast<char>('P' + n - 1);
      AddModified(keys, "", letter, plain, shift, alt, ctrl);
      keys.push_back({std::string("\x1bO") + letter, Scan(plain)});
      keys.push_back({std::string("\x1b\x1bO") + letter, Scan(alt)});
    }
    if (n <= 5) {
      const char letter = static_cast<char>('A' + n - 1);
      keys.push_back({std::string("\x1b[[") + letter, Scan(plain)});
      keys.push_back({std::string("\x1b\x1b[[") + letter, Scan(alt)});
    }
  }
}

void AddAltKeys(std::vector<KnownKey>& keys) {
  const std::string kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const std::uint8_t kRowStart[] = {kScanAltQ, kScanAltA, kScanAltZ};
  for (int r = 0; r < 3; ++r) {
    for (std::size_t i = 0; i < kRows[r].size(); ++i) {
      const char lower = kRows[r][i];
      const auto scan = static_cast<std::uint8_t>(kRowStart[r] + i);
      keys.push_back({std::string("\x1b") + lower, Scan(scan)});
      // ESC O begins SS3, ESC P and ESC X strings: Alt-Shift-O, -P and -X are lost.
      if (lower != 'o' && lower != 'p' && lower != 'x')
        keys.push_back({std::string("\x1b") + static_cast<char>(lower - 32), Scan(scan)});
    }
  }
  for (int d = 1; d <= 9; ++d)
    keys.push_back({std::string("\x1b") + static_cast<char>('0' + d),
                    Scan(static_cast<std::uint8_t>(kScanAlt1 + d - 1))});
  keys.push_back({std::string("\x1b") + '0', Scan(kScanAlt0)});
  keys.push_back({"\x1b-", Scan(kScanAltMinus)});
  keys.push_back({"\x1b=", Scan(kScanAltEquals)});
}

void AddCharacters(std::vector<KnownKey>& keys) {
  keys.push_back({"a", {'a'}});
  keys.push_back({"\r", {kKeyEnter}});
  keys.push_back({"\t", {kKeyTab}});
  keys.push_back({"\x7f", {kKeyBackspace}});
  keys.push_back({std::string(1, '\0'), Scan(kScanCtrlAt)});
  keys.push_back({"\xc3\xa9", {0x82}});      // e acute
  keys.push_back({"\xe2\x96\x91", {0xB0}});  // light shade
  keys.push_back({"\x1bOM", {kKeyEnter}});   // keypad Enter
  keys.push_back({"\x1bOp", {'0'}});         // keypad 0
  for (const char* csi : kCsiIntroducers)
    keys.push_back({std::string(csi) + "Z", Scan(kScanShiftTab)});
  keys.push_back({"\x1b[200~a\x1b[201~", {'a'}});  // pasted text is typed text
}

const std::vector<KnownKey>& KnownKeys() {
  static const std::vector<KnownKey> keys = [] {
    std::vector<KnownKey> all;
    AddCursorBlock(all);
    AddFunctionKeys(all);
    AddAltKeys(all);
    AddCharacters(all);
    return all;
  }();
  return keys;
}

std::string Number(Choices& c, int below) { return std::to_string(c.Below(below)); }

// Digits and semicolons, of any length.
std::string Params(Choices& c) {
  std::string params;
  for (int n = c.Below(48); n > 0; --n) params += "0123456789;"[c.Below(11)];
  return params;
}

std::string Csi(Choices& c) { return kCsiIntroducers[c.Below(3)]; }

// An X10 mouse value: a byte from 32, UTF-8 encoded from 128 on (mode 1005),
// or the NUL xterm sends for a coordinate that does not fit.
std::string MouseValue(Choices& c) {
  const int value = 32 + c.Below(2017);
  if (value == 32 + 2016) return std::string(1, '\0');
  return EncodeUtf8(static_cast<char32_t>(value));
}

// A character from U+00A0 on, UTF-8 encoded.
std::string Utf8Character(Choices& c) {
  const int high = c.Byte() & 0x7F;
  const int code = 0xA0 + (high << 8 | c.Byte());  // U+00A0 to U+809F
  if (code >= 0xD800 && code <= 0xDFFF) return "\xc2\xa0";
  return EncodeUtf8(static_cast<char32_t>(code));
}

// A character of a string's text: printable ASCII, a control byte other than
// those that end or break it, or a UTF-8 encoded character.
std::string StringText(Choices& c) {
  const std::uint8_t b = c.Byte();
  if (b >= 0x80) return Utf8Character(c);
  return (b == 3 || b == 7 || b == 27) ? "." : std::string(1, static_cast<char>(b));
}

// OSC, DCS, APC, PM or SOS in any of their forms; with_break puts a Ctrl-C in.
std::string StringSequence(Choices& c, bool with_break) {
  const char* const kIntroducers[] = {"\x1b]", "\x1bP", "\x1b_", "\x1b^", "\x1bX",   "\x9d",
                                      "\x90",  "\x9f",  "\x9e",  "\x98",  "\xc2\x9d"};
  const char* const kTerminators[] = {"\x07", "\x1b\\", "\x9c", "\xc2\x9c"};
  std::string text = kIntroducers[c.Below(11)];
  for (int n = c.Below(300); n > 0; --n) text += StringText(c);
  if (with_break) text.insert(text.size() / 2 + 1, 1, '\x03');
  return text + kTerminators[c.Below(4)];
}

// A sequence no key sends: a reply, a report, a mouse event, an unknown key.
std::string NoKeySequence(Choices& c) {
  const std::string kFinals = "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
  const auto final_byte = [&] { return kFinals[static_cast<std::size_t>(c.Below(63))]; };
  switch (c.Below(11)) {
    case 0: return Csi(c) + "<=>?"[c.Below(4)] + Params(c) + final_byte();  // private
    case 1: return Csi(c) + std::to_string(2 + c.Below(998)) + ";" + Number(c, 1000) + "R";
    case 2: return Csi(c) + Number(c, 30) + ";" + Number(c, 30) + ";" + Params(c) + final_byte();
    case 3: {
      const char* const kNoKey[] = {"0", "9", "10", "16", "22", "25", "29", "34", "200", "201"};
      return Csi(c) + kNoKey[c.Below(10)] + "~";
    }
    case 4: return Csi(c) + "M" + MouseValue(c) + MouseValue(c) + MouseValue(c);
    case 5:
      return Csi(c) + "<" + Number(c, 128) + ";" + Number(c, 3000) + ";" + Number(c, 3000) +
             (c.Coin() ? "M" : "m");
    case 6: return Csi(c) + Number(c, 128) + ";" + Number(c, 3000) + ";" + Number(c, 3000) + "M";
    case 7: return Csi(c) + Params(c) + " !\"#$%&'()*+,-./"[c.Below(16)] + final_byte();
    case 8: return "\x1bO" + Number(c, 10) + "EGIJKLNTUVWYZabcdefghiz"[c.Below(23)];
    case 9: return std::string("\x1b") + "!\"#$%&'()*+,./:;<>?@\\`{|}~"[c.Below(26)];
    default: return "\x1b" + Utf8Character(c);  // Alt with a character: no PC code
  }
}

struct Fed {
  std::uint8_t byte;
  Millis time;
};

// One run of the script: the decoder, the clock, what was fed and what came out.
class Run {
 public:
  explicit Run(Millis escape_delay) : decoder_(escape_delay) {}

  KeyDecoder& Decoder() { return decoder_; }
  const std::vector<Fed>& FedBytes() const { return fed_; }
  const Codes& Keys() const { return keys_; }

  void Feed(std::uint8_t byte, Millis gap) {
    now_ += gap;
    decoder_.Feed(byte, now_);
    fed_.push_back({byte, now_});
    ctrl_c_ = ctrl_c_ || byte == 3;
    Check(decoder_.BreakSeen() == ctrl_c_, "the break does not follow Ctrl-C");
    const auto deadline = decoder_.Deadline();
    Check(!deadline || *deadline > now_, "a deadline already past");
  }

  // Lets whatever is pending time out.
  void Settle() {
    now_ += decoder_.SequenceTimeout();
    decoder_.Expire(now_);
    Check(!decoder_.Deadline(), "still pending after its timeout");
  }

  Codes Drain() {
    Codes codes;
    while (decoder_.HasKey()) codes.push_back(decoder_.PopKey());
    keys_.insert(keys_.end(), codes.begin(), codes.end());
    return codes;
  }

  // Feeds a well-formed sequence from a settled decoder, its bytes apart by
  // less than the escape delay, and returns the keys it gave.
  Codes FeedSequence(const std::string& bytes, Choices& c) {
    Settle();
    Drain();
    for (char b : bytes) Feed(static_cast<std::uint8_t>(b), c.Byte() % decoder_.EscapeDelay());
    return Drain();
  }

 private:
  KeyDecoder decoder_;
  Millis now_ = 1000;
  std::vector<Fed> fed_;
  Codes keys_;
  bool ctrl_c_ = false;
};

// Gaps around every escape delay the script can pick and the sequence timeout.
constexpr Millis kGaps[] = {0,   0,   0,   1,   2,   24,  25,  26,   50,   99,
                            100, 101, 150, 249, 250, 251, 999, 1000, 1001, 20000};
constexpr Millis kEscapeDelays[] = {1, 25, 100, 250, 1000};

void RawRun(Run& run, Choices& c, int length) {
  const Millis gap = kGaps[c.Byte() % std::size(kGaps)];
  for (int i = 0; i < length && !c.Done(); ++i) run.Feed(c.Byte(), i == 0 ? gap : 0);
}

void Step(Run& run, Choices& c) {
  const std::uint8_t op = c.Byte();
  switch (op % 8) {
    case 4: {
      const auto& keys = KnownKeys();
      const KnownKey& key = keys[static_cast<std::size_t>(c.Below(static_cast<int>(keys.size())))];
      const Codes codes = run.FeedSequence(key.bytes, c);
      Check(codes == key.codes, "a key's sequence gave other keys",
            key.bytes + " -> " + std::string(codes.begin(), codes.end()));
      break;
    }
    case 5: {
      const std::string sequence = NoKeySequence(c);
      Check(run.FeedSequence(sequence, c).empty(), "a sequence that is no key gave keys", sequence);
      break;
    }
    case 6: run.Feed(3, kGaps[c.Byte() % std::size(kGaps)]); break;
    case 7: {
      const std::string sequence = StringSequence(c, (op & 0x80) != 0);
      Check(run.FeedSequence(sequence, c).empty(), "a string gave keys", sequence);
      break;
    }
    default: RawRun(run, c, 1 + (op >> 3) % 16);
  }
}

// The same bytes at the same times, with the reads split otherwise: expired
// sequences looked for at other moments, keys taken at other moments.
Codes Replay(const std::vector<Fed>& fed, Millis escape_delay, std::uint32_t seed) {
  KeyDecoder decoder(escape_delay);
  Codes keys;
  const auto drain = [&] {
    while (decoder.HasKey()) keys.push_back(decoder.PopKey());
  };
  Millis last = 0;
  for (const Fed& f : fed) {
    seed = seed * 1664525u + 1013904223u;
    if (seed >> 31) decoder.Expire(last + (f.time - last) * ((seed >> 8) & 0xFF) / 0xFF);
    if ((seed >> 30) & 1) drain();
    if (const auto deadline = decoder.Deadline(); deadline && *deadline <= f.time && (seed & 1))
      decoder.Expire(*deadline);
    decoder.Feed(f.byte, f.time);
    last = f.time;
  }
  decoder.Expire(last + decoder.SequenceTimeout());
  drain();
  return keys;
}

}  // namespace
}  // namespace filedesk

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace filedesk;
  Choices choices(data, size);
  const Millis escape_delay = kEscapeDelays[choices.Byte() % std::size(kEscapeDelays)];
  Run run(escape_delay);
  while (!choices.Done()) Step(run, choices);
  run.Settle();
  run.Drain();
  CheckKeyCodes(run.Keys());
  std::uint32_t seed = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
  Check(Replay(run.FedBytes(), escape_delay, seed) == run.Keys(),
        "the same bytes split otherwise gave other keys");
  return 0;
}
