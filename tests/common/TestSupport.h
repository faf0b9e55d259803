// TestSupport.h - helpers shared by the tests: the private folders the test main set up.
#pragma once

#include <QString>

namespace velmora::test {

// Folder that stands in for the user's config folder (settings) during this test run.
QString ConfigDir();
// Folder that stands in for the user's data folder (saved games) during this test run.
QString DataDir();
// Removes every stored setting of the program, so a test starts from a machine that never ran it.
void ClearSettings();

}  // namespace velmora::test
