// Terminal descriptions made up for a test: terminfo source compiled by tic
// into a directory of the test's own tree, for TERMINFO.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tests/support/temp_tree.h"

namespace filedesk::testing {

// The TERMINFO directory holding the entries of source.
inline std::string CompileTerminfo(TempTree& tree, const std::string& source) {
  const std::string file = tree.MakeFile("terminfo.src", source);
  std::string dir = tree.MakeDir("terminfo");
  const std::string command = "tic -x -o '" + dir + "' '" + file + "' 2>/dev/null";
  // NOLINTNEXTLINE(cert-env33-c): the test's own command line over its own temporary paths
  if (std::system(command.c_str()) != 0) throw std::runtime_error("tic refused: " + source);
  return dir;
}

// xterm-256color with one string capability replaced, as terminfo source.
inline std::string XtermWith(const std::string& name, const std::string& capability) {
  return name + "|xterm-256color but for one string,\n\t" + capability +
         ",\n\tuse=xterm-256color,\n";
}

// n copies of text.
inline std::string Repeated(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

}  // namespace filedesk::testing
