// The command line's `db` subcommand: `woofcalc db import|export|list ...`, each with --help.
// Results on standard output (or -o FILE), messages on standard error; exit status 0 done, 1
// failed, 2 bad usage.
#pragma once
#include <cstdio>

namespace woof {

// argv[0] is "db"; argv[1] the action.
int DbCommand(int argc, char** argv, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace woof
