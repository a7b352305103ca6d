// mkdbf <drivers.csv> <out.dbf>: writes the demonstration driver database, a dBase III file, from
// the project's CSV of drivers. Run at build time. The output appears whole or not at all: it is
// written under a temporary name and renamed.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "db/dbfwrite.h"
#include "platform/clock.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mkdbf <drivers.csv> <out.dbf>\n";
    return 2;
  }
  const std::string in = argv[1], out = argv[2];
  std::ifstream src(in, std::ios::binary);
  std::stringstream csv;
  if (!src || !(csv << src.rdbuf())) {
    std::cerr << "mkdbf: cannot read " << in << "\n";
    return 1;
  }
  std::string bytes, error;
  if (!woof::DriverCsvToDbf(csv.str(), woof::Today(), bytes, error)) {
    std::cerr << "mkdbf: " << in << ": " << error << "\n";
    return 1;
  }
  const std::string tmp = out + ".tmp";
  {
    std::ofstream dst(tmp, std::ios::binary | std::ios::trunc);
    dst.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    dst.close();
    if (!dst) {
      std::cerr << "mkdbf: cannot write " << tmp << "\n";
      std::remove(tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), out.c_str()) != 0) {
    std::cerr << "mkdbf: cannot rename " << tmp << " to " << out << "\n";
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
