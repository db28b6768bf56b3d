// The polls that wait for the instrument off the GUI thread: NotifyTrig asks for the trigger and
// NotifyReady for the end of sampling every poll interval, and each ends by queuing its one
// event on the target, or silently when its state stops it. The event's value is the poll's
// number, so that a state takes the event only from the poll it started. A poll is a joinable
// thread owned by its state (a plain std::thread: wx's own thread class re-takes wx's GUI mutex
// when the GUI thread waits for it, inside the state machine's action lock).
#pragma once

#include <wx/event.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class NotifyThread {
 public:
  using Factory = NotifyThread* (*)(wxEvtHandler* target);

  // A poll not yet started; its running flag is false.
  explicit NotifyThread(wxEvtHandler* target);
  // Stops the poll and waits for its end.
  virtual ~NotifyThread();
  NotifyThread(const NotifyThread&) = delete;
  NotifyThread& operator=(const NotifyThread&) = delete;

  // Starts the thread at low priority; false when no thread could be made.
  bool Run();
  // Waits for the thread's end (at once when it ended or never started).
  void Wait();

  // True from the factory until the loop ends.
  bool IsPolling() const { return running_.load(); }
  // The number the state gave the poll; the final event carries it as its value.
  int Number() const { return number_; }
  void SetNumber(int number) { number_ = number; }
  // Asks the loop to end and wakes it from its sleep; once this returned no event is queued any
  // more. Returns whether the loop was still running.
  bool RequestStop();

  // The poll interval of the threads made from now on (milliseconds, 20); tests change it.
  static void SetPollInterval(int ms);

 protected:
  // Waits one poll interval; false when the thread was asked to stop.
  bool SleepInterval();
  // Ends the loop: running flag false, and unless a stop was asked for, the event `code` with
  // the poll's number queued on the target.
  void Finish(int code);
  // The poll's loop, on its own thread.
  virtual void Entry() = 0;
  // Ends the loop without an event.
  void Abandon() { running_.store(false); }

  std::atomic<bool> running_{false};

 private:
  wxEvtHandler* target_;
  int number_ = 0;
  int pollInterval_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
};

// Asks the controller for the trigger; tests before its first sleep, so that a trigger already
// pending is reported at once. Queues EVENT_TRIGGERED.
class NotifyTrig : public NotifyThread {
 public:
  static NotifyThread* Create(wxEvtHandler* target);

 protected:
  void Entry() override;

 private:
  using NotifyThread::NotifyThread;
};

// Asks the controller whether the boards still sample; sleeps before each question. Queues
// EVENT_SAMPLING_DONE.
class NotifyReady : public NotifyThread {
 public:
  static NotifyThread* Create(wxEvtHandler* target);

 protected:
  void Entry() override;

 private:
  using NotifyThread::NotifyThread;
};
