// The simulator's line-based command channel: each line names one control action or fault.
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "sim/BoardProtocol.h"
#include "sim/BoardSimulator.h"
#include "sim/TextNumber.h"

namespace boardsim {

namespace {

// Turns one text line into one call on the simulator and a one-line reply, or the help text. The
// line is split into words; commands that need no board are tried first, then the second word must
// be a valid board number, and the remaining commands use that board. Arguments are checked before
// the simulator is called, so a line refused for its syntax changes nothing. The parser keeps no
// state from one line to the next. The help text is written by hand, so a change to a command has
// to be made here too.
const char* const kHelp =
    "commands (B board, CH channel, from 0):\n"
    "  fire                          a shot; it triggers an armed instrument unless the trigger\n"
    "                                mode is manual or its signal stays under the trigger level\n"
    "                                (analog: the trigger pulse, 80 % of full scale)\n"
    "  extrig 0|1                    external trigger line level (TTL and make/break modes)\n"
    "  auxin 0|1                     aux-arm input level (reported as read in aux-arm modes 1, 2)\n"
    "  early|noisy B on|off          force the EARLY or NOISY status bit of board B\n"
    "  flag B BITS on|off            force any status bits of board B\n"
    "  noise B CH|all SIGMA          noise level (counts) of a channel\n"
    "  geophone B CH|all HZ DAMPING [AMP]\n"
    "                                geophone of a channel: natural frequency, damping (0..1) and\n"
    "                                swing after the test relay (counts at 500 mV, 0 dB)\n"
    "  geophone B CH|all dead        a dead geophone: no swing after the test relay\n"
    "  down B | up B                 take a board off the network or back\n"
    "  reset B                       the board restarts: settings, arm and shot forgotten,\n"
    "                                connections dropped\n"
    "  channelarm [B] bus|own        a channel board shows the instrument's arm line (bus) or\n"
    "                                only an arm sent to itself (own); without B every board\n"
    "  bad B CH on|off               flag a channel bad (garbage; shown in the channel info)\n"
    "  xml B normal|nosection|notxml|phys13|pref2|oversize|logical|scale0\n"
    "  fault B KIND [ARGS] [proc P] [after N] [times T]\n"
    "      KIND: delay MS | noanswer | status BYTE [CODE] | len N | wrongseq | wrongproc |\n"
    "            drop | split | noarm | chaninfo N M | badinfo\n"
    "  data B none|refuse|half|stall|short|long|absurd|odd|late MS\n"
    "  acceptclose B on|off          accept control connections and close them at once\n"
    "  clear B|all                   remove every fault of a board\n"
    "  garbage B N | oversize B | truncate B | stall B | drop B\n"
    "  log B TEXT | lograw B TEXT | trigind B | event B BITS | event3 B\n"
    "  status                        every board's status word and the shot number\n";

// Matches exact lower-case words and leaves v untouched on failure, so callers may read it only
// after a true result.
bool toOnOff(const std::string& s, bool& v) {
    if (s == "on" || s == "1") v = true;
    else if (s == "off" || s == "0") v = false;
    else return false;
    return true;
}

}  // namespace

const char* commandHelp() { return kHelp; }

// Replies start with ok or error, and an empty or blank line counts as ok. The order of the tests
// matters: a command that works without a board must be handled before the needBoard check in the
// middle, or it would be refused there.
std::string BoardSimulator::command(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string t; in >> t;) w.push_back(t);
    if (w.empty()) return "ok";
    const std::string& cmd = w[0];
    auto err = [](const std::string& why) { return "error: " + why; };

