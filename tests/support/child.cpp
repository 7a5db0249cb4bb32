#include "child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace {

// Between fork and exec only calls that are safe in a copy of a threaded process.
void RedirectTo(const char* path, int fd) {
  const int opened = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (opened < 0 || dup2(opened, fd) < 0) {
    _exit(126);
  }
}

// The exit status as a shell gives it: 128 + the signal when a signal ended it.
int StatusOf(int waited) {
  return WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
}

} // namespace

Child::Child(const std::vector<std::string>& args, const std::filesystem::path& errorFile,
             const std::filesystem::path& outputFile) {
  std::vector<std::string> owned = args;
  std::vector<char*> argv;
  for (std::string& a : owned) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  const std::string error = errorFile.string();
  const std::string output = outputFile.string();
  pid_ = fork();
  if (pid_ == 0) {
    RedirectTo(error.c_str(), STDERR_FILENO);
    if (output.empty()) {
      dup2(STDERR_FILENO, STDOUT_FILENO);
    } else {
      RedirectTo(output.c_str(), STDOUT_FILENO);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  hasEnded_ = pid_ < 0; // a fork that failed reads as a program that could not start
}

Child::~Child() {
  Kill();
}

int Child::Wait(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (hasEnded_) {
      return status_;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      hasEnded_ = true;
      status_ = StatusOf(status);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= end) {
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void Child::Kill() {
  if (pid_ > 0 && !hasEnded_) {
    kill(pid_, SIGKILL);
    // One that had ended by itself keeps its own status.
    int status = 0;
    waitpid(pid_, &status, 0);
    hasEnded_ = true;
    status_ = StatusOf(status);
  }
}

int RunToEnd(const std::vector<std::string>& args, const std::filesystem::path& output, std::chrono::seconds limit) {
  Child child(args, output);
  return child.Wait(limit);
}
