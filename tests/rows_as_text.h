#pragma once

// A file's rows read in turn, or in pieces, into text that shows every event and its order: each
// row as a line (without its line, as an address is), skipped rows, the encoding's change and the
// warnings with their lines. For the tests and the fuzz target of the pieces.

#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch/batch_rows.h"
#include "cli/batch/rows_in_pieces.h"
#include "cli/sheets/csv_reader.h"

namespace gerador::testing {

using namespace gerador::cli;

// fabricante, ip, canal and a column kept as it came.
inline const Request kDefaults = {"", "", "554", "", "", "", "primario"};
inline const RowLayout kLayout{{kFabricante, kIp, kCanal, kColumnCount}, 1, &kDefaults};

// A row as a line of text, as an address is: its line is only in what is said of it. "uma vez"
// in the channel is a warning said once a run.
inline std::string RowText(const RequestView& values, std::span<const std::string_view> extra) {
  std::string text;
  for (std::string_view v : values) text += std::string(v) + "|";
  for (std::string_view v : extra) text += std::string(v) + "|";
  return text + "\n";
}

// A place with the cell it names, if any: "c2 f1" (its column, its field), or "" for a row.
inline std::string CellOf(const Place& place) {
  std::string cell;
  if (place.column != kWholeRow) cell += "c" + std::to_string(place.column);
  if (place.field != kWholeRow) cell += (cell.empty() ? "f" : " f") + std::to_string(place.field);
  return cell;
}

// Places named with their cells, so that what is said shows them.
class PlacesAsText : public PlaceNames {
 public:
  std::string Name(const Place& place) const override {
    return PlaceNames::Name(place) + " " + CellOf(place);
  }
};

// What reading in turn gives, every event into one stream so that their order shows.
class RowsAsText : public RowHandler {
 public:
  RowsAsText(std::ostream& out, Warnings& warnings) : out_(out), warnings_(warnings) {}
  void Request(const RequestView& values, std::span<const std::string_view> extra, std::string_view,
               long line) override {
    out_ << RowText(values, extra);
    if (values[kCanal] == "uma vez")
      warnings_.SayOnce(0, "uma vez", "uma vez: " + RowText(values, extra), line);
  }
  void Skip(const std::string& kind, const std::string& why, const Place& place) override {
    out_ << "ignorada " << place.row << " " << CellOf(place) << ": " << kind << ": " << why << "\n";
  }
  void Warn(const std::string& kind, const Place& place) override { warnings_.Say(kind, place); }
  void EncodingChanged(long line) override { out_ << "Windows-1252 desde " << line << "\n"; }

 private:
  std::ostream& out_;
  Warnings& warnings_;
};

// The same into a piece's log, as a thread's maker keeps it. A row whose channel is "falha"
// fails there (memory run out, say), as it would not in turn.
class PieceAsText : public PieceMaker, private WarningsKeeper {
 public:
  PieceAsText() : warnings_(std::cerr) {}
  void Into(PieceLog& log) override {
    log_ = &log;
    used_ = pending_ = 0;
    warnings_.KeepIn(this);
  }
  void Request(const RequestView& values, std::span<const std::string_view> extra, std::string_view,
               long line) override {
    if (values[kCanal] == "falha") throw std::bad_alloc();
    const std::string text = RowText(values, extra);
    if (log_->out.size() < used_ + text.size()) log_->out.resize(used_ + text.size());
    log_->out.replace(used_, text.size(), text);
    used_ += text.size();
    pending_ += text.size();
    if (values[kCanal] == "uma vez") warnings_.SayOnce(0, "uma vez", "uma vez: " + text, line);
  }
  void Skip(const std::string& kind, const std::string& why, const Place& place) override {
    Done();
    log_->Skip(kind, why, place);
  }
  void Warn(const std::string& kind, const Place& place) override { warnings_.Say(kind, place); }
  void EncodingChanged(long line) override {
    Done();
    log_->EncodingChanged(line);
  }
  void Done() override {
    log_->Output(pending_);
    pending_ = 0;
  }

 private:
  void Keep(const std::string& kind, const std::string& text, const Place& place,
            std::size_t onceKey) override {
    Done();
    log_->Warn(kind, text, place, onceKey);
  }

  Warnings warnings_;
  PieceLog* log_ = nullptr;
  std::size_t used_ = 0, pending_ = 0;
};

struct Made {
  std::string out, err;
  bool anyRow = false;
  bool inTurnAfter = false;  // the pieces stopped and the rest was read in turn
};

// The rows of the file at `path` after its header; threads 0: every row read in turn.
// shareEncoding: as PiecesRead has it.
inline Made MakeRows(const std::string& path, unsigned threads, std::uint64_t pieceSize,
                     bool shareEncoding = true) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream out, err;
  Warnings warnings(err);
  const PlacesAsText places;
  warnings.NameBy(&places);
  RowsAsText rows(out, warnings);
  CsvReader reader(file);
  std::vector<std::string_view> fields;
  reader.Next(fields);
  FileText text;
  if (text.Decode(fields, reader.record())) rows.EncodingChanged(reader.row());
  Made made;
  CsvReader* rest = &reader;
  std::optional<CsvReader> after;
  if (threads > 0) {
    std::istringstream none;
    Environment env{none, out, err, {}, {}, {}, false, {}};
    RowsInPieces pieces({path, ',', &kLayout, threads,
                         [] { return std::make_unique<PieceAsText>(); }, pieceSize, shareEncoding});
    const RowsPlace from{static_cast<std::uint64_t>(file.tellg()) - reader.unread(),
                         reader.nextRow(), text.windows1252()};
    const RowsInPieces::Outcome outcome = pieces.Run(from, rows, warnings, env);
    made.anyRow = outcome.anyRow;
    if (!outcome.rest) {
      warnings.Finish();
      made.out = out.str();
      made.err = err.str();
      return made;
    }
    made.inTurnAfter = true;
    file.clear();
    file.seekg(static_cast<std::streamoff>(outcome.rest->at));
    rest = &after.emplace(file, ',', outcome.rest->row);
    text = FileText(outcome.rest->windows1252);
  }
  made.anyRow = ReadRows(*rest, kLayout, text, rows) || made.anyRow;
  warnings.Finish();
  made.out = out.str();
  made.err = err.str();
  return made;
}

}  // namespace gerador::testing
