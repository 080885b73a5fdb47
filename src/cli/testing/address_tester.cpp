#include "cli/testing/address_tester.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>

#include "cli/system/output_check.h"
#include "cli/testing/probe_target.h"
#include "cli/testing/progress.h"
#include "rtsp/probe_runner.h"

namespace gerador::cli {

void AddressTester::Take(const Record& record, const TURLFields& composed,
                         const TURLFields& typed) {
  jobs_.push_back({record, TargetFor(composed, typed)});
}

void AddressTester::Take(const Record& record, std::variant<rtsp::Target, rtsp::Outcome> target) {
  jobs_.push_back({record, std::move(target), true});
}

void AddressTester::Write(const Record& record) {
  writer_.Write(record);
  CheckOutput(env_);
}

void AddressTester::EndOutput() {
  writer_.End();
  CheckOutput(env_);
}

void AddressTester::WriteReady() {
  if (order_ != TestOrder::kInputOrder) return;
  for (; written_ < jobs_.size() && ready_[written_]; ++written_) Write(jobs_[written_].record);
  env_.out.flush();
  CheckOutput(env_);
}

// "rtspurl: 2 de 12 ok; 9 nao-encontrado, 1 sem-resposta": what the run found, whatever the
// output shows (a playlist lists the ok ones only). Addresses left unasked, so as not to lock a
// user out, are counted after their verdict: "32 senha-recusada (31 não perguntados)".
void AddressTester::Summarize() {
  if (jobs_.empty()) return;
  for (const std::string& line : silent_) env_.err << "rtspurl: " << line << "\n";
  std::array<std::size_t, rtsp::kVerdicts.size()> counts{}, unasked{};
  for (const Job& job : jobs_) {
    const auto v = static_cast<std::size_t>(job.record.outcome.verdict);
    ++counts[v];
    if (!job.record.outcome.asked) ++unasked[v];
  }
  env_.err << "rtspurl: " << counts[0] << " de " << jobs_.size() << " " << rtsp::kVerdicts[0].name;
  const char* between = "; ";
  for (std::size_t v = 1; v < counts.size(); ++v) {
    if (counts[v] == 0) continue;
    env_.err << between << counts[v] << " " << rtsp::kVerdicts[v].name;
    if (unasked[v] != 0) {
      env_.err << " (" << unasked[v]
               << (unasked[v] == 1 ? " não perguntado)" : " não perguntados)");
    }
    between = ", ";
  }
  env_.err << "\n";
}

int AddressTester::Finish() {
  std::vector<rtsp::Target> targets;
  std::vector<std::vector<std::size_t>> jobsOf;  // per target, the jobs it answers
  std::map<std::string, std::size_t> targetOf;   // per address, its target
  ready_.assign(jobs_.size(), false);
  for (std::size_t i = 0; i < jobs_.size(); ++i) {
    Job& job = jobs_[i];
    if (const auto* outcome = std::get_if<rtsp::Outcome>(&job.target)) {
      job.record.outcome = *outcome;
      ready_[i] = true;
      continue;
    }
    const auto [at, added] = targetOf.emplace(job.record.url, targets.size());
    if (added) {
      targets.push_back(std::get<rtsp::Target>(std::move(job.target)));
      targets.back().transport = settings_.transport;
      targets.back().addresses = settings_.addresses;
      jobsOf.emplace_back();
    }
    jobsOf[at->second].push_back(i);
  }

  Progress progress(env_, targets.size());
  WriteReady();
  rtsp::RunSettings settings;
  settings.atOnce = settings_.atOnce;
  settings.perHost = settings_.parallel;
  settings.limit = std::chrono::milliseconds(std::llround(settings_.timeLimitSeconds * 1000));
  // A device that is off is said once, with why, rather than once for each of its addresses.
  settings.silent = [&](const rtsp::Target& first, const rtsp::Outcome& outcome,
                        std::size_t unasked) {
    silent_.push_back("o aparelho " + first.host + ":" + first.port + " não responde (" +
                      outcome.detail + "): " + std::to_string(unasked) +
                      (unasked == 1 ? " outro endereço dele não foi perguntado"
                                    : " outros endereços dele não foram perguntados"));
  };
  std::size_t finished = 0;
  progress.Show(0);
  rtsp::ProbeAll(targets, settings, [&](std::size_t t, rtsp::Outcome outcome) {
    for (std::size_t i : jobsOf[t]) {
      jobs_[i].record.outcome = outcome;
      ready_[i] = true;
    }
    if (written_ < jobs_.size() && ready_[written_]) progress.Clear();
    WriteReady();
    progress.Show(++finished);
  });
  progress.Clear();

  const auto ok = [](const Job& job) { return job.record.outcome.verdict == rtsp::Verdict::kOk; };
  if (order_ == TestOrder::kOkFirst) {
    // The device's own addresses first, then the others; in each, the ok ones first.
    const auto others =
        std::stable_partition(jobs_.begin(), jobs_.end(), [](const Job& job) { return job.own; });
    std::stable_partition(jobs_.begin(), others, ok);
    std::stable_partition(others, jobs_.end(), ok);
    for (const Job& job : jobs_) Write(job.record);
  }
  EndOutput();
  // The summary after all the output, on a terminal too, where both show in one stream.
  env_.out.flush();
  CheckOutput(env_);
  Summarize();
  return (order_ == TestOrder::kOkFirst ? std::any_of(jobs_.begin(), jobs_.end(), ok)
                                        : std::all_of(jobs_.begin(), jobs_.end(), ok))
             ? kExitOk
             : kExitNotOk;
}

}  // namespace gerador::cli
