#pragma once

// Config fragments for the video systems installers feed: go2rtc's streams:, Frigate's cameras:
// and MediaMTX's paths:, one entry per camera, in YAML that each reads as it documents.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/output/record_writer.h"

namespace gerador::cli {

struct ConfigTool {
  std::string_view format;   // the name --formato takes
  std::string_view section;  // the YAML map the entries go in
  std::string_view name;     // the tool's own name, for messages
  // How it reads an environment variable inside an address ("${", "}"); empty: it does not.
  std::string_view variableOpen, variableClose;
  std::string_view variablePrefix;  // what such a variable's name must start with
};

inline constexpr ConfigTool kConfigTools[] = {
    {"go2rtc", "streams", "go2rtc", "${", "}", ""},
    {"frigate", "cameras", "Frigate", "{", "}", "FRIGATE_"},
    {"mediamtx", "paths", "MediaMTX", "", "", ""},
};

const ConfigTool* ConfigToolOf(std::string_view format);

// A name as the tools take it in a key and in the addresses they serve it under: lower-case
// ASCII letters, digits and '_' ("Câmera do Portão" -> "camera_do_portao"); "camera" when
// nothing is left.
std::string ConfigName(std::string_view text);

std::unique_ptr<RecordWriter> MakeConfigWriter(const ConfigTool& tool, std::ostream& out,
                                               OutputShape shape);

}  // namespace gerador::cli
