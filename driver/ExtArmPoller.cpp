// The external-arm polling thread and its start and stop.
#include "driver/ExtArmPoller.h"

#include <cerrno>
#include <ctime>

#include <pthread.h>

#include "common/KestraneConstants.h"
#include "driver/driverapi.h"

extern "C" {
KESTRANE_API int gExtArmMode = ARM_INPUT_OFF;
KESTRANE_API pthread_t gTidExtArm = 0;
KESTRANE_API unsigned char gThreadStarted = 0;
}

namespace {

constexpr long kPollPeriodNs = 100L * 1000 * 1000;

// Guards starting, stopping and joining the thread, and gTidExtArm with gThreadJoinable.
pthread_mutex_t gControlLock = PTHREAD_MUTEX_INITIALIZER;
bool gThreadJoinable = false;

std::atomic<ExtArmCallback> gExtArmCallback{nullptr};
std::atomic<bool> gStopRequested{false};

// The thread's 100 ms sleep, cut short when it is told to stop or the driver is closed.
pthread_mutex_t gSleepLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t gSleepCond = PTHREAD_COND_INITIALIZER;

thread_local bool tlOnPoller = false;

bool KeepPolling()
{
    return !gStopRequested.load() && Shared(gExtArmMode).load() != ARM_INPUT_OFF;
}

void SleepOneTurn()
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_nsec += kPollPeriodNs;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    pthread_mutex_lock(&gSleepLock);
    while (KeepPolling() && Shared(gKestraneDeviceHandle).load() != -1) {
        if (pthread_cond_clockwait(&gSleepCond, &gSleepLock, CLOCK_MONOTONIC, &deadline) == ETIMEDOUT)
            break;
    }
    pthread_mutex_unlock(&gSleepLock);
}

// The external arm input from a status word, inverted for the falling-edge mode.
int InputState(int flags)
{
    int active = (static_cast<unsigned>(flags) & STATUS_AUX_ARM_IN) ? 1 : 0;
    if (Shared(gExtArmMode).load() == ARM_INPUT_TTL_FALLING)
        active = !active;
    return active;
}

void* driverapi_ext_arm_thread(void*)
{
    tlOnPoller = true;
    const ExtArmCallback callback = gExtArmCallback.load();
    if (callback == nullptr) {
        Shared(gThreadStarted).store(0);
        return nullptr;
    }
    int last = InputState(getStatus(nullptr));
    while (KeepPolling()) {
        if (Shared(gKestraneDeviceHandle).load() == -1) {
            driverapi_log(LOG_LEVEL_ERROR, "driverapi: invalid device handle (%d)\n", 287);
            break;
        }
        const int state = InputState(getStatus(nullptr));
        if (Shared(gKestraneDeviceHandle).load() == -1)
            continue; // closed during the read: the failed read is no change of the input
        if (state != last) {
            last = state;
            callback(state);
        }
        if (Shared(gExtArmMode).load() != ARM_INPUT_OFF)
            SleepOneTurn();
    }
    Shared(gThreadStarted).store(0);
    return nullptr;
}

void JoinLocked()
{
    if (gThreadJoinable) {
        driverapi_wake_poller();
        pthread_join(Shared(gTidExtArm).load(), nullptr);
        gThreadJoinable = false;
    }
    Shared(gThreadStarted).store(0);
}

} // namespace

void driverapi_wake_poller()
{
    pthread_mutex_lock(&gSleepLock);
    pthread_cond_broadcast(&gSleepCond);
    pthread_mutex_unlock(&gSleepLock);
}

void driverapi_stop_poller_for_close()
{
    if (tlOnPoller)
        return; // closed from the callback: the thread sees the closed driver at its next turn
    pthread_mutex_lock(&gControlLock);
    JoinLocked();
    pthread_mutex_unlock(&gControlLock);
}

void ExtArmPollerStart(ExtArmCallback callback)
{
    if (tlOnPoller)
        return; // the running thread is this one; it picks the new mode up on its next turn
    pthread_mutex_lock(&gControlLock);
    if (Shared(gThreadStarted).load() == 0) {
        if (gThreadJoinable) {
            pthread_join(Shared(gTidExtArm).load(), nullptr); // ended by itself: collect it first
            gThreadJoinable = false;
        }
        gStopRequested.store(false);
        gExtArmCallback.store(callback);
        Shared(gThreadStarted).store(1);
        pthread_t thread;
        if (pthread_create(&thread, nullptr, driverapi_ext_arm_thread, nullptr) != 0) {
            Shared(gThreadStarted).store(0);
            driverapi_log(LOG_LEVEL_ERROR, "driverapi: can't start the external arm thread\n");
        } else {
            Shared(gTidExtArm).store(thread);
            gThreadJoinable = true;
        }
    }
    pthread_mutex_unlock(&gControlLock);
}

void ExtArmPollerStop()
{
    if (tlOnPoller)
        return; // cannot wait for itself: the loop ends at its next turn, the mode being off
    pthread_mutex_lock(&gControlLock);
    gStopRequested.store(true);
    JoinLocked();
    pthread_mutex_unlock(&gControlLock);
}
