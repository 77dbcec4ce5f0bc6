// Turns the bytes a terminal sends for keys into the one-byte key codes the
// program reads: characters as their code page 437 bytes, other keys as 0 and
// then their PC scan code. Fed bytes and the time they arrived; an escape
// sequence it does not know is dropped whole, and a lone Esc becomes 27 once no
// further byte has followed it in time.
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

  // How long a lone Esc waits for a following byte, and how long a sequence
  // already begun may pause between its bytes.
  static constexpr Millis kEscTimeout = 40;
  static constexpr Millis kSequenceTimeout = 100;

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
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFKey, kMouse, kUtf8 };

  bool EndsSequence(std::uint8_t byte) const;
  void FeedGround(std::uint8_t byte);
  void FeedEscape(std::uint8_t byte);
  void FeedCsi(std::uint8_t byte);
  void FeedUtf8(std::uint8_t byte);
  void Push(std::uint8_t code) { keys_.push_back(code); }
  void PushScan(std::uint8_t scan);
  void Finish() { state_ = State::kGround; }
  void FinishCsi(std::uint8_t final_byte);

  State state_ = State::kGround;
  Millis last_byte_ = 0;
  std::string sequence_;  // parameter bytes of a CSI, or the bytes of a UTF-8 character
  int expected_ = 0;      // bytes still to come (mouse report, UTF-8 character)
  std::deque<std::uint8_t> keys_;
  bool break_seen_ = false;
};

}  // namespace filedesk
