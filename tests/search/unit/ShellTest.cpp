// ShellTest.cpp - what the server's shell asks of the system and of its libraries, where they fail: the listening
// socket (through the table of system calls), a peer's address, a file's time, a stop signal held back, and the pool
// of workers at its bounds.
#include "platform/Server.h"
#include "platform/posix/SystemCalls.h"
#include "search/WorkerPool.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <set>
#include <stdexcept>

namespace tolvane::search {
namespace {

// The table of system calls with some of its calls failing, put back at the end.
struct TFailing : ::testing::Test {
  sys::TSystemCalls Saved = sys::SystemCalls;
  ~TFailing() override { sys::SystemCalls = Saved; }
};

TEST_F(TFailing, TheListeningSocketSaysWhyItCannotBeHad) {
  const struct {
    const char* What;
    void (*Fail)();
    const char* Said;
  } Cases[] = {
      {"no such host", [] {}, "cannot resolve nosuchhost.invalid: "},
      {"no socket", [] { sys::SystemCalls.socket = [](int, int, int) { return errno = EMFILE, -1; }; },
       "cannot listen on nosuchhost.invalid:8080: Too many open files"},
      {"bind refused",
       [] { sys::SystemCalls.bind = [](int, const sockaddr*, socklen_t) { return errno = EACCES, -1; }; },
       "cannot listen on nosuchhost.invalid:8080: Permission denied"},
      {"listen refused", [] { sys::SystemCalls.listen = [](int, int) { return errno = EADDRINUSE, -1; }; },
       "cannot listen on nosuchhost.invalid:8080: Address already in use"},
  };
  for (const auto& Case : Cases) {
    sys::SystemCalls = Saved;
    Case.Fail();
    if (std::string(Case.What) != "no such host") // the others resolve the name to loopback
      sys::SystemCalls.getaddrinfo = [](const char*, const char* Service, const addrinfo* Hints, addrinfo** Result) {
        return ::getaddrinfo("127.0.0.1", Service, Hints, Result);
      };
    std::string Error;
    EXPECT_EQ(sys::ListenTcp("nosuchhost.invalid", 8080, Error), -1) << Case.What;
    EXPECT_EQ(Error.rfind(Case.Said, 0), 0u) << Case.What << ": " << Error;
  }
}

TEST(Shell, AddressesAndTimes) {
  sockaddr_in Four{};
  Four.sin_family = AF_INET;
  inet_pton(AF_INET, "192.0.2.7", &Four.sin_addr);
  sockaddr_in6 Six{};
  Six.sin6_family = AF_INET6;
  inet_pton(AF_INET6, "2001:db8::1", &Six.sin6_addr);
  sockaddr Other{};
  Other.sa_family = AF_UNIX;
  EXPECT_EQ(sys::AddressText(&Four), "192.0.2.7");
  EXPECT_EQ(sys::AddressText(&Six), "2001:db8::1");
  EXPECT_EQ(sys::AddressText(&Other), "-");
  EXPECT_EQ(sys::AddressText(nullptr), "-");
  EXPECT_FALSE(sys::FileModified("/no/such/file"));
  EXPECT_TRUE(sys::FileModified("/"));
}

TEST_F(TFailing, AStopSignalHeldBackIsTakenOnce) {
  sigset_t Before;
  pthread_sigmask(SIG_SETMASK, nullptr, &Before);
  sys::HoldStopSignals();
  // the look interrupted once, and made again
  sys::SystemCalls.sigtimedwait = [](const sigset_t*, siginfo_t*, const timespec*) {
    sys::SystemCalls.sigtimedwait = ::sigtimedwait;
    return errno = EINTR, -1;
  };
  EXPECT_EQ(sys::TakeStop(), std::nullopt);
  EXPECT_EQ(sys::SystemCalls.sigtimedwait, &::sigtimedwait);
  raise(SIGTERM);
  raise(SIGINT);
  std::set<int> Taken;
  for (int I = 0; I < 2; ++I)
    Taken.insert(sys::TakeStop().value_or(0));
  EXPECT_EQ(Taken, std::set<int>({SIGINT, SIGTERM}));
  EXPECT_EQ(sys::TakeStop(), std::nullopt);
  pthread_sigmask(SIG_SETMASK, &Before, nullptr);
}

TEST(Shell, ThePoolTakesSoManyJobsAndNoneAfterItStops) {
  std::atomic<int> Started{0}, Ended{0};
  TWorkerPool Pool(
      1, 2, [&] { ++Started; }, [&] { ++Ended; });
  std::mutex Mutex;
  std::condition_variable Go;
  bool Open = false;
  // one job being done, held, and two waiting: the pool takes no fourth
  for (int I = 0; I < 3; ++I) {
    ASSERT_TRUE(Pool.Reserve());
    Pool.Submit([&] {
      std::unique_lock Lock(Mutex);
      Go.wait(Lock, [&] { return Open; });
    });
  }
  EXPECT_FALSE(Pool.Reserve());
  {
    const std::lock_guard Lock(Mutex);
    Open = true;
  }
  Go.notify_all();
  Pool.Stop();
  EXPECT_FALSE(Pool.Reserve());
  EXPECT_EQ(Started, 1);
  EXPECT_EQ(Ended, 1);
}

} // namespace
} // namespace tolvane::search
