// Several nodes of one board at once: eight instances of the real binary over
// one file area, each with its own exchange file in one directory, each
// flagging a file of its own, all pressing Esc at the same moment, for a few
// rounds. Every exchange file ends exactly as its own run wrote it, and
// nothing else is left in the directory.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/browser_screen.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"

namespace filedesk::testing {
namespace {

constexpr int kNodes = 8;
constexpr int kRounds = 2;

std::string NodeFile(int node) { return "NODE" + std::to_string(node) + ".ZIP"; }

TEST(SeveralNodes, EscAtOnceLeavesEachExchangeFileWhole) {
  TempTree tree;
  for (int node = 0; node < kNodes; ++node)
    tree.MakeFile("area/" + NodeFile(node), std::string(static_cast<std::size_t>(100 + node), 'z'));
  const std::string board = tree.MakeDir("board");
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::set<std::string> names;
    std::vector<std::unique_ptr<PtySession>> nodes;
    for (int node = 0; node < kNodes; ++node) {
      const std::string exchange =
          tree.MakeFile("board/node" + std::to_string(node) + ".txt", "view\r\n");
      names.insert("node" + std::to_string(node) + ".txt");
      nodes.push_back(
          std::make_unique<PtySession>(FiledeskOptions(tree.Path("area"), {"U", exchange})));
    }
    for (int node = 0; node < kNodes; ++node) {
      PtySession& s = *nodes[static_cast<std::size_t>(node)];
      ASSERT_TRUE(s.WaitFor([](const PtySession& t) { return ListingShown(t, "C:\\"); }))
          << s.ScreenText();
      ASSERT_TRUE(Flag(s, NodeFile(node), 1));
    }
    for (const auto& s : nodes) s->Send("\033");
    for (int node = 0; node < kNodes; ++node) {
      SCOPED_TRACE(node);
      ASSERT_EQ(nodes[static_cast<std::size_t>(node)]->WaitExit(), 0);
      const std::string name = NodeFile(node);
      EXPECT_EQ(Contents(board + "/node" + std::to_string(node) + ".txt"),
                "C:\\" + name + std::string(13 - name.size(), ' ') + "\r\n**\r\n" +
                    std::to_string(100 + node) + "\r\n");
    }
    EXPECT_EQ(Listing(board), names);
  }
}

}  // namespace
}  // namespace filedesk::testing
