// The simulator's engine: one event loop thread for every listening socket, control
// connection and timer, and one sender thread per board for the data connection.
#include "sim/BoardSimulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "sim/BoardProtocol.h"
#include "sim/TextNumber.h"

namespace boardsim {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

namespace {

// Plays a set of measurement boards over TCP, each with a control and a data listener. The loop
// thread in run() polls the sockets, passes requests to handle(), runs due timers and tests the
// channel trigger, while a sender thread per board computes frames and streams them. Arm, trigger
// and latch live in one shared bus state, from which the boards holding the arm take their shot.
// `mu` guards boards and bus, `jobMu` the orders to a sender, `cacheMu` the computed frames; where
// both are held, mu is taken before jobMu. start() opens the listeners before it starts the
// threads, and stop() joins the threads before it closes the sockets.
std::chrono::nanoseconds seconds(double s) {
    return std::chrono::nanoseconds(int64_t(s * 1e9));
}

// shutdown() ends the connection itself, so a sender thread working on a duplicate of the
// descriptor notices too; close() alone would not do that. The -1 makes a second call harmless.
void closeFd(int& fd) {
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        fd = -1;
    }
}

void setNonBlocking(int fd, bool on) {
    int fl = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, on ? (fl | O_NONBLOCK) : (fl & ~O_NONBLOCK));
}

// Writes all bytes, waiting for room up to two seconds at a time. False when the peer is gone.
bool sendAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        // MSG_DONTWAIT keeps the call from blocking even on a blocking socket, so the wait is
        // always the poll below. MSG_NOSIGNAL turns a vanished peer into an error return instead
        // of SIGPIPE.
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            p += w;
            n -= size_t(w);
            continue;
        }
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd pf{fd, POLLOUT, 0};
            // The two seconds count from the last progress, not for the whole message; a peer that
            // takes nothing for that long is treated as gone.
            if (::poll(&pf, 1, 2000) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

int listenOn(const std::string& addr, uint16_t port, std::string* error) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    int one = 1;
    // Lets a restarted simulator bind again while connections of the last run are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (inet_pton(AF_INET, addr.c_str(), &sa.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 4) != 0) {
        if (error) *error = "bind " + addr + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // A client can vanish between poll and accept; a blocking accept would then hold up the loop
    // for all boards.
    setNonBlocking(fd, true);
    return fd;
}