    int board = -1;
    // Checks the word's presence before reading it, and the range before narrowing to int, so a
    // huge number cannot wrap round to a valid board. The shared board variable is set only on
    // success.
    auto needBoard = [&](size_t at) -> bool {
        long long v;
        if (w.size() <= at || !parseInt(w[at], v) || v < 0 || v >= boardCount()) return false;
        board = int(v);
        return true;
    };
    // Works on the raw line because the word list has lost the spacing. For "log 0 a  b" with from
    // = 2 it steps over "log" and "0", stops at position 6 and returns "a  b" with both blanks. A
    // line with too few words gives an empty string.
    auto restText = [&](size_t from) {
        // The text after the first `from` words, as typed.
        size_t pos = 0;
        for (size_t i = 0; i < from; ++i) {
            pos = line.find_first_not_of(" \t", pos);
            pos = line.find_first_of(" \t", pos);
            if (pos == std::string::npos) return std::string();
        }
        pos = line.find_first_not_of(" \t", pos);
        return pos == std::string::npos ? std::string() : line.substr(pos);
    };

    if (cmd == "help") return std::string("ok\n") + kHelp;
    if (cmd == "fire") {
        std::string why;
        // A shot that does not trigger is a normal outcome, so the reply is still ok, with the
        // reason attached.
        return fireTrigger(&why) ? "ok shot " + std::to_string(shotNumber())
                                 : "ok not triggered: " + why;
    }
    if (cmd == "extrig" || cmd == "auxin") {
        bool on;
        if (w.size() != 2 || !toOnOff(w[1], on)) return err(cmd + " 0|1");
        if (cmd == "extrig") setExternalTrigger(on);
        else setAuxArmInput(on);
        return "ok";
    }
    if (cmd == "status") {
        std::string out = "ok shot " + std::to_string(shotNumber());
        char buf[32];
        for (int b = 0; b < boardCount(); ++b) {
            std::snprintf(buf, sizeof buf, " %d:0x%02x", b, statusWord(b));
            out += buf;
        }
        return out;
    }
    if (cmd == "channelarm") {
        // The mode is the last word in both forms, which leaves word 1 as the board in the
        // three-word form.
        const std::string& how = w.size() >= 2 ? w.back() : std::string();
        if ((w.size() != 2 && w.size() != 3) || (how != "bus" && how != "own") || (w.size() == 3 && !needBoard(1)))
            return err("channelarm [B] bus|own");
        // Without a board number, -1 selects every board.
        setOwnArm(w.size() == 3 ? board : -1, how == "own");
        return "ok";
    }
    // Has to come before the board check, since "all" is not a number; "clear B" is handled
    // further down.
    if (cmd == "clear" && w.size() == 2 && w[1] == "all") {
        for (int b = 0; b < boardCount(); ++b) clearFaults(b);
        return "ok";
    }
    // From here on board holds a valid index. An unknown command without a valid board number also
    // ends here, hence the double message.
    if (!needBoard(1)) return err(cmd == "help" ? "" : "unknown command or bad board number (try help)");

