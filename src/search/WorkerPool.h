// WorkerPool.h - a fixed number of threads serving a queue of bounded length: work beyond it is refused at once,
// never kept waiting without bound.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvane::search {

class TWorkerPool {
public:
  // Threads threads, each running Start first and End last (a thread's own connections); at most Queue jobs
  // waiting besides those being done.
  TWorkerPool(std::size_t Threads, std::size_t Queue, std::function<void()> Start, std::function<void()> End)
      : FLimit(Threads + Queue) {
    for (std::size_t I = 0; I < Threads; ++I)
      FThreads.emplace_back([this, Start, End] {
        Start();
        Serve();
        End();
      });
  }
  ~TWorkerPool() { Stop(); }
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  // Keeps a place for one job: false when the pool has as many as it takes.
  bool Reserve() {
    const std::lock_guard Lock(FMutex);
    if (FStopping || FTaken >= FLimit)
      return false;
    ++FTaken;
    return true;
  }
  // Hands over a job for a place that Reserve kept.
  void Submit(std::function<void()> Job) {
    {
      const std::lock_guard Lock(FMutex);
      FJobs.push_back(std::move(Job));
    }
    FReady.notify_one();
  }

  // Does the jobs handed over, then ends every thread.
  void Stop() {
    {
      const std::lock_guard Lock(FMutex);
      FStopping = true;
    }
    FReady.notify_all();
    for (std::thread& Thread : FThreads)
      if (Thread.joinable())
        Thread.join();
  }

private:
  void Serve() {
    while (true) {
      std::function<void()> Job;
      {
        std::unique_lock Lock(FMutex);
        FReady.wait(Lock, [this] { return FStopping || !FJobs.empty(); });
        if (FJobs.empty())
          return;
        Job = std::move(FJobs.front());
        FJobs.pop_front();
      }
      Job();
      const std::lock_guard Lock(FMutex);
      --FTaken;
    }
  }

  const std::size_t FLimit;
  std::mutex FMutex;
  std::condition_variable FReady;
  std::deque<std::function<void()>> FJobs;
  std::size_t FTaken = 0;
  bool FStopping = false;
  std::vector<std::thread> FThreads;
};

} // namespace tolvane::search