std::string addressPlus(const std::string& first, int i) {
    in_addr a{};
    if (inet_pton(AF_INET, first.c_str(), &a) != 1) return first;
    uint32_t h = ntohl(a.s_addr) + uint32_t(i);
    a.s_addr = htonl(h);
    char buf[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

// A transfer order, copied for the sender thread, so that settings changed later do not reach a
// transfer already ordered.
struct DataJob {
    uint64_t id = 0;
    ShotPlan plan;
    uint32_t announced = 0;
    // The data goes out no earlier than this: the end of the recording, plus the extra wait of the
    // Late fault.
    TimePoint notBefore;
    DataFault fault = DataFault::None;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

// What a board forgets when it restarts: the settings the server pushed, its test registers,
// its arm and its shot.
struct BoardState {
    // Settings the server pushed.
    int intervalIndex = 5;
    // With interval index 5 (1000 us) and a pretrigger of -5000, the 10000 frames run from 5 s
    // before the trigger to 4.999 s after it.
    uint32_t frames = 10000;
    int32_t pretrig = -5000;
    bool relay = false, relayAutoOff = false;
    int range = 0, gain = 0, mode = 0;
    int trigMode = 1;          // analog, at the operator's default level
    // Percent of full scale, 0 to 100.
    uint32_t trigLevel = 40;
    int trigOutput = 2;
    int auxInMode = 0, auxOutMode = 0;
    uint32_t noisyT1 = 100, noisyT2 = 20, noisyLevel = 5;
    bool samplingOn = false;
    bool powerSave = false;
    uint32_t noisePeriodMs = 100;
    uint32_t trigSource = 0;
    // Registers written by the test request; one that was never written reads as a value derived
    // from its number.
    std::map<uint32_t, uint32_t> registers;

    // Arm and shot of this board. It takes the arm from the bus when the instrument is armed and
    // keeps it until the instrument is disarmed or the board restarts; only a board that holds
    // the arm when the trigger comes records the shot.
    bool armed = false;
    bool armRequested = false;  // the last PROC_ARM sent to this board itself armed it
    uint32_t flags = 0;       // EARLY and NOISY of the current shot
    bool haveShot = false;
    ShotPlan shot;
};

// BoardState is a base so that resetBoard can put that part back with one assignment. What is
// declared here outlives a reset, apart from the connections and jobs that resetBoard ends itself.
struct Board : BoardState {
    int index = 0;
    BoardModel model;
    std::string address;
    bool up = true;
    int listenCtl = -1, listenData = -1;
    int ctl = -1, data = -1;
    uint64_t ctlGeneration = 0;  // counts control connections, so late answers find their own
    bool ctlStalled = false;  // a stalled message is in flight: the connection stays silent
    RequestAssembler rx;

    // Kept in the board's flash: a restart keeps them.
    std::string config;
    bool configStored = false;  // else the calibration text is made from the board's model
    XmlVariant variant = XmlVariant::Normal;

    // Merged in as the last step of status(), so these bits show whatever the board's state is.
    uint32_t forced = 0;      // bits forced on by command
    bool ownArm = false;      // shows only an arm of its own (BoardPlan::ownArm)

    // The recording the board makes with its present settings.
    ShotPlan plan(uint32_t shotNumber, bool event, bool ringing) const {
        ShotPlan p;
        p.board = index;
        p.shotNumber = shotNumber;
        p.intervalIndex = intervalIndex;
        p.pretrig = pretrig;
        p.frames = frames;
        p.range = range;
        p.gain = gain;
        p.event = event;
        p.ringing = ringing;
        return p;
    }
    // The recording the board's buffer holds: the last shot, or before one the continuous signal.
    ShotPlan buffered() const { return haveShot ? shot : plan(0, false, false); }

    std::vector<FaultRule> faults;
    DataFault dataFault = DataFault::None;
    int dataFaultValue = 0;
    bool acceptClose = false;

    // Data sender.
    std::thread sender;
    // Guards the pending flags and their data below. The loop thread fills them and the sender
    // waits on jobCv; neither computes nor sends data under this lock.
    std::mutex jobMu;
    std::condition_variable jobCv;
    bool jobPending = false;
    // Room for one order only: a new transfer replaces one that has not started.
    DataJob job;
    bool preparePending = false;  // a recording ended: compute its frames ahead of the transfer
    ShotPlan prepare;
    // Armed: the recording memory for `memoryValues` samples is had before the shot.
    bool memoryPending = false;
    size_t memoryValues = 0;
    std::vector<int32_t> spareFrames;  // the sender thread's own
    // The sender gives up a job whose id is below this. Atomic because it is read in the middle of
    // sending, without jobMu.
    std::atomic<uint64_t> cancelBelow{0};
    // Frames of the last shot generated, kept until the next shot.
    std::mutex cacheMu;
    bool cacheValid = false;
    ShotPlan cachePlan;
    // Shared with a transfer in progress, which keeps its own reference; generate() reuses the
    // memory only when no one else holds it.
    std::shared_ptr<std::vector<int32_t>> cacheFrames;
};

struct BoardSimulator::Impl {
    SimOptions opt;
    // Built from opt.wave, so it has to stay declared after `opt`: members are initialised in
    // order of declaration.
    Wavefield wave;
    // status, arm, trigger, fire, write and handle expect the caller to hold this. It is not
    // recursive, so a method that has locked it must not call another that locks it.
    mutable std::mutex mu;
    std::vector<std::unique_ptr<Board>> boards;
    // Index of the trigger board, -1 when there is none.
    int trigBoard = -1;
    std::thread loop;
    std::atomic<bool> running{false};
    // The two ends of a pipe that gets the loop out of poll.
    int wakeRd = -1, wakeWr = -1;
    // Sorted by due time, and several may share one. The callbacks run on the loop thread with mu
    // held, so they must not lock it.
    std::multimap<TimePoint, std::function<void()>> timers;
    TimePoint epoch = Clock::now();
    uint64_t drawCounter = 0;
    // One count for all boards, raised under mu, so a later order always has a higher id.
    uint64_t jobCounter = 0;

    // Instrument bus. `armed` is the bus's arm line, driven by the arm requests to the trigger
    // board (to every board when there is none); each board takes it (Board::armed).
    bool armed = false;
    TimePoint armTime;
    bool recordingNow = false;
    TimePoint recordEnd;
    // Set by the trigger and kept after the recording ends; it blocks further triggers until the
    // next arm.
    bool latched = false;
    uint32_t shots = 0;
    // Raised by each arming. A timer that ends a recording carries the value it started with,
    // which tells it apart from the present one.
    uint64_t recordGeneration = 0;
    bool extTrigLine = false;
    bool auxLine = false;

    explicit Impl(SimOptions o) : opt(std::move(o)), wave(opt.wave) {}

    // Runs on the loop, the sender threads and the threads of public callers, often with mu held.
    // The callback therefore has to bear calls from several threads and must not call back into
    // methods that lock mu.
    void log(const std::string& s) {
        if (opt.log) opt.log(s);
    }
    // The pipe does not block: if it is full the write fails, but then enough bytes are waiting to
    // wake the loop anyway.
    void wake() {
        if (wakeWr >= 0) {
            char c = 1;
            [[maybe_unused]] ssize_t r = ::write(wakeWr, &c, 1);
        }
    }
    void after(double secondsFromNow, std::function<void()> fn) {
        timers.emplace(Clock::now() + seconds(secondsFromNow), std::move(fn));
        // The loop may be asleep with a time-out chosen before this timer existed.
        wake();
    }
    Board* board(int i) {
        return (i >= 0 && i < int(boards.size())) ? boards[size_t(i)].get() : nullptr;
    }
    const Board* board(int i) const {
        return (i >= 0 && i < int(boards.size())) ? boards[size_t(i)].get() : nullptr;
    }
    // What read(board) gives, taken under the lock; the empty value when there is no such board.
    template <typename Read>
    auto readBoard(int i, Read read) const -> decltype(read(std::declval<const Board&>())) {
        std::lock_guard<std::mutex> g(mu);
        const Board* b = board(i);
        return b ? read(*b) : decltype(read(*b)){};
    }
    // Boards that speak for the bus: the trigger board, or every board when there is none.
    bool signals(const Board& b) const { return trigBoard < 0 || b.index == trigBoard; }
    // Falls back to board 0, so the caller must first make sure that there are boards.
    Board& trigSourceBoard() { return *boards[size_t(trigBoard >= 0 ? trigBoard : 0)]; }

    // --- status ------------------------------------------------------------------------------
    bool hasFault(const Board& b, FaultKind k) const {
        // A negative count means without limit; 0 means used up.
        for (const auto& f : b.faults)
            if (f.kind == k && f.times != 0) return true;
        return false;
    }
    // Examples with no other bits set: an armed board waiting for a trigger shows arm and
    // sampling, 0x05; while recording, arm, trig, sampling and latch, 0x17; after the recording,
    // arm and latch, 0x11.
    uint32_t status(const Board& b) const {
        uint32_t w = 0;
        const bool armedHere = b.armed && !hasFault(b, FaultKind::NoArm);
        // Trigger, latch and recording belong to the boards that took the shot.
        const bool inShot = b.haveShot;
        if (armedHere) w |= STATUS_ARM;
        if (recordingNow && inShot) w |= STATUS_TRIG;
        if (latched && inShot) w |= STATUS_LATCHED_TRIG;
        // An armed board samples from the arm until its shot's recording ends; a disarmed one
        // while sampling is switched on (the noise monitor).
        if ((recordingNow && inShot) || (armedHere && !latched) || (!armed && b.samplingOn))
            w |= STATUS_SAMPLING;
        // A board that shows only an arm of its own keeps the arm line to itself.
        if (b.ownArm && !signals(b) && !b.armRequested)
            w &= ~(STATUS_ARM | STATUS_TRIG | STATUS_LATCHED_TRIG | (armed ? STATUS_SAMPLING : 0u));
        if (b.relay) w |= STATUS_RELAY;
        w |= b.flags;
        // The aux-arm input as read: the driver library inverts it for the falling-edge mode.
        if (b.auxInMode != 0 && auxLine) w |= STATUS_AUX_ARM_IN;
        w |= b.forced;
        return w;
    }
    uint32_t eventBits(const Board& b) const {
        uint32_t e = 0;
        uint32_t s = status(b);
        if (s & STATUS_ARM) e |= EVENT_ARM;
        // Follows the bus, not the board's own shot, unlike the trig bit of the status word.
        if (recordingNow) e |= EVENT_TRIG;
        if (s & STATUS_SAMPLING) e |= EVENT_SAMPLE;
        if (b.relay) e |= EVENT_RELAY;
        return e;
    }

    // --- control connection output -----------------------------------------------------------
    void write(Board& b, const std::vector<uint8_t>& msg, bool split = false) {
        if (b.ctl < 0 || b.ctlStalled) return;
        bool ok;
        // The pause between the two sends lets the peer receive three bytes of the header on their
        // own. The loop waits along, as this runs on its thread.
        if (split && msg.size() >= 3) {
            ok = sendAll(b.ctl, msg.data(), 3);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ok = ok && sendAll(b.ctl, msg.data() + 3, msg.size() - 3);
        } else {
            ok = sendAll(b.ctl, msg.data(), msg.size());
        }
        // Closing sets ctl to -1, so whoever goes on after a write has to look at ctl again, as
        // readControl does.
        if (!ok) {
            log("board " + std::to_string(b.index) + ": control connection lost on write");
            closeFd(b.ctl);
        }
    }
    // Sequence number 0, since no request is being answered.
    void unsolicited(Board& b, uint8_t proc, const std::vector<uint8_t>& payload) {
        write(b, encodeMessage(proc, 0, payload));
    }
    void sendEventSnapshot(Board& b) {
        PayloadWriter w;
        w.u32(eventBits(b));
        unsolicited(b, PROC_EVENT, w.data());
    }

    // --- the bus -----------------------------------------------------------------------------
    void arm(bool on) {
        // The bus line and the boards' own arms are separate: a board can lack the arm while the
        // line is on, and then takes no part in the shot.
        armed = on;
        // Every board follows the arm line, except one that does not take the arm (fault).
        for (auto& b : boards) b->armed = on && !hasFault(*b, FaultKind::NoArm);
        if (!on) return;  // disarming keeps the shot, its latch and its EARLY and NOISY bits
        // Arming clears the last shot's bits first, so that a stale latch cannot look like a
        // new trigger, and the recorder starts over.
        ++recordGeneration;
        // Re-arming during a recording abandons it. Its timer still fires, but the raised
        // generation makes endRecording ignore it.
        recordingNow = false;
        latched = false;
        // The early-trigger test in trigger() measures from here.
        armTime = Clock::now();
        for (auto& b : boards) {
            b->flags = 0;
            b->haveShot = false;
        }
    }

    // Takes three times the noise sigma plus the hum amplitude in counts for each channel and
    // keeps the largest. Bad channels and the trigger pulse channel do not count.
    double noiseFraction(const Board& b) const {
        // Peak of the continuous signal over the noisy-trigger window, as a share of full scale.
        double peak = 0;
        const double scale = countScale(b.range, b.gain);
        for (int c = 0; c < b.model.channels; ++c) {
            const ChannelModel& m = b.model.channel[c];
            if (m.bad || m.role == ChannelRole::TriggerPulse) continue;
            double p = 3 * m.noiseSigma + (wave.settings().humHz > 0 ? wave.settings().humAmplitude * scale : 0);
            peak = std::max(peak, p);
        }
        return peak / double(kCountMax);
    }

    // A trigger on the bus. Returns false when the instrument was not ready for one.
    bool trigger(const char* source) {
        // One shot per arming: the latch outlasts the recording, so a second trigger is refused
        // until the server arms again.
        if (!armed || recordingNow || latched) return false;
        TimePoint now = Clock::now();
        ++shots;
        recordingNow = true;
        latched = true;
        double longest = 0;
        for (auto& bp : boards) {
            Board& b = *bp;
            if (!b.armed) continue;  // a board without the arm records nothing of the shot
            const double dt = intervalSeconds(b.intervalIndex);
            const double sinceArm = std::chrono::duration<double>(now - armTime).count();
            // With a pretrigger of -5000 at 1 ms, 5 s of signal must lie before the trigger. A
            // trigger 3 s after arming sets the bit; the shot is still recorded.
            if (b.pretrig < 0 && sinceArm < -double(b.pretrig) * dt) b.flags |= STATUS_EARLY_TRIG;
            // A level of 0 turns the check off. The fraction is multiplied by 100 because the
            // level is in percent.
            if (b.noisyLevel > 0 && noiseFraction(b) * 100.0 > double(b.noisyLevel))
                b.flags |= STATUS_NOISY_TRIG;
            bool ringing = false;
            // With auto-off the trigger releases the test relay, and the shot holds the ringing of
            // the geophones in place of a seismic event.
            if (b.relay && b.relayAutoOff) {
                b.relay = false;
                ringing = true;
            }
            b.haveShot = true;
            b.shot = b.plan(shots, !ringing, ringing);
            // Time of the last frame after the trigger: (-5000 + 10000 - 1) x 1 ms = 4.999 s. The
            // slowest board decides how long the bus records.
            longest = std::max(longest, (double(b.pretrig) + double(b.frames) - 1) * dt);
            // The relay of this board has just changed. Boards that speak for the bus send their
            // snapshot in the next loop, once every board has its shot.
            if (ringing && !signals(b)) sendEventSnapshot(b);
        }
        for (auto& bp : boards)
            if (signals(*bp) && bp->haveShot) {
                // The event goes out before the trigger indication, and both before the answer
                // when a trig request caused them.
                sendEventSnapshot(*bp);
                PayloadWriter w;
                w.u32(0).u32(0);
                unsolicited(*bp, PROC_TRIG, w.data());
            }
        double record = std::max(0.1, longest);
        // A negative maximum means no cap. A recording of 4.999 s with a maximum of 1 takes 1 s; a
        // maximum of 0 still gives 0.1 s.
        if (opt.maxRecordSeconds >= 0) record = std::max(0.1, std::min(record, opt.maxRecordSeconds));
        // Copied for the timer, so that an arming in the meantime can be recognised.
        const uint64_t gen = recordGeneration;
        recordEnd = now + seconds(record);
        after(record, [this, gen] { endRecording(gen); });
        log("shot " + std::to_string(shots) + " triggered by " + source);
        return true;
    }
    void endRecording(uint64_t gen) {
        // Drops the timer of a recording that a later arming has replaced.
        if (gen != recordGeneration || !recordingNow) return;
        recordingNow = false;
        for (auto& bp : boards) {
            if (!bp->haveShot) continue;
            if (signals(*bp)) sendEventSnapshot(*bp);
            std::lock_guard<std::mutex> g(bp->jobMu);
            // Has the sender compute the frames now, so that a transfer asked for later can start
            // at once.
            bp->prepare = bp->shot;
            bp->preparePending = true;
            bp->jobCv.notify_all();
        }
        log("shot " + std::to_string(shots) + " recorded");
    }
    TimePoint recordingDone() const {
        // The earliest time the current recording can be complete (now when it is).
        return recordingNow ? std::max(Clock::now(), recordEnd) : Clock::now();
    }
    // The channel that channel trigger mode watches: the trigger-source channel (0 unless "set
    // trig source" chose another) of the trigger board, or of board 0.
    static int triggerChannel(const Board& b) {
        // A source number beyond the board's channels falls back to channel 0.
        return b.trigSource < uint32_t(b.model.channels) ? int(b.trigSource) : 0;
    }
    void checkChannelTrigger() {
        // Channel trigger mode: the trigger channel's continuous signal crossing level % of full
        // scale, offset aside.
        if (!armed || latched || boards.empty()) return;
        Board& b = trigSourceBoard();
        // Mode 5 is the only one that watches a channel; run() polls faster while it is armed.
        if (b.trigMode != 5) return;
        const int ch = triggerChannel(b);
        double t = std::chrono::duration<double>(Clock::now() - epoch).count();
        // Without the offset a channel with a large constant value could cross the level with no
        // signal on it.
        int32_t v = wave.liveValue(b.model, ch, t, b.range, b.gain, ++drawCounter) -
                    dcOffset(b.index, ch, b.range, b.gain);
        if (std::fabs(double(v)) > double(b.trigLevel) / 100.0 * kCountMax) trigger("channel level");
    }
    // A shot fired: its signal reaches the trigger input of the trigger board (or of board 0) as
    // that input's mode sees it. Null when it triggered, else why it did not.
    const char* fire() {
        if (boards.empty()) return "no boards";
        if (!armed) return "not armed";
        // The same conditions as in trigger(), tested here to give a reason. mu is held
        // throughout, so the trigger() call at the end cannot be refused.
        if (recordingNow || latched) return "already triggered";
        const Board& b = trigSourceBoard();
        const double level = double(b.trigLevel) / 100.0 * kCountMax;
        switch (b.trigMode) {
            case 0:
                return "manual trigger mode, only a trig request triggers";
            case 1:  // the shot's trigger pulse on the analog trigger input
                // Reaching the level exactly is not enough; the pulse has to exceed it.
                if (wave.settings().triggerPulseFraction * kCountMax <= level)
                    return "the trigger pulse stays under the level";
                break;
            case 5:
                // The plan describes a shot that would be taken now, with number 0. It serves only
                // to find the peak and changes nothing on the board.
                if (wave.shotPeak(b.model, triggerChannel(b), b.plan(0, true, false)) <= level)
                    return "the shot stays under the level on the trigger channel";
                break;
            default:  // TTL edges and the make/break contact
                break;
        }
        trigger("fire command");
        return nullptr;
    }
    void externalLine(bool level) {
        // Only a change of the line counts: mode 2 triggers when it falls, mode 3 when it rises,
        // mode 4 on both. Whether the instrument is ready is left to trigger().
        bool old = extTrigLine;
        extTrigLine = level;
        if (boards.empty() || old == level) return;
        int mode = trigSourceBoard().trigMode;
        if ((mode == 2 && old && !level) || (mode == 3 && !old && level) || mode == 4)
            trigger("external trigger line");
    }

    // --- requests ----------------------------------------------------------------------------
    void handle(Board& b, const RequestAssembler::Message& m);
    // Sends (or schedules) the answer through the board's faults; true when it goes out as
    // built, false when a fault replaced, cut or withheld it.
    bool answer(Board& b, const RequestAssembler::Message& m, std::vector<uint8_t> payload,
                bool hasStatus);
    std::vector<uint8_t> channelInfo(const Board& b, int intervals, int channels) const;
    void startData(Board& b);

    // --- sockets -----------------------------------------------------------------------------
    bool openListeners(Board& b, std::string* error) {
        b.listenCtl = listenOn(b.address, opt.controlPort, error);
        if (b.listenCtl < 0) return false;
        // With the Refuse fault nothing listens on the data port, so the system itself refuses
        // connections.
        if (b.dataFault != DataFault::Refuse) {
            b.listenData = listenOn(b.address, opt.dataPort, error);
            if (b.listenData < 0) {
                // Both listeners or none: a half-open board would accept control connections it
                // cannot serve with data.
                closeFd(b.listenCtl);
                return false;
            }
        }
        return true;
    }
    void closeBoard(Board& b) {
        closeFd(b.listenCtl);
        closeFd(b.listenData);
        closeFd(b.ctl);
        closeFd(b.data);
        b.ctlStalled = false;
    }
    void acceptControl(Board& b) {
        int fd = ::accept4(b.listenCtl, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        // The connection is accepted and closed at once, which the client sees as a connect that
        // succeeds and then ends.
        if (b.acceptClose || !b.up) {
            ::close(fd);
            return;
        }
        closeFd(b.ctl);  // a new connection replaces the old one
        int one = 1;
        // Small answers leave at once instead of being gathered, which also keeps the two parts of
        // a split header apart.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setNonBlocking(fd, true);
        b.ctl = fd;
        // Delayed answers remember this number and are dropped if another connection has taken
        // over.
        ++b.ctlGeneration;
        b.ctlStalled = false;
        // Half a message from the old connection would otherwise be taken as the start of the new
        // stream.
        b.rx = RequestAssembler{};
        log("board " + std::to_string(b.index) + ": control connection accepted");
    }
    void acceptData(Board& b) {
        int fd = ::accept4(b.listenData, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        closeFd(b.data);
        // Stays a blocking socket; the sender bounds its waits with a send time-out on its own
        // duplicate.
        b.data = fd;
        log("board " + std::to_string(b.index) + ": data connection accepted");
    }
    void readControl(Board& b) {
        uint8_t buf[65536];
        // Empties the socket first and handles the requests afterwards. EAGAIN is the normal way
        // out.
        for (;;) {
            ssize_t r = ::recv(b.ctl, buf, sizeof buf, MSG_DONTWAIT);
            if (r > 0) {
                b.rx.feed(buf, size_t(r));
                continue;
            }
            if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (r < 0 && errno == EINTR) continue;
            log("board " + std::to_string(b.index) + ": control connection closed by the peer");
            closeFd(b.ctl);
            return;
        }
        // A handler may close the connection, by the Drop fault or a failed write, so ctl is
        // tested again before each message.
        RequestAssembler::Message m;
        while (b.ctl >= 0 && b.rx.next(m)) handle(b, m);
    }
    // Nothing is expected from the peer here. The bytes are thrown away; the read only shows
    // whether the connection has been closed.
    void readData(Board& b) {
        uint8_t buf[4096];
        ssize_t r = ::recv(b.data, buf, sizeof buf, MSG_DONTWAIT);
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            log("board " + std::to_string(b.index) + ": data connection closed by the peer");
            closeFd(b.data);
        }
    }

    void run();
    void senderLoop(Board& b);
    void generate(Board& b, const ShotPlan& plan);
    // The recording memory of a shot of `values` samples, had now (on the board's sender thread).
    void keepMemory(Board& b, size_t values);
};

// ---------------------------------------------------------------------------------------------

std::vector<uint8_t> BoardSimulator::Impl::channelInfo(const Board& b, int intervals,
                                                       int channels) const {
    PayloadWriter w;
    // 524288 is also the largest sample count that the set request accepts.
    w.u32(524288).u32(524288u * 12u).u32(0xFF800000u).u32(0x007FFFFFu);
    w.u32(uint32_t(intervals));
    for (int i = 0; i < intervals; ++i) {
        // The ChannelCounts fault can ask for more rows than there are intervals. They go on from
        // the last one in steps of 1000 us: row 10 gives 10000 + 2 x 1000 = 12000 us with the
        // cutoff of row 8.
        int ix = std::min(i, kIntervalCount - 1);
        w.u32(kIntervalsUs[ix] + uint32_t(i - ix) * 1000u).f32(1.0f).u32(cutoffHz(ix)).u32(120).u32(34);
    }
    w.u32(uint32_t(channels));
    // Channels beyond those of the model are reported as good.
    for (int c = 0; c < channels; ++c)
        w.u32((c < b.model.channels && b.model.channel[c].bad) ? 1u : 0u);
    return okPayload(w.data());
}

bool BoardSimulator::Impl::answer(Board& b, const RequestAssembler::Message& m,
                                  std::vector<uint8_t> payload, bool hasStatus) {
    // Copies, so that a fault can falsify them in the answer while the request stays as it was.
    uint8_t proc = m.header.proc, seq = m.header.seq;
    bool intact = true;
    double delay = opt.answerDelayMs / 1000.0;
    bool split = false;
    // Rules apply in the order they were added, and several can act on one answer. One that
    // withholds the answer ends the loop, so later rules are not counted.
    for (auto& f : b.faults) {
        if (f.times == 0 || (f.proc >= 0 && f.proc != proc)) continue;
        // These kinds act where status, info or channel data is built. Counting them down here
        // would use them up on unrelated answers.
        if (f.kind == FaultKind::NoArm || f.kind == FaultKind::ChannelCounts ||
            f.kind == FaultKind::BadInfoText)
            continue;
        // With after = 2 and times = 1 the first two matching answers pass, the third is changed,
        // and the rule is then used up. A negative times never runs down.
        ++f.seen;
        if (f.seen <= f.after) continue;
        if (f.times > 0) --f.times;
        switch (f.kind) {
            case FaultKind::Delay: delay = f.a / 1000.0; break;
            case FaultKind::NoAnswer:
                log("board " + std::to_string(b.index) + ": no answer to " + procName(proc));
                return false;
            case FaultKind::Status:
                intact = false;
                // The whole answer shrinks to the given status byte and, if b is not negative, one
                // code byte.
                payload.clear();
                payload.push_back(uint8_t(f.a));
                if (f.b >= 0) payload.push_back(uint8_t(f.b));
                break;
            case FaultKind::Length:
                intact = false;
                // The length counts the data after the status byte: a = 4 gives 5 bytes. Longer
                // answers are cut, shorter ones filled with zeros.
                if (hasStatus) payload.resize(1 + size_t(std::max(0, f.a)), 0);
                else payload.resize(size_t(std::max(0, f.a)), 0);
                break;
            // Skips 0, the number that unsolicited messages carry.
            case FaultKind::WrongSeq: seq = seq == 255 ? 1 : uint8_t(seq + 1); break;
            // Stays within 1 to 42: 25 becomes 26 and 42 becomes 1.
            case FaultKind::WrongProc: proc = uint8_t(proc % 42 + 1); break;
            case FaultKind::Drop:
                log("board " + std::to_string(b.index) + ": dropping the control connection");
                closeFd(b.ctl);
                return false;
            case FaultKind::SplitHeader: split = true; break;
            default: break;
        }
    }
    // The limit that the protocol version answer announces.
    if (payload.size() > kMaxPayload) payload.resize(kMaxPayload);
    auto msg = encodeMessage(proc, seq, payload);
    if (delay <= 0) {
        write(b, msg, split);
        return intact;
    }
    const uint64_t generation = b.ctlGeneration;
    // The pointer stays good until the timer runs: boards are created once in the constructor and
    // held by unique_ptr.
    Board* bp = &b;
    after(delay, [this, bp, generation, msg, split] {
        // Only on the connection that asked.
        if (bp->ctl >= 0 && bp->ctlGeneration == generation) write(*bp, msg, split);
    });
    return intact;
}

// Each case reads its fields, checks in.failed() where a short payload matters, checks ranges, and
// answers through ok or bad. Both go through answer(), so faults apply to every reply. Runs on the
// loop thread with mu held.
void BoardSimulator::Impl::handle(Board& b, const RequestAssembler::Message& m) {
    const uint8_t proc = m.header.proc;
    PayloadReader in(m.payload.data(), m.payload.size());
    PayloadWriter out;
    // ok() sends the status byte and what `out` has gathered; ok(false) sends the status byte
    // alone.
    auto ok = [&](bool hasData = true) {
        answer(b, m, okPayload(hasData ? out.data() : std::vector<uint8_t>{}), true);
    };
    auto bad = [&](uint8_t code) { answer(b, m, failPayload(code), true); };
    constexpr uint8_t kBadLength = 2, kBadValue = 3;

    switch (proc) {
        case PROC_GET_PROTOCOL_VERSION:
            // Two words have to be present, but their values are not used.
            in.u32();
            in.u32();
            if (in.failed()) return bad(kBadLength);
            out.u32(kProtocolVersion).u32(uint32_t(kMaxPayload));
            return ok();
        case PROC_GET_INFO: {
            out.u32(b.model.trigger ? BOARD_TYPE_TRIGGER : BOARD_TYPE_STANDARD);
            out.u32(0x00010203).u32(0x00000002).u32(0x20240101);
            out.text8("boardsim firmware 1.2.3");
            out.text8(boardSerial(b.index) + (b.model.trigger ? " trigger board" : " 12-channel board"));
            bool badText = false;
            for (const auto& f : b.faults)
                if (f.kind == FaultKind::BadInfoText && f.times != 0) badText = true;
            if (badText) {
                out.u8(40).bytes("fpga", 4);  // announces 40 bytes, 4 follow
            } else {
                out.text8("fpga build 2024-01-01");
            }
            return ok();
        }
        case PROC_GET_CHANNEL_INFO: {
            int n = kIntervalCount, mch = b.model.channels;
            for (const auto& f : b.faults)
                if (f.kind == FaultKind::ChannelCounts && f.times != 0) {
                    // The fault's a sets the number of intervals and b the number of channels,
                    // each held to 0 to 200.
                    n = std::clamp(f.a, 0, 200);
                    mch = std::clamp(f.b, 0, 200);
                }
            answer(b, m, channelInfo(b, n, mch), true);
            return;
        }
        case PROC_SET_SAMPLE_INTERVAL: {
            uint8_t ix = in.u8();
            if (in.failed()) return bad(kBadLength);
            // Later code uses the index to look up the interval, so nothing beyond the table may
            // be stored.
            if (ix >= kIntervalCount) return bad(kBadValue);
            b.intervalIndex = ix;
            return ok(false);
        }
        case PROC_GET_SAMPLE_INTERVAL:
            out.u8(uint8_t(b.intervalIndex));
            return ok();
        case PROC_SET_SAMPLING_STATE: {
            uint8_t on = in.u8();
            if (in.failed()) return bad(kBadLength);
            b.samplingOn = on != 0;
            return ok(false);
        }
        case PROC_START_TRANSFER_MEASUREMENT_DATA: {
            // The shot keeps the count it was recorded with: changing the setting afterwards does
            // not alter what is sent. 10000 frames of 48 bytes make 480000.
            uint32_t frames = b.haveShot ? b.shot.frames : b.frames;
            uint32_t count = frames * uint32_t(kFrameBytes);
            // Announces 100 frames, 4800 bytes, more than the sender will deliver.
            if (b.dataFault == DataFault::Short) count += 100 * uint32_t(kFrameBytes);
            if (b.dataFault == DataFault::Absurd) count = 0xFFFFFFF0u;
            if (b.dataFault == DataFault::Odd) count += 7;
            out.u32(count);
            // A failure answer (or none) starts nothing: no stray bytes for the next transfer.
            if (answer(b, m, okPayload(out.data()), true) && b.dataFault != DataFault::Absurd)
                startData(b);
            return;
        }
        case PROC_STOP_TRANSFER_MEASUREMENT_DATA: {
            std::lock_guard<std::mutex> g(b.jobMu);
            // A number above every id given out so far, so a transfer under way stops at its next
            // check. One still waiting is dropped below.
            b.cancelBelow = ++jobCounter;
            b.jobPending = false;
            return ok(false);
        }
        case PROC_SET_NOISE_SAMPLE_PERIOD:
            b.noisePeriodMs = in.u32();
            if (in.failed()) return bad(kBadLength);
            return ok(false);
        case PROC_GET_NOISE_SAMPLE_PERIOD:
            out.u32(b.noisePeriodMs);
            return ok();
        case PROC_SET_GEOPHONE_TEST_RELAY: {
            uint8_t on = in.u8(), autoOff = in.u8();
            if (in.failed()) return bad(kBadLength);
            b.relay = on != 0;
            b.relayAutoOff = autoOff != 0;
            // The relay bit has changed, so the event goes out, ahead of the answer.
            sendEventSnapshot(b);
            return ok(false);
        }
        case PROC_SET_SAMPLE_COUNT: {
            uint32_t n = in.u32();
            if (in.failed()) return bad(kBadLength);
            if (n == 0 || n > 524288) return bad(kBadValue);
            b.frames = n;
            return ok(false);
        }
        case PROC_SET_PRE_TRIG:
            b.pretrig = in.i32();
            // Two more bytes must be present; their values are not used.
            in.u8();
            in.u8();
            if (in.failed()) return bad(kBadLength);
            return ok(false);
        case PROC_SET_TRIG_SOURCE:
            b.trigSource = in.u32();
            return ok(false);
        case PROC_SET_TRIG_INPUT_MODE: {
            uint8_t mode = in.u8();
            uint32_t level = in.u32();
            if (in.failed()) return bad(kBadLength);
            if (mode > 5 || level > 100) return bad(kBadValue);
            b.trigMode = mode;
            b.trigLevel = level;
            return ok(false);
        }
        case PROC_GET_TRIG_INPUT_MODE:
            out.u8(uint8_t(b.trigMode)).u32(b.trigLevel);
            return ok();
        case PROC_GET_STATUS: {
            out.u32(status(b));
            double t = std::chrono::duration<double>(Clock::now() - epoch).count();
            // The answer is the status word followed by one live value for each channel. The
            // counter gives every reading a new draw number.
            for (int c = 0; c < b.model.channels; ++c)
                out.i32(wave.liveValue(b.model, c, t, b.range, b.gain, ++drawCounter));
            return ok();
        }
        case PROC_TRIG:
            // Event and trigger indication go out before this answer.
            trigger("trig request");
            // Answers success also when trigger() refused, for instance because nothing was armed.
            return ok(false);
        case PROC_ARM: {
            in.u32();
            in.u32();
            uint8_t on = in.u8();
            if (in.failed()) return bad(kBadLength);
            // Remembers that this very board was asked, which status() needs for a board that
            // shows only an arm of its own.
            b.armRequested = on != 0;
            arm(on != 0);
            if (on != 0) {
                std::lock_guard<std::mutex> g(b.jobMu);
                // Lets the sender obtain the memory before the shot: 10000 frames of 12 slots are
                // 120000 values. Only the board that got the request does so.
                b.memoryValues = size_t(b.frames) * kChannelSlots;
                b.memoryPending = true;
                b.jobCv.notify_all();
            }
            return ok(false);
        }
        case PROC_SET_TRIG_OUTPUT_MODE: {
            uint8_t mode = in.u8();
            if (in.failed()) return bad(kBadLength);
            b.trigOutput = mode;
            return ok(false);
        }
        case PROC_GET_TRIG_OUTPUT_MODE:
            out.u8(uint8_t(b.trigOutput));
            return ok();
        case PROC_SET_AUX_ARM_MODE: {
            uint8_t inMode = in.u8(), outMode = in.u8();
            if (in.failed()) return bad(kBadLength);
            if (inMode > 2) return bad(kBadValue);
            b.auxInMode = inMode;
            b.auxOutMode = outMode;
            return ok(false);
        }
        case PROC_GET_AUX_ARM_MODE:
            out.u8(uint8_t(b.auxInMode)).u8(uint8_t(b.auxOutMode));
            return ok();
        case PROC_SET_INPUT_PROPERTIES: {
            uint8_t r = in.u8(), g = in.u8(), md = in.u8();
            if (in.failed()) return bad(kBadLength);
            // Range and gain select entries in later calculations, so both are checked before any
            // of the three is stored.
            if (r >= kRangeCount || g >= kGainCount || md > 2) return bad(kBadValue);
            b.range = r;
            b.gain = g;
            b.mode = md;
            return ok(false);
        }
        case PROC_GET_INPUT_PROPERTIES:
            out.u8(uint8_t(b.range)).u8(uint8_t(b.gain)).u8(uint8_t(b.mode));
            return ok();
        case PROC_SET_NOISY_TRIG_LEVEL: {
            uint32_t t1 = in.u32(), t2 = in.u32(), level = in.u32();
            if (in.failed()) return bad(kBadLength);
            b.noisyT1 = t1;
            b.noisyT2 = t2;
            b.noisyLevel = level;
            return ok(false);
        }
        case PROC_GET_NOISY_TRIG_LEVEL:
            out.u32(b.noisyT1).u32(b.noisyT2).u32(b.noisyLevel);
            return ok();
        case PROC_SET_CONFIG:
            b.config.assign(m.payload.begin(), m.payload.end());
            b.configStored = true;
            return ok(false);
        case PROC_GET_CONFIG: {
            // Made anew for each request as long as nothing was stored, so a change to the model
            // or the variant shows in the next answer.
            if (!b.configStored) b.config = calibrationXml(b.model, b.variant);
            // One byte of the limit is left for the status byte that okPayload adds.
            size_t n = std::min(b.config.size(), kMaxPayload - 1);
            out.bytes(b.config.data(), n);
            return ok();
        }
        case PROC_SET_POWER_SAVE: {
            uint8_t on = in.u8();
            if (in.failed()) return bad(kBadLength);
            b.powerSave = on != 0;
            return ok(false);
        }
        case PROC_TEST: {
            uint32_t sub = in.u32();
            if (in.failed()) return bad(kBadLength);
            if (sub == 0) {
                // Board 2 reads as 0x12.
                out.u32(0x10u + uint32_t(b.index));  // DIP switch: the board's slot
            } else if (sub == 1) {
                uint32_t reg = in.u32();
                if (in.failed()) return bad(kBadLength);
                auto it = b.registers.find(reg);
                // A register never written answers with its own number mixed in: register 3 gives
                // 0xA5A50003. A written one gives back its value.
                out.u32(it != b.registers.end() ? it->second : (reg ^ 0xA5A50000u));
            } else if (sub == 2) {
                uint32_t reg = in.u32(), val = in.u32();
                if (in.failed()) return bad(kBadLength);
                b.registers[reg] = val;
                out.u32(val);
            } else {
                return bad(kBadValue);
            }
            return ok();
        }
        // Accepted without effect: these, and numbers not known here, get the status byte 0 and no
        // data.
        case PROC_GET_SAMPLE_COUNT:
        case PROC_GET_PRE_TRIG:
        case PROC_GET_TRIG_SOURCE:
        case PROC_SUBSCRIBE_EVENTS:
        case PROC_RESET:
        case PROC_DOWNLOAD_START:
        case PROC_DOWNLOAD_DATA:
        case PROC_DOWNLOAD_END:
        case PROC_SET_LOG_LEVEL:
        default:
            return ok(false);
    }
}

void BoardSimulator::Impl::startData(Board& b) {
    DataJob job;
    // The last shot, or the continuous signal with the present settings when there is none.
    job.plan = b.buffered();
    job.announced = job.plan.frames * uint32_t(kFrameBytes);
    // A transfer asked for during the recording waits for its end.
    job.notBefore = recordingDone();
    job.fault = b.dataFault;
    if (b.dataFault == DataFault::Late) job.notBefore += std::chrono::milliseconds(b.dataFaultValue);
    std::lock_guard<std::mutex> g(b.jobMu);
    job.id = ++jobCounter;
    // Equal to the job's own id, and the sender tests for greater: with job 7 running and 8 new, 8
    // > 7 stops the old one while 8 > 8 leaves the new one alone.
    b.cancelBelow = job.id;  // a new transfer ends the one before
    b.job = job;
    b.jobPending = true;
    b.jobCv.notify_all();
}

void BoardSimulator::Impl::generate(Board& b, const ShotPlan& plan) {
    {
        std::lock_guard<std::mutex> g(b.cacheMu);
        // An equal plan means equal frames, so a repeated transfer, or one prepared after the
        // recording, costs no computing.
        if (b.cacheValid && b.cachePlan == plan) return;
    }
    BoardModel model;
    {
        std::lock_guard<std::mutex> g(mu);
        // Copied so that the long computation runs without mu; a change made meanwhile affects the
        // next shot only.
        model = b.model;
    }
    // The frames are written into the memory of the last shot's, as a board records into its own
    // memory: a shot takes no fresh memory (only this thread holds the frames once they are sent).
    std::vector<int32_t> frames;
    {
        std::lock_guard<std::mutex> g(b.cacheMu);
        // The memory set aside at arming comes first, then that of the last shot if no one else
        // refers to it. With neither, the vector starts empty.
        if (!b.spareFrames.empty()) {
            frames = std::move(b.spareFrames);
            b.spareFrames = {};
        } else if (b.cacheFrames && b.cacheFrames.use_count() == 1) {
            frames = std::move(*b.cacheFrames);
        }
        b.cacheFrames.reset();
        // The old frames may be gone from here on, so the cache must not match any plan until the
        // new ones are stored.
        b.cacheValid = false;
    }
    std::vector<ChannelTruth> truth;
    const bool dumpTruth = !opt.truthDir.empty();
    wave.record(model, plan, frames, dumpTruth ? &truth : nullptr);
    if constexpr (std::endian::native == std::endian::big) {
        // The data connection carries little-endian values, unlike the control messages. The
        // frames are swapped once here and then sent as they lie in memory.
        for (auto& v : frames) v = int32_t(__builtin_bswap32(uint32_t(v)));
    }
    if (dumpTruth) {
        char name[64];
        // Shot 7 of board 1 gives /shot0007_board1.
        std::snprintf(name, sizeof name, "/shot%04u_board%d", plan.shotNumber, plan.board);
        const std::string base = opt.truthDir + name;
        auto writeFile = [&](const std::string& path, const void* p, size_t n) {
            // Written under another name and renamed when complete, so a program that watches the
            // directory does not pick up half a file.
            std::string tmp = path + ".tmp";
            FILE* f = std::fopen(tmp.c_str(), "wb");
            if (!f) return;
            bool good = std::fwrite(p, 1, n, f) == n;
            // fclose writes out what is still buffered and can fail too, so its result counts.
            good = (std::fclose(f) == 0) && good;
            if (good) std::rename(tmp.c_str(), path.c_str());
            else std::remove(tmp.c_str());
        };
        std::string text = truthText(plan, truth);
        writeFile(base + ".txt", text.data(), text.size());
        // Twelve floats per frame, as in the data stream: channel 3 of frame 2 is at 2 x 12 + 3 =
        // 27. Channels without a signal stay 0.
        std::vector<float> sig(size_t(plan.frames) * 12, 0.0f);
        for (size_t c = 0; c < truth.size(); ++c)
            for (size_t k = 0; k < truth[c].signal.size(); ++k) sig[k * 12 + c] = truth[c].signal[k];
        writeFile(base + ".f32", sig.data(), sig.size() * sizeof(float));
    }
    std::lock_guard<std::mutex> g(b.cacheMu);
    b.cacheFrames = std::make_shared<std::vector<int32_t>>(std::move(frames));
    b.cachePlan = plan;
    b.cacheValid = true;
}

void BoardSimulator::Impl::keepMemory(Board& b, size_t values) {
    // The reservation is counted in frames, hence the division by the slots per frame.
    Wavefield::reserveWork(values / kChannelSlots);
    {
        std::lock_guard<std::mutex> g(b.cacheMu);
        // generate() will take over the memory of the last shot, so nothing more is needed.
        if (b.cacheFrames && b.cacheFrames->capacity() >= values) return;
    }
    if (b.spareFrames.capacity() >= values) return;
    // Written by the kernel, as the sending reads it: the first shot's frames go out as fast as
    // the later ones'.
    std::vector<int32_t> memory(values);
    const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    // If the device cannot be opened or a read fails, the memory is still usable: the vector has
    // already set it to zero.
    if (zero >= 0) {
        auto* at = reinterpret_cast<uint8_t*>(memory.data());
        size_t done = 0;
        const size_t bytes = values * sizeof(int32_t);
        while (done < bytes) {
            const ssize_t n = ::read(zero, at + done, bytes - done);
            if (n > 0) done += size_t(n);
            else if (!(n < 0 && errno == EINTR)) break;
        }
        ::close(zero);
    }
    std::lock_guard<std::mutex> g(b.cacheMu);
    b.spareFrames = std::move(memory);
}

void BoardSimulator::Impl::senderLoop(Board& b) {
    for (;;) {
        DataJob job;
        {
            std::unique_lock<std::mutex> lk(b.jobMu);
            // The condition is tested under jobMu, so an order placed before the wait begins is
            // not missed.
            b.jobCv.wait(lk, [&] { return b.jobPending || b.preparePending || b.memoryPending || !running; });
            if (!running) return;
            // Transfers go first, then frames to prepare, then memory. What is passed over keeps
            // its flag and has its turn in a later round.
            if (!b.jobPending && !b.preparePending) {
                const size_t values = b.memoryValues;
                b.memoryPending = false;
                // Released before the slow work; the loop thread needs jobMu to place or cancel
                // orders.
                lk.unlock();
                keepMemory(b, values);
                continue;
            }
            if (!b.jobPending) {
                ShotPlan plan = b.prepare;
                b.preparePending = false;
                lk.unlock();
                generate(b, plan);
                continue;
            }
            job = b.job;
            b.jobPending = false;
        }
        // Asked again between steps and pieces, so that stopping or a newer order takes effect in
        // the middle of a transfer.
        auto cancelled = [&] { return !running || b.cancelBelow.load() > job.id; };
        // Done before the wait for the end of the recording, so that computing does not add to it.
        generate(b, job.plan);
        while (!cancelled() && Clock::now() < job.notBefore)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The most recent data connection of the board; wait a little for one to come.
        int fd = -1;
        // Up to 500 waits of 10 ms, about 5 s.
        for (int i = 0; i < 500 && !cancelled(); ++i) {
            {
                std::lock_guard<std::mutex> g(mu);
                // A duplicate of its own: the loop may close b.data at any time, and the number
                // could then be given to another socket while this thread is still sending.
                if (b.data >= 0) fd = ::dup(b.data);
            }
            if (fd >= 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // No data connection came or the job was cancelled; the job is dropped without a message.
        if (fd < 0) continue;
        std::shared_ptr<const std::vector<int32_t>> frames;
        {
            std::lock_guard<std::mutex> g(b.cacheMu);
            // Keeps the frames alive and unchanged for the length of the transfer, even without
            // cacheMu.
            frames = b.cacheFrames;
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(frames->data());
        size_t total = frames->size() * sizeof(int32_t);
        size_t toSend = total;
        std::vector<uint8_t> tail;
        // The announced byte count was fixed in the answer already; here only the bytes sent
        // differ from it.
        switch (job.fault) {
            case DataFault::Half: toSend = total / 2; break;
            case DataFault::Stall: toSend = total / 4; break;
            // 4800 bytes, as much as 100 frames, beyond the announced count.
            case DataFault::Long: tail.assign(4800, 0x5A); break;
            // The same 7 bytes were added to the announced count.
            case DataFault::Odd: tail.assign(7, 0); break;
            default: break;
        }
        // A send to a peer that does not read returns after 200 ms, so that cancelled() is asked
        // again instead of blocking for good.
        timeval tv{0, 200000};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        bool okSend = true;
        size_t pos = 0;
        while (okSend && pos < toSend && !cancelled()) {
            // At most 256 KiB at a time, which also bounds what goes out after a cancellation.
            size_t n = std::min<size_t>(toSend - pos, 1 << 18);
            ssize_t w = ::send(fd, bytes + pos, n, MSG_NOSIGNAL);
            if (w > 0) pos += size_t(w);
            else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            else okSend = false;
        }
        if (okSend && !tail.empty() && !cancelled()) sendAll(fd, tail.data(), tail.size());
        if (job.fault == DataFault::Half && okSend) {
            std::lock_guard<std::mutex> g(mu);
            // Ends the connection itself, so the peer sees the close although this thread still
            // holds its duplicate.
            if (b.data >= 0) closeFd(b.data);  // the board closes after half the bytes
        }
        ::close(fd);
        log("board " + std::to_string(b.index) + ": sent " + std::to_string(pos) + " of " +
            std::to_string(total) + " data bytes");
    }
}

// Each round collects the open sockets under mu, polls without it, then handles events, timers and
// the channel trigger under mu again.
void BoardSimulator::Impl::run() {
    std::vector<pollfd> fds;
    struct Slot {
        Board* b;
        int kind;  // 0 wake, 1 listen ctl, 2 listen data, 3 ctl, 4 data
    };
    std::vector<Slot> slots;
    while (running) {
        // Rebuilt every round because sockets come and go. fds and slots run in parallel: slots[i]
        // tells whose socket fds[i] is.
        fds.clear();
        slots.clear();
        int timeoutMs = 1000;
        {
            std::lock_guard<std::mutex> g(mu);
            fds.push_back({wakeRd, POLLIN, 0});
            slots.push_back({nullptr, 0});
            for (auto& bp : boards) {
                Board& b = *bp;
                if (b.listenCtl >= 0) { fds.push_back({b.listenCtl, POLLIN, 0}); slots.push_back({&b, 1}); }
                if (b.listenData >= 0) { fds.push_back({b.listenData, POLLIN, 0}); slots.push_back({&b, 2}); }
                if (b.ctl >= 0) { fds.push_back({b.ctl, POLLIN, 0}); slots.push_back({&b, 3}); }
                if (b.data >= 0) { fds.push_back({b.data, POLLIN, 0}); slots.push_back({&b, 4}); }
            }
            if (!timers.empty()) {
                auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    timers.begin()->first - Clock::now()).count();
                // The cast cuts off the fraction, so 1 is added: 2.7 ms become 3. Without it the
                // loop would wake just before the timer and spin. An overdue timer gives 0.
                timeoutMs = int(std::clamp<long long>(ms + 1, 0, 1000));
            }
            if (armed && !latched && !boards.empty()) {
                // No socket reports a crossing of the level, so the signal is sampled at least
                // every 10 ms.
                if (trigSourceBoard().trigMode == 5) timeoutMs = std::min(timeoutMs, 10);
            }
        }
        // Without the lock, so that public methods and sender threads can work while the loop
        // sleeps.
        int r = ::poll(fds.data(), fds.size(), timeoutMs);
        if (r < 0 && errno != EINTR) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        std::lock_guard<std::mutex> g(mu);
        // After a time-out or a signal there are no events to read, but timers and the channel
        // trigger still have their turn.
        for (size_t i = 0; r > 0 && i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            Board* b = slots[i].b;
            switch (slots[i].kind) {
                case 0: {
                    char buf[64];
                    // Empties the pipe, however many wake calls came; its read end does not block,
                    // which ends the loop.
                    while (::read(wakeRd, buf, sizeof buf) > 0) {}
                    break;
                }
                // The socket may have been closed or replaced since the list was made, by another
                // thread or by an earlier event of this round. The comparison skips such entries.
                case 1: if (b->listenCtl == fds[i].fd) acceptControl(*b); break;
                case 2: if (b->listenData == fds[i].fd) acceptData(*b); break;
                case 3: if (b->ctl == fds[i].fd) readControl(*b); break;
                case 4: if (b->data == fds[i].fd) readData(*b); break;
            }
        }
        TimePoint now = Clock::now();
        while (!timers.empty() && timers.begin()->first <= now) {
            // Taken out of the map before it runs, because the callback may add timers itself.
            auto fn = std::move(timers.begin()->second);
            timers.erase(timers.begin());
            fn();
        }
        checkChannelTrigger();
    }
}

// ---------------------------------------------------------------------------------------------

bool parseBoardList(const std::string& text, std::vector<BoardPlan>& out, std::string* error) {
    // Example: "std,trig:3" gives a standard board with 12 channels and a trigger board with 3.
    // After a failure `out` may hold the boards parsed so far.
    out.clear();
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        BoardPlan plan;
        std::string kind = item, count;
        auto colon = item.find(':');
        if (colon != std::string::npos) {
            kind = item.substr(0, colon);
            count = item.substr(colon + 1);
        }
        if (kind == "std") {
            plan.channels = 12;
        } else if (kind == "trig") {
            plan.trigger = true;
            plan.channels = 4;
        } else {
            if (error) *error = "unknown board kind '" + kind + "' (std or trig)";
            return false;
        }
        // "std:" with nothing after the colon keeps the default count.
        if (!count.empty()) {
            long long n;
            if (!parseInt(count, n) || n < 1 || n > 12) {
                if (error) *error = "channel count '" + count + "' is not 1..12";
                return false;
            }
            plan.channels = int(n);
        }
        out.push_back(plan);
    }
    // Empty text yields no items and ends here too.
    if (out.empty() || out.size() > 5) {
        if (error) *error = "one to five boards";
        return false;
    }
    int trig = 0;
    for (const auto& s : out) trig += s.trigger ? 1 : 0;
    if (trig > 1) {
        if (error) *error = "at most one trigger board";
        return false;
    }
    return true;
}

BoardSimulator::BoardSimulator(SimOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
    Impl& s = *impl_;
    // Spread positions: the standard boards' channels in board order, then the trigger board's.
    int logical = 0;
    // For a trigger board with 4 channels listed before a standard board with 12, the standard
    // board gets positions 0 to 11 and the trigger board 12 to 15. Board indexes keep the order of
    // the list.
    std::vector<int> order;
    for (size_t i = 0; i < s.opt.boards.size(); ++i)
        if (!s.opt.boards[i].trigger) order.push_back(int(i));
    for (size_t i = 0; i < s.opt.boards.size(); ++i)
        if (s.opt.boards[i].trigger) order.push_back(int(i));
    // The only place that sets the number of boards; timers and threads rely on the pointers
    // staying the same.
    s.boards.resize(s.opt.boards.size());
    for (size_t i = 0; i < s.opt.boards.size(); ++i) {
        auto b = std::make_unique<Board>();
        b->index = int(i);
        b->address = addressPlus(s.opt.firstAddress, int(i));
        b->model.index = int(i);
        b->model.trigger = s.opt.boards[i].trigger;
        b->model.channels = std::clamp(s.opt.boards[i].channels, 1, 12);
        // Should there be several trigger boards, the last one is used.
        if (b->model.trigger) s.trigBoard = int(i);
        b->ownArm = s.opt.boards[i].ownArm;
        s.boards[i] = std::move(b);
    }
    for (int i : order) {
        Board& b = *s.boards[size_t(i)];
        for (int c = 0; c < b.model.channels; ++c) {
            ChannelModel& m = b.model.channel[c];
            m.position = logical++;
            // Small differences between channels, repeating every five: channel 3 has 100 + 150 =
            // 250, channel 5 has 100 again.
            m.noiseSigma = 100 + 50 * (c % 5);
            m.geophoneHz = 10.0 + 0.25 * (c % 4);
            m.geophoneDamping = 0.6 + 0.02 * (c % 3);
            if (b.model.trigger && c == 0) m.role = ChannelRole::TriggerPulse;
            if (b.model.trigger && c == 1) m.role = ChannelRole::Uphole;
        }
        // Channel numbers that the board does not have are ignored.
        for (int c : s.opt.boards[size_t(i)].badChannels)
            if (c >= 0 && c < b.model.channels) b.model.channel[c].bad = true;
    }
}

// The threads use impl_, so they must have ended before it is destroyed.
BoardSimulator::~BoardSimulator() { stop(); }

bool BoardSimulator::start(std::string* error) {
    Impl& s = *impl_;
    // Starting twice is allowed and changes nothing.
    if (s.running) return true;
    int p[2];
    // Both ends must not block: the loop reads the pipe until it is empty, and wake() may run with
    // mu held.
    if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error) *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    s.wakeRd = p[0];
    s.wakeWr = p[1];
    {
        std::lock_guard<std::mutex> g(s.mu);
        for (auto& b : s.boards)
            if (!s.openListeners(*b, error)) {
                // All boards listen or none: those opened before the failure are closed again.
                for (auto& c : s.boards) s.closeBoard(*c);
                ::close(s.wakeRd);
                ::close(s.wakeWr);
                s.wakeRd = s.wakeWr = -1;
                return false;
            }
    }
    // Set before the threads exist, as they leave as soon as they see it false.
    s.running = true;
    for (auto& b : s.boards) {
        Board* bp = b.get();
        b->sender = std::thread([&s, bp] { s.senderLoop(*bp); });
    }
    s.loop = std::thread([&s] { s.run(); });
    return true;
}

void BoardSimulator::stop() {
    Impl& s = *impl_;
    if (!s.running) return;
    s.running = false;
    s.wake();
    // The loop goes first, so no new orders reach the senders while they are being stopped.
    if (s.loop.joinable()) s.loop.join();
    for (auto& b : s.boards) {
        {
            // Taking the lock first means that a sender is either still before its test of
            // `running` or already waiting, so the notification cannot fall in between.
            std::lock_guard<std::mutex> g(b->jobMu);
            b->jobCv.notify_all();
        }
        {
            std::lock_guard<std::mutex> g(s.mu);
            // Shutting the connection down also wakes a sender blocked in send() on its duplicate.
            // mu is released before the join, since the sender may need it to finish.
            if (b->data >= 0) ::shutdown(b->data, SHUT_RDWR);
        }
        if (b->sender.joinable()) b->sender.join();
    }
    std::lock_guard<std::mutex> g(s.mu);
    for (auto& b : s.boards) s.closeBoard(*b);
    // Answers still waiting belong to connections that are now closed.
    s.timers.clear();
    ::close(s.wakeRd);
    ::close(s.wakeWr);
    s.wakeRd = s.wakeWr = -1;
}

int BoardSimulator::boardCount() const { return int(impl_->boards.size()); }
std::string BoardSimulator::boardAddress(int board) const {
    // Needs no lock: the boards and their addresses do not change after construction.
    const Board* b = impl_->board(board);
    return b ? b->address : std::string();
}

bool BoardSimulator::fireTrigger(std::string* why) {
    std::lock_guard<std::mutex> g(impl_->mu);
    const char* refused = impl_->fire();
    impl_->wake();
    // Written only on refusal; after a trigger the caller's string is left as it was.
    if (refused && why) *why = refused;
    return !refused;
}
void BoardSimulator::setExternalTrigger(bool level) {
    std::lock_guard<std::mutex> g(impl_->mu);
    impl_->externalLine(level);
    impl_->wake();
}
void BoardSimulator::setAuxArmInput(bool level) {
    std::lock_guard<std::mutex> g(impl_->mu);
    // Only the status word shows this line; it neither arms nor triggers.
    impl_->auxLine = level;
}
void BoardSimulator::forceStatusBits(int board, uint32_t bits, bool on) {
    std::lock_guard<std::mutex> g(impl_->mu);
    // Turning a bit off only ends the forcing: a bit that the board's own state sets still shows.
    if (Board* b = impl_->board(board)) b->forced = on ? (b->forced | bits) : (b->forced & ~bits);
}
void BoardSimulator::setNoiseLevel(int board, int channel, double sigma) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Board* b = impl_->board(board);
    if (!b) return;
    // A negative channel means all of them, and a negative sigma becomes 0.
    for (int c = 0; c < b->model.channels; ++c)
        if (channel < 0 || c == channel) b->model.channel[c].noiseSigma = std::max(0.0, sigma);
}
bool BoardSimulator::setGeophone(int board, int channel, double hz, double damping,
                                 double amplitude) {
    // Phrased as the negation of what is allowed, so that NaN is refused as well: comparisons with
    // it are false. A negative amplitude is accepted and means keep the present one.
    if (!(hz > 0 && hz <= 10000 && damping >= 0 && damping < 1 && amplitude <= 1e9)) return false;
    std::lock_guard<std::mutex> g(impl_->mu);
    Board* b = impl_->board(board);
    if (!b || channel >= b->model.channels ||
        (channel >= 0 && !hasGeophone(b->model.channel[channel])))
        return false;
    for (int c = 0; c < b->model.channels; ++c) {
        ChannelModel& m = b->model.channel[c];
        // With all channels chosen, those without a geophone are passed over; naming one of them
        // was refused above.
        if ((channel >= 0 && c != channel) || !hasGeophone(m)) continue;
        m.geophoneHz = hz;
        m.geophoneDamping = damping;
        if (amplitude >= 0) m.geophoneAmplitude = amplitude;
        // New values also bring a dead geophone back to life.
        m.geophoneDead = false;
    }
    return true;
}
bool BoardSimulator::setGeophoneDead(int board, int channel) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Board* b = impl_->board(board);
    if (!b || channel >= b->model.channels ||
        (channel >= 0 && !hasGeophone(b->model.channel[channel])))
        return false;
    for (int c = 0; c < b->model.channels; ++c)
        if ((channel < 0 || c == channel) && hasGeophone(b->model.channel[c]))
            b->model.channel[c].geophoneDead = true;
    return true;
}
void BoardSimulator::setBoardUp(int board, bool up) {
    Impl& s = *impl_;
    std::lock_guard<std::mutex> g(s.mu);
    Board* b = s.board(board);
    if (!b || b->up == up) return;
    b->up = up;
    if (!up) {
        // Closes listeners and connections, so new connects are refused. The settings stay, unlike
        // after resetBoard.
        s.closeBoard(*b);
    } else {
        std::string err;
        if (!s.openListeners(*b, &err)) s.log("board " + std::to_string(board) + ": " + err);
    }
    // The loop still polls the old sockets; waking it makes it build its list again.
    s.wake();
}
void BoardSimulator::setBadChannel(int board, int channel, bool bad) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Board* b = impl_->board(board);
    if (b && channel >= 0 && channel < b->model.channels) {
        b->model.channel[channel].bad = bad;
    }
}
void BoardSimulator::setConfigVariant(int board, XmlVariant v) {
    std::lock_guard<std::mutex> g(impl_->mu);
    if (Board* b = impl_->board(board)) {
        b->variant = v;
        // Discards a text that the server stored, so the next request gets one made from this
        // variant.
        b->configStored = false;
    }
}
void BoardSimulator::addFault(int board, const FaultRule& rule) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Board* b = impl_->board(board);
    if (!b) return;
    // Added at the end: rules act in the order they were added.
    b->faults.push_back(rule);
    // A board that does not take the arm drops the one it holds.
    if (rule.kind == FaultKind::NoArm && rule.times != 0) b->armed = false;
}
void BoardSimulator::setDataFault(int board, DataFault fault, int value) {
    Impl& s = *impl_;
    std::lock_guard<std::mutex> g(s.mu);
    Board* b = s.board(board);
    if (!b) return;
    DataFault old = b->dataFault;
    b->dataFault = fault;
    b->dataFaultValue = value;
    if (fault == DataFault::Refuse && old != DataFault::Refuse) {
        // A connection already open goes too, so that the fault takes effect at once.
        closeFd(b->listenData);
        closeFd(b->data);
    } else if (old == DataFault::Refuse && fault != DataFault::Refuse && b->up && b->listenData < 0) {
        std::string err;
        // Listens again only if the board is up. One that is down gets its data listener from
        // openListeners when it comes back.
        b->listenData = listenOn(b->address, s.opt.dataPort, &err);
        if (b->listenData < 0) s.log(err);
    }
    s.wake();
}
void BoardSimulator::setAcceptClose(int board, bool on) {
    std::lock_guard<std::mutex> g(impl_->mu);
    if (Board* b = impl_->board(board)) b->acceptClose = on;
}
void BoardSimulator::clearFaults(int board) {
    // Called before the lock is taken, because it locks the same mutex itself.
    setDataFault(board, DataFault::None);
    std::lock_guard<std::mutex> g(impl_->mu);
    if (Board* b = impl_->board(board)) {
        // A board whose NoArm rule goes away here takes the arm again only with the next arm
        // request.
        b->faults.clear();
        b->acceptClose = false;
        b->forced = 0;
    }
}