    if (cmd == "early" || cmd == "noisy") {
        bool on;
        if (w.size() != 3 || !toOnOff(w[2], on)) return err(cmd + " B on|off");
        forceStatusBits(board, cmd == "early" ? STATUS_EARLY_TRIG : STATUS_NOISY_TRIG, on);
        return "ok";
    }
    if (cmd == "flag") {
        long long bits;
        bool on;
        if (w.size() != 4 || !parseInt(w[2], bits) || !toOnOff(w[3], on)) return err("flag B BITS on|off");
        forceStatusBits(board, uint32_t(bits), on);
        return "ok";
    }
    if (cmd == "noise") {
        // Stays -1 for "all", which setNoiseLevel takes as every channel.
        long long ch = -1;
        double sigma;
        if (w.size() != 4 || (w[2] != "all" && !parseInt(w[2], ch)) || !parseDouble(w[3], sigma) || sigma < 0)
            return err("noise B CH|all SIGMA");
        setNoiseLevel(board, int(ch), sigma);
        return "ok";
    }
    if (cmd == "geophone") {
        long long ch = -1;
        // An amplitude of -1 tells setGeophone to keep the present one. A typed negative value is
        // refused below, so it cannot be mistaken for this marker.
        double hz, damping, amp = -1;
        if (w.size() < 4 || (w[2] != "all" && (!parseInt(w[2], ch) || ch < 0)))
            return err("geophone B CH|all HZ DAMPING [AMP] | geophone B CH|all dead");
        // Tested before the numeric form, which needs at least five words and would reject "dead".
        if (w.size() == 4 && w[3] == "dead")
            return setGeophoneDead(board, int(ch)) ? "ok" : err("no geophone on channel " + w[2]);
        if ((w.size() != 5 && w.size() != 6) || !parseDouble(w[3], hz) ||
            !parseDouble(w[4], damping) || (w.size() == 6 && (!parseDouble(w[5], amp) || amp < 0)))
            return err("geophone B CH|all HZ DAMPING [AMP] | geophone B CH|all dead");
        // The limits on frequency and damping are enforced by setGeophone; here the words need
        // only be numbers.
        return setGeophone(board, int(ch), hz, damping, amp)
                   ? "ok"
                   : err("geophone: HZ above 0 up to 10000, DAMPING 0 to below 1, AMP 0 to 1e9, a geophone channel");
    }
    if (cmd == "bad") {
        long long ch;
        bool on;
        if (w.size() != 4 || !parseInt(w[2], ch) || ch < 0 || ch >= 12 || !toOnOff(w[3], on))
            return err("bad B CH on|off");
        setBadChannel(board, int(ch), on);
        return "ok";
    }
    if (cmd == "reset") {
        if (w.size() != 2) return err("reset B");
        resetBoard(board);
        return "ok";
    }
    if (cmd == "down" || cmd == "up") {
        setBoardUp(board, cmd == "up");
        return "ok";
    }
    if (cmd == "xml") {
        XmlVariant v;
        if (w.size() != 3 || !parseXmlVariant(w[2], v)) return err("xml B VARIANT (try help)");
        setConfigVariant(board, v);
        return "ok";
    }
    if (cmd == "fault") {
        if (w.size() < 3) return err("fault B KIND ...");
        FaultRule r;
        const std::string& kind = w[2];
        size_t i = 3;
        // Reads the word at i and moves past it even when it is not a number, so it suits required
        // arguments, where a failure ends the command.
        auto num = [&](long long& v) { return i < w.size() && parseInt(w[i++], v); };
        // With b2 at -1, a status fault carries no error code.
        long long a = 0, b2 = -1;
        if (kind == "delay") {
            if (!num(a) || a < 0) return err("fault B delay MS");
            r.kind = FaultKind::Delay;
        } else if (kind == "noanswer") {
            r.kind = FaultKind::NoAnswer;
        } else if (kind == "status") {
            if (!num(a)) return err("fault B status BYTE [CODE]");
            r.kind = FaultKind::Status;
            long long c;
            // The code is optional, so i advances only when the word is a number. In "fault 0
            // status 5 proc 7" the word "proc" fails to parse, b2 stays -1, and the option loop
            // below picks up "proc 7".
            if (i < w.size() && parseInt(w[i], c)) {
                b2 = c;
                ++i;
            }
        } else if (kind == "len") {
            if (!num(a) || a < 0 || a > 60000) return err("fault B len N");
            r.kind = FaultKind::Length;
        } else if (kind == "wrongseq") {
            r.kind = FaultKind::WrongSeq;
        } else if (kind == "wrongproc") {
            r.kind = FaultKind::WrongProc;
        } else if (kind == "drop") {
            r.kind = FaultKind::Drop;
        } else if (kind == "split") {
            r.kind = FaultKind::SplitHeader;
        } else if (kind == "noarm") {
            r.kind = FaultKind::NoArm;
        } else if (kind == "chaninfo") {
            if (!num(a) || !num(b2) || a < 0 || b2 < 0 || a > 200 || b2 > 200)
                return err("fault B chaninfo N M");
            r.kind = FaultKind::ChannelCounts;
        } else if (kind == "badinfo") {
            r.kind = FaultKind::BadInfoText;
        } else {
            return err("unknown fault '" + kind + "' (try help)");
        }
        r.a = int(a);
        r.b = int(b2);
        // Options are word and number pairs in any order, and a repeated one overrides the
        // earlier. "after 2 times 1" skips two matching requests and acts on the third alone. A
        // missing number or a value out of range refuses the whole command.
        while (i < w.size()) {
            long long v;
            if (i + 1 >= w.size() || !parseInt(w[i + 1], v)) return err("bad option '" + w[i] + "'");
            if (w[i] == "proc" && v >= 0 && v <= 255) r.proc = int(v);
            else if (w[i] == "after" && v >= 0) r.after = uint32_t(v);
            else if (w[i] == "times") r.times = int(v);
            else return err("bad option '" + w[i] + "'");
            i += 2;
        }
        // Reached only once the whole line has parsed, so no half-read rule is ever added.
        addFault(board, r);
        return "ok";
    }
    if (cmd == "data") {
        if (w.size() < 3) return err("data B MODE");
        static const struct { const char* name; DataFault f; } kModes[] = {
            {"none", DataFault::None}, {"refuse", DataFault::Refuse}, {"half", DataFault::Half},
            {"stall", DataFault::Stall}, {"short", DataFault::Short}, {"long", DataFault::Long},
            {"absurd", DataFault::Absurd}, {"odd", DataFault::Odd}, {"late", DataFault::Late}};
        for (const auto& m : kModes)
            if (w[2] == m.name) {
                long long v = 0;
                // Late is the one mode with an argument; the others pass 0 as the value.
                if (m.f == DataFault::Late && (w.size() != 4 || !parseInt(w[3], v) || v < 0))
                    return err("data B late MS");
                setDataFault(board, m.f, int(v));
                return "ok";
            }
        return err("unknown data mode '" + w[2] + "'");
    }
    if (cmd == "acceptclose") {
        bool on;
        if (w.size() != 3 || !toOnOff(w[2], on)) return err("acceptclose B on|off");
        setAcceptClose(board, on);
        return "ok";
    }
    if (cmd == "clear") {
        clearFaults(board);
        return "ok";
    }
    if (cmd == "garbage") {
        long long n;
        // Zero and negative counts must be refused before the cast to size_t, which would turn -1
        // into an enormous length.
        if (w.size() != 3 || !parseInt(w[2], n) || n <= 0 || n > 1000000) return err("garbage B N");
        sendGarbage(board, size_t(n));
        return "ok";
    }
    // The send and drop calls return nothing, so ok means the command was understood, not that a
    // connection was there to act on.
    if (cmd == "oversize") { sendOversizeMessage(board); return "ok"; }
    if (cmd == "truncate") { sendTruncatedAndClose(board); return "ok"; }
    if (cmd == "stall") { sendHeaderAndStall(board); return "ok"; }
    if (cmd == "drop") { dropControl(board); return "ok"; }
    if (cmd == "log" || cmd == "lograw") {
        // Both commands send the text as typed; "log" selects the status layout and "lograw" the
        // other one.
        sendLogIndication(board, restText(2), cmd == "log");
        return "ok";
    }
    if (cmd == "trigind") { sendTriggerIndication(board); return "ok"; }
    if (cmd == "event") {
        long long bits;
        if (w.size() != 3 || !parseInt(w[2], bits)) return err("event B BITS");
        sendEvent(board, uint32_t(bits));
        return "ok";
    }
    if (cmd == "event3") { sendShortEvent(board); return "ok"; }
    // Reached by an unknown word followed by a valid board number, such as "foo 0".
    return err("unknown command '" + cmd + "' (try help)");
}

}  // namespace boardsim
