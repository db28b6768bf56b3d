// The measurement-board simulator: several boards in one process on one instrument bus (arm,
// trigger, sampling, shot time and wavefield shared), each listening on its own loopback address
// for the control and the data connection, with control commands and switchable faults.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/CalibrationXml.h"
#include "sim/Wavefield.h"

namespace boardsim {

struct BoardPlan {
    bool trigger = false;
    int channels = 12;
    // A channel board that shows the arm (ARM, SAMPLING, TRIG, LATCHED) only after a PROC_ARM
    // of its own; by default it shows the instrument's arm line as the trigger board drives it.
    // It takes part in the shot either way.
    bool ownArm = false;
    std::vector<int> badChannels;
};

// The command channel's commands, one or two lines each (what "help" answers).
const char* commandHelp();

// "std,std,trig" (optionally "std:8", "trig:4"); false with a message on a bad list.
bool parseBoardList(const std::string& text, std::vector<BoardPlan>& out, std::string* error);

struct SimOptions {
    std::vector<BoardPlan> boards;
    WavefieldSettings wave;
    std::string firstAddress = "127.0.0.2";  // board i listens on firstAddress + i
    uint16_t controlPort = 47110;
    uint16_t dataPort = 47210;
    int answerDelayMs = 0;            // every answer's delay unless a fault says otherwise
    double maxRecordSeconds = -1;     // cap on a shot's recording time (-1: real time)
    std::string truthDir;             // write the noise-free parts of every shot sent here
    std::function<void(const std::string&)> log;  // one line per notable event (may be empty)
};

// Faults that act on requests, per board; each may name one procedure (-1 any), skip the
// first `after` matching requests and act `times` times (-1 for ever).
enum class FaultKind {
    Delay,       // a: milliseconds
    NoAnswer,
    Status,      // a: status byte, b: error code (-1 none)
    Length,      // a: bytes after the status byte
    WrongSeq,
    WrongProc,
    Drop,        // close the control connection on the request
    SplitHeader, // write the answer's header in two pieces
    NoArm,       // the board does not take the arm (and drops the one it holds)
    ChannelCounts, // channel info announces a intervals and b channels
    BadInfoText, // get info's last text runs past the payload
};

struct FaultRule {
    FaultKind kind = FaultKind::Delay;
    int proc = -1;
    uint32_t after = 0;
    int times = -1;
    int a = 0, b = 0;
    uint32_t seen = 0;
};

// What a board does with its data connection on a transfer.
enum class DataFault { None, Refuse, Half, Stall, Short, Long, Absurd, Odd, Late };

class BoardSimulator {
public:
    explicit BoardSimulator(SimOptions options);
    ~BoardSimulator();
    BoardSimulator(const BoardSimulator&) = delete;
    BoardSimulator& operator=(const BoardSimulator&) = delete;

    // Binds every board's listening sockets and starts the simulator's threads.
    bool start(std::string* error = nullptr);
    void stop();

    // One line of the command channel ("fire", "fault 1 delay 40 3500", ...). Returns the
    // reply: "ok ..." or "error: ...". "help" lists the commands.
    std::string command(const std::string& line);

    int boardCount() const;
    std::string boardAddress(int board) const;

    // Instrument controls.
    // A shot with its trigger signal. It triggers an armed, untriggered instrument unless the
    // trigger input's mode is manual or the shot's signal stays under the level (analog: the
    // trigger pulse; channel: the shot on the trigger channel). False, with why, when it did not.
    bool fireTrigger(std::string* why = nullptr);
    void setExternalTrigger(bool level);     // the external trigger line
    void setAuxArmInput(bool level);         // the aux-arm TTL input
    void forceStatusBits(int board, uint32_t bits, bool on);  // EARLY, NOISY and the like
    void setNoiseLevel(int board, int channel, double sigma);  // channel < 0: every channel
    // The geophone of a channel (channel < 0: every geophone of the board): natural frequency
    // (Hz), damping (0 <= z < 1) and the amplitude of its swing after the test relay in counts at
    // range 0 and gain 0 (below 0: kept). Brings a dead phone back. False for bad values.
    bool setGeophone(int board, int channel, double hz, double damping, double amplitude = -1);
    // A dead geophone (channel < 0: every one of the board): no swing after the test relay.
    bool setGeophoneDead(int board, int channel);
    void setBoardUp(int board, bool up);
    // Whether a channel board shows the arm line (false) or only an arm of its own (true);
    // board < 0: every board.
    void setOwnArm(int board, bool own);
    void setBadChannel(int board, int channel, bool bad);  // reported at the next channel info
    void setConfigVariant(int board, XmlVariant v);
    void addFault(int board, const FaultRule& rule);
    void setDataFault(int board, DataFault fault, int value = 0);
    void setAcceptClose(int board, bool on);
    void clearFaults(int board);

    // Sends at once on a board's control connection.
    void sendGarbage(int board, size_t bytes);
    void sendLogIndication(int board, const std::string& text, bool statusLayout);
    void sendTriggerIndication(int board);
    void sendEvent(int board, uint32_t bits);
    void sendShortEvent(int board);
    void sendOversizeMessage(int board);     // a header announcing 65000 bytes, and the bytes
    void sendTruncatedAndClose(int board);   // a header announcing 100 bytes, 60 of them, close
    void sendHeaderAndStall(int board);      // a header announcing 60000 bytes, then nothing
    void dropControl(int board);
    // The board restarts: it forgets its settings, test registers, arm and shot (its calibration
    // text stays) and drops its connections; it listens again at once. The trigger board lets go
    // of the bus's arm.
    void resetBoard(int board);

    // Observations.
    uint32_t statusWord(int board) const;
    uint32_t shotNumber() const;
    bool recording() const;
    uint32_t sampleFrames(int board) const;  // what "set sample count" stored
    int32_t preTrigger(int board) const;
    bool controlConnected(int board) const;

    // Frames of the board's current shot, as the data connection carries them.
    std::vector<int32_t> shotFrames(int board, std::vector<ChannelTruth>* truth = nullptr) const;
    const Wavefield& wavefield() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace boardsim