void BoardSimulator::sendGarbage(int board, size_t bytes) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Board* b = impl_->board(board);
    if (!b) return;
    std::vector<uint8_t> junk(bytes);
    // Repeatable pseudo-random bytes; the counter gives each call another start value. They go out
    // without a header, so the peer takes the first ones for one.
    uint64_t x = 0x243F6A8885A308D3ull + impl_->drawCounter++;
    for (auto& c : junk) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = uint8_t(x);
    }
    impl_->write(*b, junk);
}
void BoardSimulator::sendLogIndication(int board, const std::string& text, bool statusLayout) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Board* b = impl_->board(board);
    if (!b) return;
    PayloadWriter w;
    // Five bytes before the text: one each for three fields and two for the last.
    if (statusLayout) w.u8(0).u8(2).u8(7).u16(123);
    // The 8 bytes held back leave room for those five within the payload limit.
    w.bytes(text.data(), std::min(text.size(), kMaxPayload - 8));
    impl_->unsolicited(*b, PROC_LOG_INDICATION, w.data());
}
void BoardSimulator::sendTriggerIndication(int board) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Board* b = impl_->board(board);
    if (!b) return;
    PayloadWriter w;
    // The same body that trigger() sends, but the bus stays as it is and no shot is taken.
    w.u32(0).u32(0);
    impl_->unsolicited(*b, PROC_TRIG, w.data());
}
void BoardSimulator::sendEvent(int board, uint32_t bits) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Board* b = impl_->board(board);
    if (!b) return;
    PayloadWriter w;
    // The bits go out as given, whatever state the board is in.
    w.u32(bits);
    impl_->unsolicited(*b, PROC_EVENT, w.data());
}
void BoardSimulator::sendShortEvent(int board) {
    std::lock_guard<std::mutex> g(impl_->mu);
    // Three bytes where an event carries a 32-bit word.
    if (Board* b = impl_->board(board)) impl_->unsolicited(*b, PROC_EVENT, {0, 0, 1});
}
void BoardSimulator::sendOversizeMessage(int board) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Board* b = impl_->board(board);
    if (!b) return;
    // 65000 lies above the payload limit of 60000 but still fits the 16-bit length, so header and
    // body agree with each other.
    std::vector<uint8_t> msg(kHeaderSize + 65000, 0x33);
    encodeHeader(Header{PROC_LOG_INDICATION, 0, 65000}, msg.data());
    impl_->write(*b, msg);
}
void BoardSimulator::sendTruncatedAndClose(int board) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Board* b = impl_->board(board);
    if (!b) return;
    // The header announces 100 bytes and 60 follow before the close, so the peer is left with an
    // incomplete message.
    std::vector<uint8_t> msg(kHeaderSize + 60, 0x44);
    encodeHeader(Header{PROC_LOG_INDICATION, 0, 100}, msg.data());
    impl_->write(*b, msg);
    closeFd(b->ctl);
}
void BoardSimulator::sendHeaderAndStall(int board) {
    std::lock_guard<std::mutex> g(impl_->mu);
    Board* b = impl_->board(board);
    if (!b) return;
    uint8_t h[kHeaderSize];
    encodeHeader(Header{PROC_LOG_INDICATION, 0, 60000}, h);
    impl_->write(*b, std::vector<uint8_t>(h, h + kHeaderSize));
    // Has to come after the write, which sends nothing on a stalled connection. The next accepted
    // connection clears it.
    b->ctlStalled = true;  // nothing more on this connection
}
void BoardSimulator::setOwnArm(int board, bool own) {
    std::lock_guard<std::mutex> g(impl_->mu);
    // A negative number means all boards.
    for (auto& b : impl_->boards)
        if (board < 0 || b->index == board) b->ownArm = own;
}
void BoardSimulator::dropControl(int board) {
    std::lock_guard<std::mutex> g(impl_->mu);
    // The listener stays open, so the client can connect again at once.
    if (Board* b = impl_->board(board)) closeFd(b->ctl);
}
void BoardSimulator::resetBoard(int board) {
    Impl& s = *impl_;
    std::lock_guard<std::mutex> g(s.mu);
    Board* b = s.board(board);
    if (!b) return;
    // Assigns only the base part, which restores settings, arm and shot to their defaults while
    // address, stored configuration and faults remain.
    static_cast<BoardState&>(*b) = BoardState{};
    // The trigger board drives the bus's arm line: restarting, it lets go of it.
    if (b->index == s.trigBoard) s.armed = false;
    {
        std::lock_guard<std::mutex> j(b->jobMu);
        // Higher than every id given out, so the sender leaves the job it is working on.
        b->cancelBelow = ++s.jobCounter;  // a transfer under way ends
        b->jobPending = false;
        b->preparePending = false;
    }
    closeFd(b->ctl);
    closeFd(b->data);
    b->ctlStalled = false;
    b->rx = RequestAssembler{};
    s.log("board " + std::to_string(board) + ": reset");
    s.wake();
}

