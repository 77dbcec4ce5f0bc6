// The listing of a host directory as the directory search delivers it: read
// whole at once so that its order is fixed, then handed out match by match.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/page_block.h"
#include "host/host.h"

namespace filedesk {

class DirScan {
 public:
  // give_up is asked between the entries of a listing, every few milliseconds:
  // once it says so, the listing ends early with nothing in it.
  void GiveUpWhen(std::function<bool()> give_up) { give_up_ = std::move(give_up); }

  // Lists host_dir whole and delivers its first match. below_root adds "." and
  // "..". Status kScanOk, kScanNoMoreFiles, or 3 when the directory cannot be read.
  int First(const std::string& host_dir, bool below_root, std::string_view pattern,
            std::uint8_t mask, ScanEntry& entry);
  // The next match of the listing First made. The matches stay, in the order
  // delivered, for TakeListing, until the next First.
  int Next(ScanEntry& entry);
  // Once Next has run out: the matches and the block of names, handed over;
  // the scan holds nothing more of the listing.
  Listing TakeListing();
  // A listing taken before, for the next First to fill when it is small.
  void GiveBack(Listing listing);

 private:
  bool ReadEntries(std::string_view host_dir, int dir_fd);
  bool GivingUp();
  void AddDotEntry(std::string_view name);
  std::string_view NameOf(const ListedEntry& listed) const;
  bool Matches(const ListedEntry& listed) const;
  void Release();

  PageBlock<ListedEntry> listed_;
  PageBlock<char> names_;
  Listing spare_;  // a small listing given back, emptied: the next one's pages
  std::size_t next_ = 0;
  std::size_t delivered_ = 0;  // the matches so far, moved to the front of listed_
  bool used_up_ = false;
  std::string pattern_;
  bool every_name_ = true;  // pattern_ is "*.*" or "*"
  std::uint8_t mask_ = 0;
  std::function<bool()> give_up_;
  timespec last_look_{};  // when give_up_ was last asked
};

}  // namespace filedesk
