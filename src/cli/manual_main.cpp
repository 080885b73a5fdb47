// rtspurl-manual: writes rtspurl's manual page and bash completion from its option table, at
// build time. Usage: rtspurl-manual man DATE FILE | rtspurl-manual bash FILE
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "cli/help/bash_completion.h"
#include "cli/help/man_page.h"
#include "cli/options.h"

int main(int argc, char** argv) {
  using namespace gerador::cli;
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    std::string text;
    std::string file;
    if (args.size() == 3 && args[0] == "man") {
      text = ManPage(DescribeOptions(), GERADOR_VERSION, args[1]);
      file = args[2];
    } else if (args.size() == 2 && args[0] == "bash") {
      text = BashCompletion(DescribeOptions());
      file = args[1];
    } else {
      std::cerr << "uso: rtspurl-manual man DATA ARQUIVO | rtspurl-manual bash ARQUIVO\n";
      return 2;
    }
    std::ofstream out(file, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
      std::cerr << "rtspurl-manual: não foi possível escrever " << file << "\n";
      return 3;
    }
  } catch (const std::exception& e) {
    std::cerr << "rtspurl-manual: " << e.what() << "\n";
    return 3;
  }
  return 0;
}