uint32_t BoardSimulator::statusWord(int board) const {
    // status() needs mu, which readBoard holds while the function runs.
    return impl_->readBoard(board, [this](const Board& b) { return impl_->status(b); });
}
uint32_t BoardSimulator::shotNumber() const {
    std::lock_guard<std::mutex> g(impl_->mu);
    return impl_->shots;
}
bool BoardSimulator::recording() const {
    std::lock_guard<std::mutex> g(impl_->mu);
    return impl_->recordingNow;
}
uint32_t BoardSimulator::sampleFrames(int board) const {
    return impl_->readBoard(board, [](const Board& b) { return b.frames; });
}
int32_t BoardSimulator::preTrigger(int board) const {
    return impl_->readBoard(board, [](const Board& b) { return b.pretrig; });
}
bool BoardSimulator::controlConnected(int board) const {
    return impl_->readBoard(board, [](const Board& b) { return b.ctl >= 0; });
}
std::vector<int32_t> BoardSimulator::shotFrames(int board, std::vector<ChannelTruth>* truth) const {
    ShotPlan plan;
    BoardModel model;
    {
        std::lock_guard<std::mutex> g(impl_->mu);
        const Board* b = impl_->board(board);
        if (!b) return {};
        // Copied under the lock, so that the long computation below does not hold up the loop.
        model = b->model;
        plan = b->buffered();
    }
    std::vector<int32_t> frames;
    // Computed anew instead of taken from the sender's cache, so it works without any transfer.
    // The values are in host byte order.
    impl_->wave.record(model, plan, frames, truth);
    return frames;
}
const Wavefield& BoardSimulator::wavefield() const { return impl_->wave; }

}  // namespace boardsim
