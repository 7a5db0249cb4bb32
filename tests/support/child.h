// Programs the tests start as child processes: the arguments go to the program
// as they are (no shell reads them, so a path may hold any character), a run has
// a time limit, and a child still running when its object goes is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// The game as this build made it.
inline const std::string kPlinkhaven = PLINKHAVEN_BINARY_DIR "/plinkhaven";

class Child {
public:
  // Starts args[0] (looked up on PATH) with the rest as its arguments. Standard
  // error goes to `errorFile`; standard output goes to `outputFile`, or to the
  // same place as standard error when that is empty.
  explicit Child(const std::vector<std::string>& args, const std::filesystem::path& errorFile = "/dev/null",
                 const std::filesystem::path& outputFile = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The exit status (128 + the signal when a signal ended it), or -1 when it
  // still runs after `timeout`. Looks at least once, so Wait(0ms) tells whether
  // it still runs.
  int Wait(std::chrono::milliseconds timeout);
  // Kills it if it still runs and waits for it to go; Wait then says 128 + SIGKILL,
  // or the status it ended with if it had ended by itself before.
  void Kill();
  // Its process id (-1 when it could not be started).
  pid_t Pid() const { return pid_; }

private:
  pid_t pid_ = -1;
  bool hasEnded_ = false;
  int status_ = 127;
};

// Runs args to its end with standard output and error both in `output`; its exit
// status, or -1 when it was still running after `limit` and was killed.
int RunToEnd(const std::vector<std::string>& args, const std::filesystem::path& output,
             std::chrono::seconds limit = std::chrono::seconds(120));
