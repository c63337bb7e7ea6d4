#pragma once

// Starts a real engine program as a child process with its standard input,
// output and error on pipes, for end-to-end tests of either engine.
// Header-only; every test that talks to a program uses this one helper.
// The child's standard error is drained as it arrives, so a long report on
// it (a sanitizer's, say) can never block the child.
//
//   EngineProcess engine(ProgramPath);          // no arguments, testrun directory
//   engine.send("isready");
//   std::string line;
//   ASSERT_TRUE(engine.read_line(line));        // waits up to the timeout
//   engine.send("quit");
//   EXPECT_EQ(engine.wait_exit(), 0);

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class EngineProcess {
public:
  static constexpr int DefaultTimeoutMs = 20000;

  // program: the path of the program to start. args: the command-line
  // arguments after the program name. workdir: the child's working directory
  // ("" = the test's own).
  explicit EngineProcess(const std::string& program, const std::vector<std::string>& args = {},
                         const std::string& workdir = "") {
    std::signal(SIGPIPE, SIG_IGN);  // a write to a child that has exited fails instead of killing us
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
      return;

    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> argStore{ program };
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore)
      argv.push_back(a.data());
    argv.push_back(nullptr);

    child = fork();
    if (child == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      if (!workdir.empty() && chdir(workdir.c_str()) != 0)
        _exit(126);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    toChild      = in[1];
    fromChild    = out[0];
    errFromChild = err[0];
    if (child > 0)
      errDrain = std::thread([this] { drain_errors(); });
    else
      close(errFromChild), errFromChild = -1;
  }

  EngineProcess(const EngineProcess&)            = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  ~EngineProcess() {
    close_stdin();
    if (child > 0 && !exited) {
      if (wait_exit(2000) == TimedOut) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
      }
    }
    if (errDrain.joinable())
      errDrain.join();  // the child has exited: its standard error has ended
    if (fromChild >= 0)
      close(fromChild);
    if (errFromChild >= 0)
      close(errFromChild);
  }

  bool started() const { return child > 0; }

  // Sends one line (a line feed is appended). False when the child's input is closed.
  bool send(const std::string& line) { return send_raw(line + "\n"); }

  // Sends bytes exactly as given.
  bool send_raw(const std::string& bytes) {
    if (toChild < 0)
      return false;
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = write(toChild, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Next line of the child's standard output without its line feed. False
  // when none arrived within the timeout or the output has ended.
  bool read_line(std::string& line, int timeoutMs = DefaultTimeoutMs) {
    return read_from(fromChild, outBuffer, line, timeoutMs);
  }

  // Next line of the child's standard error, as drained so far.
  bool read_error_line(std::string& line, int timeoutMs = DefaultTimeoutMs) {
    std::unique_lock<std::mutex> lock(errMutex);
    auto                         deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      size_t eol = errBuffer.find('\n');
      if (eol != std::string::npos) {
        line.assign(errBuffer, 0, eol);
        errBuffer.erase(0, eol + 1);
        return true;
      }
      if (errEnded) {  // a last unterminated line once
        if (errBuffer.empty())
          return false;
        line.swap(errBuffer);
        errBuffer.clear();
        return true;
      }
      if (errArrived.wait_until(lock, deadline) == std::cv_status::timeout && errBuffer.find('\n') == std::string::npos
          && !errEnded)
        return false;
    }
  }

  // Reads output lines until one begins with prefix; every line read,
  // that one included, is appended to seen. False on timeout or end of output.
  bool read_until(const std::string& prefix, std::vector<std::string>* seen = nullptr,
                  int timeoutMs = DefaultTimeoutMs) {
    return read_lines([&prefix](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; }, seen,
                      timeoutMs);
  }

  // All remaining output lines up to the end of output (the child exiting or
  // closing it) or the timeout.
  std::vector<std::string> read_all(int timeoutMs = DefaultTimeoutMs) {
    std::vector<std::string> lines;
    read_lines([](const std::string&) { return false; }, &lines, timeoutMs);
    return lines;
  }

  // Closes the child's standard input (end of input for the engine).
  void close_stdin() {
    if (toChild >= 0) {
      close(toChild);
      toChild = -1;
    }
  }

  static constexpr int TimedOut = -1;

  // Waits for the child to exit: its exit code, 128 + the signal number when
  // a signal ended it, or TimedOut (the child keeps running).
  int wait_exit(int timeoutMs = DefaultTimeoutMs) {
    if (exited)
      return exitCode;
    if (child <= 0)
      return TimedOut;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      int   status = 0;
      pid_t r      = waitpid(child, &status, WNOHANG);
      if (r == child) {
        exited   = true;
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exitCode;
      }
      if (r < 0 || std::chrono::steady_clock::now() > deadline)
        return TimedOut;
      usleep(2000);
    }
  }

  pid_t pid() const { return child; }

private:
  using Clock = std::chrono::steady_clock;

  // Milliseconds from now to deadline, negative once it has passed.
  static int ms_until(Clock::time_point deadline) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
  }

  // Reads output lines, each appended to seen, until done(line) holds (true),
  // or the timeout passes or the output ends (false).
  template <typename Done>
  bool read_lines(Done done, std::vector<std::string>* seen, int timeoutMs) {
    auto        deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    for (;;) {
      int left = ms_until(deadline);
      if (left < 0 || !read_line(line, left))
        return false;
      if (seen)
        seen->push_back(line);
      if (done(line))
        return true;
    }
  }

  static bool read_from(int fd, std::string& buffer, std::string& line, int timeoutMs) {
    auto   deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t scanned  = 0;
    for (;;) {
      size_t eol = buffer.find('\n', scanned);
      if (eol != std::string::npos) {
        line.assign(buffer, 0, eol);
        buffer.erase(0, eol + 1);
        return true;
      }
      scanned = buffer.size();
      if (fd < 0)
        return false;
      int left = ms_until(deadline);
      if (left < 0)
        return false;
      pollfd p{ fd, POLLIN, 0 };
      int    r = poll(&p, 1, left);
      if (r < 0 && errno == EINTR)
        continue;
      if (r <= 0)
        return false;
      char    chunk[4096];
      ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {  // end of output: hand out a last unterminated line once
        if (buffer.empty())
          return false;
        line.swap(buffer);
        buffer.clear();
        return true;
      }
      buffer.append(chunk, static_cast<size_t>(n));
    }
  }

  // Runs on its own thread for the child's life: moves everything the child
  // writes to its standard error into errBuffer.
  void drain_errors() {
    char chunk[4096];
    for (;;) {
      ssize_t n = read(errFromChild, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR)
        continue;
      std::lock_guard<std::mutex> lock(errMutex);
      if (n <= 0) {
        errEnded = true;
        errArrived.notify_all();
        return;
      }
      errBuffer.append(chunk, static_cast<size_t>(n));
      errArrived.notify_all();
    }
  }

  pid_t                   child        = -1;
  int                     toChild      = -1;
  int                     fromChild    = -1;
  int                     errFromChild = -1;
  std::string             outBuffer;
  std::thread             errDrain;
  std::mutex              errMutex;
  std::condition_variable errArrived;
  std::string             errBuffer;         // guarded by errMutex
  bool                    errEnded = false;  // guarded by errMutex
  bool                    exited   = false;
  int                     exitCode = 0;
};
