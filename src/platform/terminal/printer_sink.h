// The printer of the terminal program: a byte sink (a file or device, or a
// pipe into a command). Its answers are printer status bytes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvelt {

class PrinterSink {
 public:
  static constexpr std::uint8_t kReady = 0x10;    // selected, no error
  static constexpr std::uint8_t kIoError = 0x08;  // write failed: not ready
  static constexpr std::uint8_t kTimeOut = 0x01;  // sink blocked too long
  // How long a command that ignores SIGTERM gets before SIGKILL.
  static constexpr int kKillGraceMs = 500;

  // target: a path, or "|COMMAND"; timeoutMs: how long a sink may block,
  // and how long a command still running at the end may take to finish.
  explicit PrinterSink(std::string target = {}, int timeoutMs = 3000);
  ~PrinterSink();
  PrinterSink(const PrinterSink&) = delete;
  PrinterSink& operator=(const PrinterSink&) = delete;

  void SetTarget(std::string target) { target_ = std::move(target); }
  const std::string& Target() const { return target_; }
  std::uint8_t Send(std::uint8_t c);
  // No job is under way (the program waits for the user): a command gets
  // the end of its input, so that it finishes the job in its own time, and
  // a command that failed may be started again by the next job.
  void EndJob();
  // "printer file PATH: cannot be opened: REASON" after the first open of
  // a file or device that failed; empty while every open worked.
  const std::string& OpenFailure() const { return openFailure_; }

 private:
  bool OpenSink();
  // Closes the sink; a command goes on to finish its job.
  void CloseInput();
  // Reaps the commands that have finished, without waiting.
  void ReapFinished();
  // At the end: waits a bounded time for the commands, then ends them.
  void CloseSink();

  std::string target_;
  int timeoutMs_;
  int fd_ = -1;
  pid_t child_ = -1;
  std::vector<pid_t> finishing_;  // input closed, not yet reaped
  // The command went away in a job: the rest of that job must not start it
  // again and hand it the job's tail.
  bool broken_ = false;
  std::string openFailure_;
};

}  // namespace orvelt
