// Turns the bytes a terminal sends for keys into the one-byte key codes the
// program reads: characters as their code page 437 bytes, other keys as 0 and
// then their PC scan code. Fed bytes and the time they arrived. Only a key's
// own sequence gives a key: any other escape sequence (an unknown key, a
// terminal's reply or report, a mouse report, a string such as OSC or DCS) is
// dropped whole, and a lone Esc becomes 27 once no further byte has followed it
// within the escape delay.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace filedesk {

class KeyDecoder {
 public:
  // Time in milliseconds on any monotonic clock.
  using Millis = std::int64_t;

  // How long a lone Esc waits for a following byte: ESCDELAY's value when it
  // is a number, held to the bounds, otherwise the default.
  static constexpr Millis kDefaultEscapeDelay = 100;
  static constexpr Millis kMinEscapeDelay = 1;
  static constexpr Millis kMaxEscapeDelay = 10000;
  // How long a sequence already begun at least waits for its next byte.
  static constexpr Millis kMinSequenceTimeout = 100;

  // The escape delay the value of the ESCDELAY variable sets (nullptr: unset).
  static Millis EscapeDelayFrom(const char* escdelay);

  explicit KeyDecoder(Millis escape_delay = kDefaultEscapeDelay);

  Millis EscapeDelay() const { return escape_delay_; }
  // A begun sequence waits as long as a lone Esc would, and never less than
  // the minimum: cutting it short could turn its last bytes into keys.
  Millis SequenceTimeout() const;

  void Feed(std::uint8_t byte, Millis now);
  // Ends a pending Esc or sequence whose time is up.
  void Expire(Millis now);
  // When Expire has something to end, if anything is pending.
  std::optional<Millis> Deadline() const;
  // Forgets a half-received sequence (after the terminal was lent out).
  void DropPartial() { Finish(); }

  bool HasKey() const { return !keys_.empty(); }
  std::uint8_t PopKey();
  // Ctrl-C has been typed.
  bool BreakSeen() const { return break_seen_; }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFKey, kMouse, kUtf8, kString };

  bool EndsSequence(std::uint8_t byte) const;
  void FeedGround(std::uint8_t byte);
  void FeedC1(std::uint8_t byte);
  void FeedEscape(std::uint8_t byte);
  void FeedCsi(std::uint8_t byte);
  void FinishCsi(std::uint8_t final_byte);
  void FeedSs3(std::uint8_t byte);
  void FeedLinuxFKey(std::uint8_t byte);
  void FeedMouse(std::uint8_t byte);
  void CountMouseValue();
  void BeginUtf8(std::uint8_t lead, bool as_key);
  void FeedUtf8(std::uint8_t byte);
  void BeginString();
  void FeedString(std::uint8_t byte);
  void Begin(State state);
  void Collect(std::uint8_t byte);
  void Push(std::uint8_t code) { keys_.push_back(code); }
  void PushScan(std::uint8_t scan);
  void Finish();

  Millis escape_delay_;
  State state_ = State::kGround;
  Millis last_byte_ = 0;
  // An Esc came before the sequence (its key has Alt); in kEscape, two Escs
  // came; in kUtf8, the character came with Alt and gives no key.
  bool alt_ = false;
  std::string sequence_;          // parameter bytes of a CSI or SS3, or a UTF-8 character
  int expected_ = 0;              // values still to come (mouse report), bytes (UTF-8)
  bool mouse_lead_ = false;       // a mouse value's first byte may begin a UTF-8 pair
  bool string_esc_ = false;       // an Esc inside a string: with a backslash, its end
  int string_utf8_left_ = 0;      // continuation bytes of a character in a string
  bool string_after_c2_ = false;  // that character began C2: C2 9C is the end
  std::deque<std::uint8_t> keys_;
  bool break_seen_ = false;
};

}  // namespace filedesk
