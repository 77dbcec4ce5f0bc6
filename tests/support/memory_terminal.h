// A terminal in memory for headless tests: key code bytes come from a script,
// every view update, bell, pause and hand-over is recorded, and nothing waits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/terminal.h"

namespace filedesk::testing {

// Thrown when the program asks for a key the script does not have, so that a
// test with too few keys fails instead of hanging.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the key script has run out") {}
};

class MemoryTerminal final : public Terminal {
 public:
  // Script events: a key code byte, a number of idle polls that find no key, or a
  // break (Ctrl-C).
  void Keys(std::string_view bytes) {
    for (char c : bytes) events_.push_back({Event::kKey, static_cast<std::uint8_t>(c)});
  }
  void Key(std::uint8_t byte) { events_.push_back({Event::kKey, byte}); }
  // An extended key: 0, then its scan code.
  void Extended(std::uint8_t scan) {
    Key(kExtendedPrefix);
    Key(scan);
  }
  void Idle(int idle_polls) { events_.push_back({Event::kIdle, 0, idle_polls}); }
  void Break() { events_.push_back({Event::kBreak}); }
  bool ScriptDone() const { return events_.empty(); }

  void Show(const CellImage& image, int col, int row) override {
    shown = image;
    shown_col = col;
    shown_row = row;
    ++shows;
  }
  void Bell() override { ++bells; }

  bool PollKey() override {
    ++polls;
    if (on_poll) on_poll();
    if (events_.empty()) throw ScriptExhausted();
    Event& next = events_.front();
    if (next.kind == Event::kIdle) {
      ++idle_quanta;
      if (--next.polls <= 0) events_.pop_front();
      return false;
    }
    return next.kind == Event::kKey;
  }

  // One poll that covers up to most scripted idle polls: it stops at a key
  // or a break, and when the script runs out after idle polls (the next poll
  // then finds it empty).
  KeyPoll PollKeyWithin(int most) override {
    ++polls;
    if (on_poll) on_poll();
    if (events_.empty()) throw ScriptExhausted();
    int passed = 0;
    while (passed < most && !events_.empty() && events_.front().kind == Event::kIdle) {
      Event& idle = events_.front();
      const int taken = std::min(idle.polls, most - passed);
      passed += taken;
      idle_quanta += taken;
      if ((idle.polls -= taken) <= 0) events_.pop_front();
    }
    return {!events_.empty() && events_.front().kind == Event::kKey && passed < most, passed};
  }

  int ReadKey() override {
    while (!events_.empty() && events_.front().kind == Event::kIdle) events_.pop_front();
    if (events_.empty()) throw ScriptExhausted();
    if (events_.front().kind == Event::kBreak) return -1;
    const std::uint8_t key = events_.front().key;
    events_.pop_front();
    ++keys_read;
    return key;
  }

  void IdleQuantum() override { ++quanta; }
  void Sleep(unsigned ms) override { sleeps.push_back(ms); }

  // A break is requested once every key scripted before it has been read.
  bool BreakRequested() override {
    return !events_.empty() && events_.front().kind == Event::kBreak;
  }

  void HandOver() override {
    ++hand_overs;
    handed_over = true;
  }
  void TakeBack() override {
    ++take_backs;
    handed_over = false;
  }
  // Records the line, and whether the terminal was lent out then, and takes
  // the next scripted key.
  void AwaitKeyAfterChild(std::string_view line) override {
    after_child.push_back({std::string(line), handed_over});
    (void)ReadKey();  // a break ends the wait, and stays queued for the program
  }

  // Runs at every poll, before the script is consulted: lets a test act while
  // the program waits for a key (e.g. stamp the screen to see what is redrawn).
  std::function<void()> on_poll;

  CellImage shown;
  int shown_col = 0;
  int shown_row = 0;
  int shows = 0;
  int bells = 0;
  int polls = 0;
  int keys_read = 0;
  int quanta = 0;       // IdleQuantum calls
  int idle_quanta = 0;  // scripted idle polls used up by the key polls
  std::vector<unsigned> sleeps;
  int hand_overs = 0;
  int take_backs = 0;
  bool handed_over = false;
  struct LineAfterChild {
    std::string line;
    bool lent_out = false;  // the terminal was handed over then
    bool operator==(const LineAfterChild&) const = default;
    friend void PrintTo(const LineAfterChild& after, std::ostream* out) {
      *out << '"' << after.line << '"' << (after.lent_out ? " lent out" : " not lent out");
    }
  };
  std::vector<LineAfterChild> after_child;

 private:
  struct Event {
    enum Kind { kKey, kIdle, kBreak } kind;
    std::uint8_t key = 0;
    int polls = 0;
  };
  std::deque<Event> events_;
};

}  // namespace filedesk::testing
