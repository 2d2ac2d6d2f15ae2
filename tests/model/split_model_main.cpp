// kormel_split_model LOG OUTDIR FATAL HISTORY DATE_TEXT
//
// What the pass over the mailer log LOG must give, for the end-to-end suites
// to hold kormel's files against: writes OUTDIR/FDLOG, OUTDIR/FDTRANS and
// OUTDIR/FDFATAL (this run's part: the header and the "!" lines). FATAL and
// HISTORY are Y or N. Prints 5 and stops where a line reaches 32,767 bytes,
// leaving what the lines before it gave. LOG may be a pipe.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "split_model.h"

namespace {

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  file.close();
  if (!file) std::cerr << "kormel_split_model: cannot write " << path << "\n";
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: kormel_split_model LOG OUTDIR FATAL HISTORY DATE_TEXT\n";
    return 2;
  }
  const std::string out = argv[2];
  const bool fatal = std::string(argv[3]) == "Y";
  const bool history = std::string(argv[4]) == "Y";

  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "kormel_split_model: cannot read " << argv[1] << "\n";
    return 2;
  }
  const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  using namespace kormel::split_model;
  const Lines read = ReadLines(log);
  Outputs outputs = SortByTheRules(read.lines, fatal, history);
  if (fatal) outputs.fatalErrors.insert(0, "-- " + std::string(argv[5]) + "\r\n");
  if (!Write(out + "/FDLOG", outputs.dayCopy) || !Write(out + "/FDTRANS", outputs.history) ||
      !Write(out + "/FDFATAL", outputs.fatalErrors)) {
    return 2;
  }
  if (read.tooLong) std::cout << "5\n";
  return 0;
}
