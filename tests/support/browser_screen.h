// The browser's screen as the real program shows it in a PtySession: where a
// name is listed, where the cursor is, which listing is up; and the moves that
// wait for their result (the cursor onto a name, a flag, a directory entered).
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "tests/support/pty_session.h"

namespace filedesk::testing {

// A host name (UTF-8) as its grid cell shows it: its first 12 characters and »
// when it is longer, a blank after a shorter one.
std::string ShownInCell(const std::string& host_name);

// The grid row (5 to 22) of the first column whose cell shows host_name; 0
// when it is not there.
int GridRow(const PtySession& s, const std::string& host_name);

bool CursorOnRow(const PtySession& s, int row);

// The listing of path (as the path row shows it, "C:\" at a root) is up, with
// the cursor on the drive entry and the footer drawn.
bool ListingShown(const PtySession& s, const std::string& path);

// The box of the drive dialog stands around letter.
bool DriveBoxOn(const PtySession& s, char letter);

// Home, then Down onto the entry listed as host_name in the first column,
// once the listing shows it.
::testing::AssertionResult MoveTo(PtySession& s, const std::string& host_name);

// Space on the file listed as host_name; the counter then shows count.
::testing::AssertionResult Flag(PtySession& s, const std::string& host_name, int count);

// Enter on the directory listed as host_name; the path row then shows shown.
::testing::AssertionResult Enter(PtySession& s, const std::string& host_name,
                                 const std::string& shown);

}  // namespace filedesk::testing
