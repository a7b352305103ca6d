// Placeholder until the program's main loop lands.
#include <cstdio>

int main() {
  std::puts("Woofcalc: the program is being built.");
  return 0;
}
