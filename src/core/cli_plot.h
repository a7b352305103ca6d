// woofcalc plot: one graph of the Plot menu to a file, without a terminal.
#pragma once

namespace woof {

// argv[0] is "plot". Returns the exit status.
int PlotCommand(int argc, char** argv);

}  // namespace woof
