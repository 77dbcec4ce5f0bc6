// The order of a listing over names beyond ASCII: a capital letter of code
// page 437 sorts with its small letter, accented ones as well as plain ones.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/linux_host.h"
#include "tests/support/test_host.h"

namespace filedesk {
namespace {

class ListingOrderTest : public ::testing::Test, protected testing::LinuxHostTree {};

TEST_F(ListingOrderTest, AccentedCapitalsSortWithTheirSmallLetters) {
  // Host names in UTF-8; the capitals of code page 437's accented letters each
  // have their small letter in it too.
  for (const char* name : {"\xC3\x89"
                           "b.txt",  // Éb.txt
                           "\xC3\xA9"
                           "a.txt",  // éa.txt
                           "\xC3\x89"
                           "a.txt",  // Éa.txt
                           "\xC3\xA7"
                           "b.txt",  // çb.txt
                           "\xC3\x87"
                           "a.txt",  // Ça.txt
                           "\xC3\xB6"
                           "z.txt",  // öz.txt
                           "\xC3\x96"
                           "a.txt",  // Öa.txt
                           "\xC3\xB1"
                           "b",  // ñb
                           "\xC3\x91"
                           "a",  // Ña
                           "zz"})
    tree.MakeFile(std::string("c/") + name);
  Host& h = Start(testing::OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
  std::vector<std::string> names;
  ScanEntry entry;
  for (int status = h.ScanFirst("*.*", 0x33, entry); status == kScanOk; status = h.ScanNext(entry))
    names.push_back(entry.Name);
  // In code page 437, each letter folded to its small letter and ordered by
  // that letter's byte (é 0x82, ç 0x87, ö 0x94, ñ 0xA4); a name that folds like
  // another follows it when its letter's byte is higher (É 0x90 after é 0x82).
  // Each letter's byte a string of its own: "\x82a" would be one escape.
  EXPECT_EQ(names,
            (std::vector<std::string>{"zz", std::string("\x82") + "a.txt",
                                      std::string("\x90") + "a.txt", std::string("\x90") + "b.txt",
                                      std::string("\x80") + "a.txt", std::string("\x87") + "b.txt",
                                      std::string("\x99") + "a.txt", std::string("\x94") + "z.txt",
                                      std::string("\xA5") + "a", std::string("\xA4") + "b"}));
}

}  // namespace
}  // namespace filedesk
