#include "ui/generate_command.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <string>
#include <vector>

#include "fail_allocation.h"
#include "url/url_layouts.h"

namespace gerador {
namespace {

const char* Name(EditField field) {
  switch (field) {
    case EditField::kIP:
      return "IP";
    case EditField::kPorta:
      return "Porta";
    case EditField::kUsuario:
      return "Usuario";
    case EditField::kSenha:
      return "Senha";
    case EditField::kCanal:
      return "Canal";
  }
  return "?";
}

// A window that records every operation the command asks of it, in order.
class FakeWindow : public URLWindow {
 public:
  std::string ip = "10.0.0.5", porta = "554", usuario = "admin", senha = "s3nh@", canal = "3";
  // The manufacturer positions the list reports, one per read; the last one repeats.
  std::vector<std::int32_t> fabricante{-1};
  std::int32_t stream = 0;
  std::string output = "rtsp://an-earlier-address";
  std::vector<std::string> log;

  void ClearOutput() override {
    log.push_back("clear");
    output.clear();
  }
  std::string ReadText(EditField field) override {
    log.push_back(std::string("text ") + Name(field));
    switch (field) {
      case EditField::kIP:
        return ip;
      case EditField::kPorta:
        return porta;
      case EditField::kUsuario:
        return usuario;
      case EditField::kSenha:
        return senha;
      case EditField::kCanal:
        return canal;
    }
    return {};
  }
  std::int32_t ReadPosition(ListField list) override {
    if (list == ListField::kStream) {
      log.push_back("position Stream");
      return stream;
    }
    log.push_back("position Fabricante");
    const std::int32_t value = fabricante[std::min(fabricanteReads, fabricante.size() - 1)];
    ++fabricanteReads;
    return value;
  }
  void FocusFabricante() override { log.push_back("focus Fabricante"); }
  void SetOutput(std::string_view text) override {
    log.push_back("set " + std::string(text));
    output = text;
  }

 private:
  std::size_t fabricanteReads = 0;
};

std::vector<std::string> Ops(std::vector<std::string> tail) {
  std::vector<std::string> ops = {"clear",      "text IP",    "text Porta",         "text Usuario",
                                  "text Senha", "text Canal", "position Fabricante"};
  ops.insert(ops.end(), tail.begin(), tail.end());
  return ops;
}

struct CommandCase {
  const char* name;
  std::vector<std::int32_t> fabricante;  // positions reported by successive reads
  std::int32_t stream;
  std::vector<std::string> tail;  // operations after the first manufacturer read
  std::string output;
};

const std::string kHikMain = "rtsp://admin:s3nh@@10.0.0.5:554/h264/ch3/main/av_stream";

const CommandCase kCommandCases[] = {
    {"Chosen", {2}, 0, {"position Fabricante", "position Stream", "set " + kHikMain}, kHikMain},
    {"StreamNotChosenGivesSecondary",
     {2},
     -1,
     {"position Fabricante", "position Stream",
      "set rtsp://admin:s3nh@@10.0.0.5:554/h264/ch3/sub/av_stream"},
     "rtsp://admin:s3nh@@10.0.0.5:554/h264/ch3/sub/av_stream"},
    {"CameraEntry",
     {5},
     1,
     {"position Fabricante", "position Stream", "set rtsp://10.0.0.5:554/profile2"},
     "rtsp://10.0.0.5:554/profile2"},
    {"NoneChosenMovesTheFocus", {-1}, 0, {"focus Fabricante", "position Fabricante"}, ""},
    {"OtherNegativeStopsWithoutFocus", {-2}, 0, {"position Fabricante"}, ""},
    {"MostNegativeStopsWithoutFocus", {INT32_MIN}, 0, {"position Fabricante"}, ""},
    {"PastTheListStops",
     {static_cast<std::int32_t>(kManufacturers.size())},
     0,
     {"position Fabricante"},
     ""},
    {"FarPastTheListStops", {INT32_MAX}, 0, {"position Fabricante"}, ""},
    // The second read decides, the first only whether the focus moves.
    {"ChosenAfterTheFocusMove",
     {-1, 2},
     0,
     {"focus Fabricante", "position Fabricante", "position Stream", "set " + kHikMain},
     kHikMain},
    {"UnchosenBetweenReads", {2, -1}, 0, {"position Fabricante"}, ""},
};

void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << c.name;
}

class GenerateCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(GenerateCommandTest, AsksTheWindowInOrder) {
  const CommandCase& c = GetParam();
  FakeWindow window;
  window.fabricante = c.fabricante;
  window.stream = c.stream;

  GenerateURL(window);

  EXPECT_EQ(window.log, Ops(c.tail));
  EXPECT_EQ(window.output, c.output);
}

INSTANTIATE_TEST_SUITE_P(Positions, GenerateCommandTest, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GenerateCommandErrorTest, AllocationFailureLeavesTheOutputClearedAndPassesOn) {
  FakeWindow window;
  window.fabricante = {0};
  // Each field alone is small enough to read; the address joining them is not.
  window.ip = window.porta = window.usuario = window.senha = window.canal = std::string(1000, 'x');
  window.log.reserve(16);

  {
    testing_support::FailAllocationsFrom failing(4000);
    EXPECT_THROW(GenerateURL(window), std::bad_alloc);
  }
  EXPECT_EQ(window.output, "");
  EXPECT_EQ(window.log, Ops({"position Fabricante", "position Stream"}));
}

}  // namespace
}  // namespace gerador
