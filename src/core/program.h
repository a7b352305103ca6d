// The program's top level: start-up and the main command loop over the whole menu tree.
#pragma once
#include <string>

namespace woof {

// Ctrl-C anywhere: the same as Files > Exit.
struct QuitRequested {};

// Brings every module to its starting state: metric units, 20 degrees C and 751 mm Hg, the
// default systems with A active, the default plot selection and printer driver.
void StartUp();
// The title screen (until a key), the main screen, then the loop until the user exits.
// `startMessage`, when not empty, is shown in an INFO window before the first command (for
// example what happened to the session file).
void RunProgram(const std::string& startMessage = "");
// The loop alone, on a main screen that already exists.
void MainLoop();

}  // namespace woof
