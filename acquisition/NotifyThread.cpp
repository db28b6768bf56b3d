// The trigger and sampling polls.
#include "acquisition/NotifyThread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

#include "acquisition/AcquisitionController.h"
#include "acquisition/AcquisitionEvents.h"

namespace {

// Polls the controller on a background thread until it reports a trigger or the end of sampling,
// then queues one event on the target. A factory marks the poll as running before Run starts the
// thread, and Entry alternates between asking and an interruptible sleep. The mutex guards the
// stop flag, which both the sleep and the final event test. SetNumber belongs before Run, as the
// thread reads the number without a lock.
std::atomic<int> gPollInterval{20};

// Priority 5 of wx's scale of 0 to 100 (default 50), as the thread's nice value: 0..50 map
// onto 19..0.
constexpr int kPollNice = 19 - 5 * 19 / 50;

// Runs the calling thread below the GUI thread's priority.
void LowerPriority() { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kPollNice); }

}  // namespace

NotifyThread::NotifyThread(wxEvtHandler* target) : target_(target), pollInterval_(gPollInterval.load()) {}

NotifyThread::~NotifyThread() {
  RequestStop();
  Wait();
}

bool NotifyThread::Run() {
  try {
    thread_ = std::thread([this] {
      LowerPriority();
      Entry();
    });
  } catch (const std::system_error&) {
    // The factory raised the flag before a thread existed; left true, IsPolling would report a
    // loop that never ran.
    running_.store(false);
    return false;
  }
  return true;
}

void NotifyThread::Wait() {
  if (thread_.joinable()) thread_.join();
}

void NotifyThread::SetPollInterval(int ms) { gPollInterval.store(ms); }

bool NotifyThread::RequestStop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stop_ = true;
  wake_.notify_all();
  return running_.load();
}

bool NotifyThread::SleepInterval() {
  std::unique_lock<std::mutex> lock(mutex_);
  // wait_for returns the predicate's value: a stop set before the sleep ends it at once, and a
  // spurious wake-up does not shorten it.
  return !wake_.wait_for(lock, std::chrono::milliseconds(pollInterval_), [this] { return stop_; });
}

void NotifyThread::Finish(int code) {
  std::lock_guard<std::mutex> lock(mutex_);
  running_.store(false);
  // The lock spans this test and the queuing, so RequestStop comes either before and suppresses
  // the event, or after it is queued.
  if (stop_) return;
  wxCommandEvent event = MakeAcquisitionEvent(code, number_);
  wxQueueEvent(target_, event.Clone());
}

NotifyThread* NotifyTrig::Create(wxEvtHandler* target) {
  NotifyTrig* thread = new NotifyTrig(target);
  thread->running_.store(true);
  return thread;
}

void NotifyTrig::Entry() {
  for (;;) {
    if (AcquisitionController::GetInstance()->GetTrigStatus()) {
      Finish(EVENT_TRIGGERED);
      return;
    }
    if (!SleepInterval()) {
      Abandon();
      return;
    }
  }
}

NotifyThread* NotifyReady::Create(wxEvtHandler* target) {
  NotifyReady* thread = new NotifyReady(target);
  thread->running_.store(true);
  return thread;
}

void NotifyReady::Entry() {
  for (;;) {
    if (!SleepInterval()) {
      Abandon();
      return;
    }
    if (!AcquisitionController::GetInstance()->GetSamplingState()) {
      Finish(EVENT_SAMPLING_DONE);
      return;
    }
  }
}
