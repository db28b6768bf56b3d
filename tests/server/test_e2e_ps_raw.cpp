// The client protocol server over raw sockets on 127.0.0.1:47100 (own network namespace):
// framing, the length rule of every command, unknown codes, wrong magic, oversized payloads,
// the 32 client slots, the driver lock and its gate, and the answers of the state commands.
#include "common/ByteOrder.h"
#include "common/ClientCommands.h"
#include "common/ClientProtocol.h"
#include "server/dml.h"
#include "server/primary.h"
#include "server/primary_log.h"
#include "server/ps.h"

#include "support/SocketIo.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Packs each value with le::PutU32 into four bytes, in list order, so U32s({1, 2}) is an 8-byte
// payload. The tests use it both to build requests and to spell out expected answers.
Bytes U32s(std::initializer_list<std::uint32_t> values)
{
    Bytes b(values.size() * 4);
    std::size_t at = 0;
    for (std::uint32_t v : values) {
        le::PutU32(b.data() + at, v);
        at += 4;
    }
    return b;
}

// Starts as a failure: a default Answer has ok false and an empty payload, which is what Client
// returns when sending or reading the header fails. Tests check ok before they trust the other
// fields.
struct Answer {
    bool ok = false; // a whole answer arrived
    std::uint16_t command = 0;
    std::uint16_t magic = 0;
    Bytes payload;

    // Neither getter checks the length, so the payload must hold at least offset + 4 bytes.
    std::uint32_t U32(std::size_t offset = 0) const { return le::GetU32(payload.data() + offset); }
    std::int32_t I32(std::size_t offset = 0) const { return le::GetI32(payload.data() + offset); }
};

// One TCP connection to the server under test. It owns the socket descriptor and closes it on
// destruction, which tests use on purpose to make the server see a disconnect.
class Client {
public:
    Client()
    {
        fd_ = quarlo_test::ConnectLoopback(PS_PORT);
        connected_ = fd_ >= 0;
        int on = 1;
        // Without TCP_NODELAY the kernel could hold back small writes and join them, and the tests
        // that send a header in pieces would not control what arrives when.
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~Client() { Close(); }
    void Close()
    {
        if (fd_ >= 0)
            close(fd_);
        // Resetting the descriptor makes a second Close do nothing. Otherwise the destructor,
        // running after an explicit Close, could close a number that another connection has been
        // given meanwhile.
        fd_ = -1;
    }
    // Reports how the constructor's connect went; Close does not reset it.
    bool connected() const { return connected_; }
    int fd() const { return fd_; }

    bool SendRaw(const void* data, std::size_t n)
    {
        return quarlo_test::SendAll(fd_, static_cast<const std::uint8_t*>(data), n);
    }

    // Sends only the 8 header bytes: code, magic, then payload length. The length may be any
    // number, and the caller must send that many bytes itself before an answer can be expected.
    void SendHeader(std::uint16_t code, std::uint32_t length, std::uint16_t magic = HEADER_MAGIC)
    {
        std::uint8_t h[8];
        le::PutU16(h, code);
        le::PutU16(h + 2, magic);
        le::PutU32(h + 4, length);
        ASSERT_TRUE(SendRaw(h, sizeof h));
    }

    // Sends header and payload as one buffer, with the announced length taken from the payload,
    // then waits for one answer. Requests on a connection therefore run strictly one after the
    // other.
    Answer Request(std::uint16_t code, const Bytes& payload = {}, std::uint16_t magic = HEADER_MAGIC)
    {
        Bytes message(8 + payload.size());
        le::PutU16(message.data(), code);
        le::PutU16(message.data() + 2, magic);
        le::PutU32(message.data() + 4, static_cast<std::uint32_t>(payload.size()));
        std::copy(payload.begin(), payload.end(), message.begin() + 8);
        if (!SendRaw(message.data(), message.size()))
            return {};
        return Read();
    }

    // Reads one answer, waiting at most `ms` for each part.
    Answer Read(int ms = 5000)
    {
        Answer a;
        std::uint8_t h[8];
        if (!quarlo_test::ReceiveAllWithin(fd_, h, sizeof h, ms))
            return a;
        a.command = le::GetU16(h);
        a.magic = le::GetU16(h + 2);
        // The payload gets its announced size before its bytes arrive. If they do not all come in
        // time, ok stays false although command, magic and payload size are already filled in.
        a.payload.resize(le::GetU32(h + 4));
        a.ok = quarlo_test::ReceiveAllWithin(fd_, a.payload.data(), a.payload.size(), ms);
        return a;
    }

    // True when the server closed the connection within `ms`.
    bool ClosedByServer(int ms)
    {
        // An end of stream also makes a socket readable, so poll wakes for a close as well as for
        // data; recv then tells the two apart.
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return false;
        std::uint8_t b;
        // Only an orderly close gives 0. A waiting data byte gives 1 and is consumed, and a reset
        // connection gives -1; both count as not closed.
        return recv(fd_, &b, 1, 0) == 0;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// A connection the server serves; retries while the slots of closed connections are still
// being freed (a client thread ends shortly after its peer closed).
std::unique_ptr<Client> ServedClient()
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        auto c = std::make_unique<Client>();
        // A successful connect proves nothing, as the kernel accepts connections even when the
        // server has no slot for them. Only an answer shows that this client is being served.
        if (c->connected() && c->Request(GET_SAMPLE_INTERVAL).ok)
            return c;
        // With 200 attempts the pauses alone add up to two seconds before nullptr is returned. The
        // unserved client is destroyed at the end of each round, so failed attempts do not pile
        // up.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

// Fills in a board record under the board lock; the record pointer is used only until
// dml_unlock_board. The board count is left alone, so tests that need one set it themselves.
void SetBoard(int board, std::uint32_t type, std::uint32_t channels)
{
    BoardRecord* r = dml_lock_board(board);
    r->variant = type;
    r->channel_count = channels;
    r->channel_flag_count = channels;
    dml_unlock_board();
}

// The server runs inside the test process. Tests can therefore change settings and board records
// directly and watch the effect through the socket, and the state must be reset around each test.
class ClientServer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dml_init();
        primary_log_set_masks(LOG_ERROR, 0xFFFFFFFF);
        // A static local, so the server is started once per process even if the suite is set up
        // again, for example when tests are repeated; later set-ups see the first result.
        static bool started = ps_start() == 0;
        ASSERT_TRUE(started);
    }
    void SetUp() override
    {
        ServedClient(); // the slots of the previous test's connections are free again
        dml_init();
        primary_default_settings(primary_settings());
        // Must follow the defaults, which would otherwise overwrite it. With both counts at zero a
        // test begins without boards and adds those it needs.
        primary_settings().board_count = 0;
        dml_set_board_count(0);
    }
    // Runs after a failed ASSERT too, so a setting such as enable_locking, switched on inside a
    // test, does not outlive it.
    void TearDown() override { primary_default_settings(primary_settings()); }
};

// Each request carries 8 payload bytes that the server has to consume although it does not know
// the code. Left in the stream, they would be taken for the next header and the following round
// would fail.
TEST_F(ClientServer, UnknownCodesGetAnEmptyAnswerWithTheirCode)
{
    Client c;
    ASSERT_TRUE(c.connected());
    for (std::uint16_t code : {0x803, 0x809, 0x9FF, 0x7FF, 0xA03, 0x0000, 0xFFFF}) {
        SCOPED_TRACE(code);
        Answer a = c.Request(code, U32s({1, 2}));
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.command, code);
        EXPECT_EQ(a.magic, HEADER_MAGIC);
        EXPECT_TRUE(a.payload.empty());
    }
}

TEST_F(ClientServer, WrongMagicIsStillServed)
{
    Client c;
    Answer a = c.Request(GET_MAXIMUM_CIRCULAR_BUFFER_SIZE, {}, 0x1234);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.command, GET_MAXIMUM_CIRCULAR_BUFFER_SIZE);
    // The request carried 0x1234, so this shows that the server writes its own magic and does not
    // echo the one it got.
    EXPECT_EQ(a.magic, HEADER_MAGIC);
    EXPECT_EQ(a.U32(), 480000u);
}

TEST_F(ClientServer, HeaderAndPayloadInPiecesAreReadWhole)
{
    Client c;
    std::uint8_t h[8];
    le::PutU16(h, SET_SAMPLE_INTERVAL);
    le::PutU16(h + 2, HEADER_MAGIC);
    le::PutU32(h + 4, 4);
    Bytes p = U32s({250});
    // The 8 header bytes go out as 3 and 5, the 4 payload bytes as 2 and 2. The pauses give the
    // server time to read a part and find it incomplete.
    ASSERT_TRUE(c.SendRaw(h, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(c.SendRaw(h + 3, 5));
    ASSERT_TRUE(c.SendRaw(p.data(), 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(c.SendRaw(p.data() + 2, 2));
    Answer a = c.Read();
    ASSERT_TRUE(a.ok);
    // 250 us is rounded up to the 400 us step. The set command answers microseconds, while
    // GET_SAMPLE_INTERVAL answers the index of that step, here 4.
    EXPECT_EQ(a.U32(), 400u);
    EXPECT_EQ(c.Request(GET_SAMPLE_INTERVAL).U32(), 4u);
}

// Every answer of the commands that read without changing anything: a snapshot of the state.
std::map<std::uint16_t, Bytes> Snapshot(Client& c)
{
    std::map<std::uint16_t, Bytes> s;
    for (const ClientCommandInfo& info : ClientCommands()) {
        // Commands that need a payload are left out, and so are three that take none.
        // GET_NEW_LOCK_ID, for one, hands out a higher number on each call, so two snapshots would
        // never be equal.
        if (info.request != RequestRule::None || info.code == GET_NEW_LOCK_ID || info.code == GET_SAMPLE_DATA ||
            info.code == TRIG)
            continue;
        Answer a = c.Request(info.code);
        EXPECT_TRUE(a.ok) << info.constant;
        s[info.code] = a.payload;
    }
    return s;
}

// What the normal answer of a command looks like when it changes nothing.
std::size_t UsualAnswerSize(const ClientCommandInfo& info)
{
    // For answers without a fixed size this gives 0, so the length test expects such commands to
    // answer a wrong length with nothing.
    return info.answer == AnswerRule::Fixed ? info.answerSize : 0;
}

// Sends each command payloads of the wrong length, checks the reaction its table row promises, and
// compares snapshots from before and after, which catches a changed value that an answer's size
// would not reveal.
TEST_F(ClientServer, EveryCommandKeepsItsLengthRule)
{
    Client c;
    auto before = Snapshot(c);
    for (const ClientCommandInfo& info : ClientCommands()) {
        if (info.request != RequestRule::Exact && info.request != RequestRule::NotChecked &&
            info.request != RequestRule::BoardAndText)
            continue;
        // The shortest board-and-text request is a 4-byte board index plus one byte of text, so
        // the lengths tried for it are 0 and 4.
        std::uint32_t wanted = info.request == RequestRule::BoardAndText ? 5 : info.requestSize;
        std::vector<std::uint32_t> wrong = {0, wanted - 1};
        // Only exact commands are also tried one byte too long: a size of 8 is tested with 0, 7
        // and 9 bytes. For the other two rules a longer payload is not a wrong one.
        if (info.request == RequestRule::Exact)
            wrong.push_back(wanted + 1);
        for (std::uint32_t length : wrong) {
            SCOPED_TRACE(std::string(info.constant) + " with " + std::to_string(length) + " bytes");
            // Non-zero filler, so that a request carried out by mistake is likely to leave a trace
            // in the final snapshot.
            Bytes payload(length, 0x7F);
            // With just the index present, board 0 is named, so that the absent text decides the
            // answer and not an index of 0x7F7F7F7F.
            if (info.request == RequestRule::BoardAndText && length == 4)
                payload.assign(4, 0);
            Answer a = c.Request(info.code, payload);
            ASSERT_TRUE(a.ok);
            EXPECT_EQ(a.command, info.code);
            switch (info.onOtherLength) {
            case OtherLengthRule::Empty:
                EXPECT_TRUE(a.payload.empty());
                break;
            case OtherLengthRule::AnswerZero:
                EXPECT_EQ(a.payload, U32s({0}));
                break;
            case OtherLengthRule::MinusOne:
                EXPECT_EQ(a.payload, U32s({0xFFFFFFFFu}));
                break;
            case OtherLengthRule::Unchanged:
            case OtherLengthRule::NotApplicable:
                EXPECT_EQ(a.payload.size(), UsualAnswerSize(info));
                break;
            }
        }
    }
    EXPECT_EQ(Snapshot(c), before) << "a request of the wrong length changed the state";
}

// Every command with a request of the right length answers with the size its table row gives,
// on one connection that stays in step throughout.
TEST_F(ClientServer, EveryCommandAnswersItsTableSize)
{
    Client c;
    for (const ClientCommandInfo& info : ClientCommands()) {
        // A sample stream has no single size to compare with, and it would leave more data on the
        // connection that the later commands share.
        if (info.answer == AnswerRule::SampleStream)
            continue;
        SCOPED_TRACE(info.constant);
        std::size_t length = 0;
        if (info.request == RequestRule::Exact || info.request == RequestRule::NotChecked)
            length = info.requestSize;
        else if (info.request == RequestRule::BoardAndText)
            length = 5;
        // All-zero payloads of the right length; for commands without a payload the length stays
        // 0. The command code checked below also proves that the previous answer was read
        // completely.
        Answer a = c.Request(info.code, Bytes(length, 0));
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.command, info.code);
        switch (info.answer) {
        case AnswerRule::Empty:
            EXPECT_TRUE(a.payload.empty());
            break;
        case AnswerRule::Fixed:
            EXPECT_EQ(a.payload.size(), info.answerSize);
            break;
        case AnswerRule::FixedOrEmpty:
            EXPECT_TRUE(a.payload.empty() || a.payload.size() == info.answerSize) << a.payload.size();
            break;
        case AnswerRule::Text:
            EXPECT_LE(a.payload.size(), info.answerSize);
            break;
        case AnswerRule::SampleStream:
            break;
        }
    }
}

// The log lines of the set commands: written only when the set is carried out, in their own
// words. The log goes to a file that stays open, as client threads may still write to it.
TEST_F(ClientServer, SetCommandsWriteTheirLinesOnlyWhenCarriedOut)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    primary_log_set_stream(file);
    primary_log_set_masks(LOG_DEBUG, LOG_MOD_PS);
    Client c;
    c.Request(SET_SAMPLE_INTERVAL, U32s({250}));
    c.Request(SET_SAMPLE_INTERVAL, Bytes{1, 0}); // wrong length: no line
    c.Request(SET_SAMPLE_DELAY, U32s({static_cast<std::uint32_t>(-12)}));
    c.Request(SET_CIRCULAR_BUFFER_SIZE, U32s({500000}));
    // The byte 7 is logged as 1 below: the line shows the state the server took over, not the byte
    // it was sent. Likewise the buffer size 500000 appears as 480000 and the input range 7 as 2.
    c.Request(SET_SAMPLING_STATE, Bytes{7});
    c.Request(SET_TRIG_INPUT_MODE, U32s({3, 60}));
    c.Request(SET_TRIG_AUX_OUTPUT_MODE, Bytes{2});
    c.Request(SET_ARM_AUX_INPUT_MODE, U32s({9}));
    c.Request(SET_ARM_AUX_OUTPUT_MODE, U32s({1}));
    c.Request(SET_INPUT_PROPERTIES, U32s({7, 2, 1}));
    // Switched on only now, because the sets above must pass the gate. From here a held lock
    // suppresses both the change and its log line.
    primary_settings().enable_locking = 1;
    std::uint32_t id = c.Request(GET_NEW_LOCK_ID).U32();
    c.Request(LOCK_DRIVER, U32s({1, id}));
    c.Request(SET_SAMPLE_INTERVAL, U32s({1000})); // gated: no line
    c.Request(LOCK_DRIVER, U32s({0, id}));
    // Puts back the masks from the suite's set-up and detaches the stream, so that later tests do
    // not log into this file.
    primary_log_set_masks(LOG_ERROR, 0xFFFFFFFF);
    primary_log_set_stream(nullptr);

    // The text is read through the descriptor, which does not see what is still in the stdio
    // buffer.
    std::fflush(file);
    std::string text;
    char buf[4096];
    off_t at = 0;
    // pread takes its own offset and leaves the file position alone, so reading from the start
    // cannot disturb a log line written meanwhile through the same file.
    for (ssize_t n; (n = pread(fileno(file), buf, sizeof buf, at)) > 0; at += n)
        text.append(buf, static_cast<std::size_t>(n));
    std::string lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        // Lines with other beginnings are dropped, so the comparison does not depend on what else
        // the server logs at this level.
        if (line.rfind("SET_", 0) == 0 || line.rfind("Lock id", 0) == 0)
            lines += line + "\n";
        // A last line without a newline ends the loop: find gives npos, substr takes the rest of
        // the text, and start moves to the end.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    EXPECT_EQ(lines, "SET_SAMPLE_INTERVAL = 250us, actual = 400 us (ix=4)\n"
                     "SET_SAMPLE_DELAY = -12\n"
                     "SET_CIRCULAR_BUFFER_SIZE = 480000\n"
                     "SET_SAMPLING_STATE = 1\n"
                     "SET_TRIG_INPUT_MODE 3 level 60\n"
                     "SET_TRIG_AUX_OUTPUT_MODE = 1\n"
                     "SET_ARM_AUX_INPUT_MODE = 9\n"
                     "SET_ARM_AUX_OUTPUT_MODE = 1\n"
                     "SET_INPUT_PROPERTIES: range=2, gain=2, mode=1\n"
                     "Lock id " + std::to_string(id) + " acquired\n"
                     "Lock id " + std::to_string(id) + " released\n");
}

// VmHWM is the highest resident size the process has reached, in kB. Being a peak, it still shows
// a large buffer that was freed before the reading. Gives -1 if the line is not found.
long PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Client and server share one process, so its peak memory also covers what the server allocates
// for a payload of almost 4 GiB.
TEST_F(ClientServer, OversizedPayloadIsThrownAwayAndTheConnectionStaysInStep)
{
    Client c;
    long peak_before = PeakResidentKb();
    // 0xFFFFFFFF announced and sent: read and dropped in pieces, answered as a wrong length.
    c.SendHeader(SET_SAMPLE_INTERVAL, 0xFFFFFFFFu);
    // Sending runs on its own thread so that this one can wait for the answer at the same time.
    std::thread writer([&c] {
        std::vector<std::uint8_t> chunk(1 << 20, 0x55);
        std::uint64_t left = 0xFFFFFFFFull;
        while (left > 0) {
            // The last piece is shorter: 0xFFFFFFFF bytes are 4095 full chunks of 1 MiB and one of
            // 1048575 bytes.
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
            if (!c.SendRaw(chunk.data(), n))
                return;
            left -= n;
        }
    });
    // A long wait, because the answer comes only after the whole payload has passed through the
    // socket.
    Answer a = c.Read(60000);
    // Has to come before the first ASSERT. A failing ASSERT returns from the test, and destroying
    // a thread that was not joined ends the process.
    writer.join();
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.command, SET_SAMPLE_INTERVAL);
    EXPECT_EQ(a.U32(), 20u); // unchanged
    // The limit is 64 MiB, which leaves room for the writer's 1 MiB chunk and the socket work but
    // is far below the payload size.
    EXPECT_LT(PeakResidentKb() - peak_before, 64 * 1024) << "the payload was held in memory";
    EXPECT_EQ(c.Request(GET_MAXIMUM_CIRCULAR_BUFFER_SIZE).U32(), 480000u);

    // A configuration text beyond what a board configuration holds is refused with 0.
    for (std::size_t text : {32769u, 60000u, 60001u}) {
        Bytes p(4 + text, 'x');
        le::PutU32(p.data(), 0);
        Answer r = c.Request(SET_CONFIG, p);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.payload, U32s({0})) << text;
    }
    // An index without text gets an empty answer, which differs from the 4-byte 0 that refuses an
    // over-long text.
    EXPECT_TRUE(c.Request(SET_CONFIG, U32s({0})).payload.empty());
    EXPECT_EQ(c.Request(GET_SAMPLE_DELAY).payload.size(), 4u);
}

// Over-long requests from several clients at once, each payload written in one piece so that
// much of it waits in the socket when the server throws it away: every client gets its answer,
// and nothing is received into memory beyond the server's discard buffer (the sanitizer builds
// check the receive calls).
TEST_F(ClientServer, OverlongRequestsFromSeveralClientsAtOnce)
{
    constexpr int kClients = 4;
    const std::vector<std::uint8_t> payload(8u << 20, 0x55);
    std::vector<std::thread> threads;
    // Each thread writes only its own element and the array is read after all joins, so no lock is
    // needed. A thread whose send fails leaves ok false, which the check below reports.
    Answer answers[kClients];
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            Client c;
            std::vector<std::uint8_t> message(8 + payload.size());
            le::PutU16(message.data(), SET_SAMPLE_DELAY);
            le::PutU16(message.data() + 2, HEADER_MAGIC);
            le::PutU32(message.data() + 4, static_cast<std::uint32_t>(payload.size()));
            std::copy(payload.begin(), payload.end(), message.begin() + 8);
            if (c.SendRaw(message.data(), message.size()))
                answers[i] = c.Read(20000);
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (const Answer& a : answers) {
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.command, SET_SAMPLE_DELAY);
        EXPECT_EQ(a.I32(), 0); // unchanged
    }
}

TEST_F(ClientServer, ThirtyTwoClientsAreServedAndTheThirtyThirdIsRefused)
{
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < PS_MAX_CLIENTS; ++i) {
        // A plain connection might not have a slot yet. ServedClient returns only after an answer,
        // so 32 of these are known to fill every slot.
        clients.push_back(ServedClient());
        ASSERT_NE(clients.back(), nullptr) << i;
    }
    Client extra;
    ASSERT_TRUE(extra.connected()); // the kernel accepts, the server closes it at once
    EXPECT_TRUE(extra.ClosedByServer(3000));
    // Refusing the extra client must not have disturbed those already served.
    for (auto& c : clients)
        EXPECT_EQ(c->Request(GET_SAMPLE_INTERVAL).payload.size(), 4u);

    clients.front()->Close(); // its slot is freed once its thread has seen the close
    EXPECT_NE(ServedClient(), nullptr);
}

// Clients that each send part of a header and then nothing hold every slot only until the
// receive time-out: their connections are closed and a new client is served.
TEST_F(ClientServer, PartialHeadersHoldTheSlotsOnlyUntilTheReceiveTimeout)
{
    constexpr int kTimeoutMs = 1000;
    // Has to be longer than it takes to fill the 32 slots and try one more client, or the first
    // slots would be free again before the refusal is checked.
    ps_set_receive_timeout(kTimeoutMs);
    std::vector<std::unique_ptr<Client>> partial;
    for (int i = 0; i < PS_MAX_CLIENTS; ++i) {
        partial.push_back(ServedClient()); // served once, so that it holds a slot
        ASSERT_NE(partial.back(), nullptr) << i;
        // Three of the 8 header bytes, so the server is left waiting in the middle of a header.
        const std::uint8_t head[3] = {0x01, 0x08, 0x00};
        ASSERT_TRUE(partial.back()->SendRaw(head, sizeof head));
    }
    Client refused;
    EXPECT_TRUE(refused.ClosedByServer(3000)) << "all slots are busy";
    const auto start = std::chrono::steady_clock::now();
    for (auto& c : partial)
        EXPECT_TRUE(c->ClosedByServer(kTimeoutMs + 5000));
    EXPECT_NE(ServedClient(), nullptr);
    // Shows that the time-outs run side by side. Ending one after the other, 32 clients at one
    // second each would need about 32 seconds, far over the 6 allowed here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kTimeoutMs + 5000));
    // Puts the setting back so that the short limit does not reach the tests that follow.
    ps_set_receive_timeout(0);
}

TEST_F(ClientServer, OutOfBandDataFromAClientEndsItsConnection)
{
    Client c;
    ASSERT_TRUE(c.Request(GET_SAMPLE_INTERVAL).ok);
    std::uint8_t mark = 'X';
    // MSG_OOB sends the byte as TCP urgent data. The request before it proves that the connection
    // was being served, so the close is the reaction to this byte.
    ASSERT_EQ(send(c.fd(), &mark, 1, MSG_OOB), 1);
    EXPECT_TRUE(c.ClosedByServer(3000));
}

// Operation 1 takes the lock and 0 releases it. The answer is 1 when the request is accepted and 0
// when it is refused because another id holds the lock.
std::uint32_t Lock(Client& c, std::uint32_t op, std::uint32_t id) { return c.Request(LOCK_DRIVER, U32s({op, id})).U32(); }

// Waits until the lock is free again (its owner's thread ends shortly after the close).
bool LockReleased(Client& c)
{
    for (int i = 0; i < 100; ++i) {
        // QUERY_LOCK answers the id that holds the lock, or 0 when it is free. The loop asks up to
        // 100 times, 10 ms apart, so it gives up after about a second.
        if (c.Request(QUERY_LOCK).U32() == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(ClientServer, DriverLock)
{
    Client a, b;
    std::uint32_t id1 = a.Request(GET_NEW_LOCK_ID).U32();
    std::uint32_t id2 = b.Request(GET_NEW_LOCK_ID).U32();
    EXPECT_GE(id1, 1u);
    // Ids come from one counter shared by all connections, so the second client gets the next
    // number.
    EXPECT_EQ(id2, id1 + 1);

    EXPECT_EQ(Lock(a, 1, 0), 1u); // locking with id 0 takes nothing
    EXPECT_EQ(a.Request(QUERY_LOCK).U32(), 0u);
    EXPECT_EQ(Lock(a, 0, 0), 1u); // unlocking with id 0 while none is held

    EXPECT_EQ(Lock(a, 1, id1), 1u);
    EXPECT_EQ(b.Request(QUERY_LOCK).U32(), id1);
    // While id1 holds the lock, id2 can neither take it nor release it.
    EXPECT_EQ(Lock(b, 1, id2), 0u);
    EXPECT_EQ(Lock(b, 0, id2), 0u);
    EXPECT_EQ(Lock(b, 0, id1), 1u); // the id, not the connection, unlocks
    EXPECT_EQ(a.Request(QUERY_LOCK).U32(), 0u);

    // With EnableLocking off a held lock blocks nothing.
    EXPECT_EQ(Lock(a, 1, id1), 1u);
    EXPECT_EQ(b.Request(SET_SAMPLE_INTERVAL, U32s({1000})).U32(), 1000u);

    // The owner's disconnect releases its lock.
    a.Close();
    EXPECT_TRUE(LockReleased(b));
}

// Defaults tell whether a set was blocked: each gated command asks for a value other than the
// default, and the default must still be there afterwards.
TEST_F(ClientServer, GateBlocksLockGatedSetsForEveryConnection)
{
    primary_settings().enable_locking = 1;
    // Held by pointer so that the connection can be ended in the middle of the test by resetting
    // it.
    auto owner = std::make_unique<Client>();
    Client other;
    std::uint32_t id = owner->Request(GET_NEW_LOCK_ID).U32();
    ASSERT_EQ(Lock(*owner, 1, id), 1u);

    EXPECT_EQ(other.Request(SET_SAMPLE_INTERVAL, U32s({1000})).U32(), 20u);
    // Holding the lock gives no exemption: the owner's own set is blocked too and answers the
    // unchanged 20 us.
    EXPECT_EQ(owner->Request(SET_SAMPLE_INTERVAL, U32s({1000})).U32(), 20u);
    EXPECT_EQ(other.Request(SET_CIRCULAR_BUFFER_SIZE, U32s({9000})).U32(), 5000u);
    EXPECT_EQ(other.Request(SET_TRIG_INPUT_MODE, U32s({3, 50})).payload, U32s({0, 0}));
    EXPECT_TRUE(other.Request(SET_POWER_SAVE, Bytes{0}).payload.empty());
    // The empty answer to the set does not tell whether it was carried out, so the value is read
    // back: still 1, although 0 was sent.
    EXPECT_EQ(other.Request(GET_POWER_SAVE).payload, Bytes{1});
    EXPECT_TRUE(other.Request(SET_FILTER_NOTCH_ENABLE, Bytes{1}).payload.empty());
    EXPECT_EQ(other.Request(GET_FILTER_NOTCH_ENABLE).U32(), 0u);
    // Commands without the gate still act.
    EXPECT_EQ(other.Request(SET_SAMPLING_STATE, Bytes{1}).payload, Bytes{1});
    EXPECT_EQ(other.Request(SET_SAMPLING_STATE, Bytes{0}).payload, Bytes{0});

    owner.reset();
    EXPECT_TRUE(LockReleased(other));
    EXPECT_EQ(other.Request(SET_SAMPLE_INTERVAL, U32s({1000})).U32(), 1000u);
}

TEST_F(ClientServer, SettingsAreRoundedLimitedOrRefused)
{
    Client c;
    struct IntervalCase {
        std::int32_t request;
        std::uint32_t us, index;
    } intervals[] = {{0, 20, 0}, {-5, 20, 0}, {21, 40, 1}, {250, 400, 4}, {4000, 4000, 7}, {4001, 10000, 8}, {1000000, 10000, 8}};
    for (const IntervalCase& k : intervals) {
        SCOPED_TRACE(k.request);
        EXPECT_EQ(c.Request(SET_SAMPLE_INTERVAL, U32s({static_cast<std::uint32_t>(k.request)})).U32(), k.us);
        EXPECT_EQ(c.Request(GET_SAMPLE_INTERVAL).U32(), k.index);
    }
    EXPECT_EQ(c.Request(SET_CIRCULAR_BUFFER_SIZE, U32s({500000})).U32(), 480000u);
    EXPECT_EQ(c.Request(SET_CIRCULAR_BUFFER_SIZE, U32s({static_cast<std::uint32_t>(-7)})).U32(), 480000u);
    EXPECT_EQ(c.Request(SET_SAMPLE_DELAY, U32s({static_cast<std::uint32_t>(-300)})).I32(), -300);
    // 0x80000000 is -2147483648 as a signed number and is limited to -1073741824.
    EXPECT_EQ(c.Request(SET_SAMPLE_DELAY, U32s({0x80000000u})).I32(), -(1 << 30));

    EXPECT_TRUE(c.Request(SET_INPUT_PROPERTIES, U32s({7, 0xFFFFFFFFu, 3})).payload.empty());
    // Each field is corrected on its own: range 7 becomes 2, gain 0xFFFFFFFF becomes 4 and mode 3
    // becomes 0. The values 1, 3 and 2 below are in range and kept.
    EXPECT_EQ(c.Request(GET_INPUT_PROPERTIES).payload, U32s({2, 4, 0}));
    EXPECT_TRUE(c.Request(SET_INPUT_PROPERTIES, U32s({1, 3, 2})).payload.empty());
    EXPECT_EQ(c.Request(GET_INPUT_PROPERTIES).payload, U32s({1, 3, 2}));

    EXPECT_EQ(c.Request(SET_TRIG_INPUT_MODE, U32s({5, 100})).payload, U32s({5, 100}));
    // Here nothing is limited. A mode of 6 or a level of 101 refuses the whole pair, and the
    // answer repeats the pair in force, 5 and 100.
    EXPECT_EQ(c.Request(SET_TRIG_INPUT_MODE, U32s({6, 10})).payload, U32s({5, 100}));
    EXPECT_EQ(c.Request(SET_TRIG_INPUT_MODE, U32s({2, 101})).payload, U32s({5, 100}));

    EXPECT_TRUE(c.Request(SET_ARM_AUX_OUTPUT_MODE, U32s({2})).payload.empty());
    // Refused, but the answer is as empty as for the accepted 2, so only the read-back shows which
    // one counted. The input mode below behaves the same way with 2 and 3.
    EXPECT_TRUE(c.Request(SET_ARM_AUX_OUTPUT_MODE, U32s({0})).payload.empty());
    EXPECT_EQ(c.Request(GET_ARM_AUX_OUTPUT_MODE).U32(), 2u);
    EXPECT_TRUE(c.Request(SET_ARM_AUX_INPUT_MODE, U32s({2})).payload.empty());
    EXPECT_TRUE(c.Request(SET_ARM_AUX_INPUT_MODE, U32s({3})).payload.empty());
    EXPECT_EQ(c.Request(GET_ARM_AUX_INPUT_MODE).U32(), 2u);

    EXPECT_EQ(c.Request(SET_FILTER_LOW_CUT_SLOPE, U32s({0xFFFFFFFFu})).U32(), 0x7FFFFFFFu);
    EXPECT_EQ(c.Request(SET_FILTER_LOW_CUT_CUTOFF, U32s({30})).U32(), 30u);
    EXPECT_EQ(c.Request(SET_FILTER_NOTCH_FREQUENCY, U32s({50})).U32(), 50u);
    EXPECT_EQ(c.Request(GET_FILTER_NOTCH_FREQUENCY).U32(), 50u);
    EXPECT_TRUE(c.Request(SET_FILTER_LOW_CUT_ENABLE, Bytes{9}).payload.empty());
    // The switch is set with one byte, here 9, and read back as a 4-byte word holding 1.
    EXPECT_EQ(c.Request(GET_FILTER_LOW_CUT_ENABLE).U32(), 1u);

    EXPECT_TRUE(c.Request(SET_GEOPHONE_TEST_RELAY_STATE, U32s({5, 0})).payload.empty());
    EXPECT_EQ(c.Request(GET_GEOPHONE_TEST_RELAY_STATE).payload, Bytes{1});
    EXPECT_TRUE(c.Request(SET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE, Bytes{3}).payload.empty());
    EXPECT_EQ(c.Request(GET_CALIBRATED_DC_OFFSET_CORRECTION_ENABLE).payload, Bytes{1});
}

TEST_F(ClientServer, NoBoardsArmAndTriggerAtOnce)
{
    Client c;
    EXPECT_EQ(c.Request(GET_STATUS).payload, U32s({STATUS_BOARDS_ONLINE, 0}));
    // TRIG answers with nothing whether it acted or not. The trigger status tells: 0 after this
    // one, while the same command after arming makes WAIT_FOR_TRIG answer 1.
    EXPECT_TRUE(c.Request(TRIG).payload.empty());
    EXPECT_EQ(c.Request(GET_TRIG_STATUS).payload, Bytes{0}); // not armed: nothing sent
    EXPECT_EQ(c.Request(SET_ARM_STATE, Bytes{1}).payload, Bytes{1});
    EXPECT_TRUE(c.Request(TRIG).payload.empty());
    EXPECT_EQ(c.Request(WAIT_FOR_TRIG).payload, Bytes{1});
    EXPECT_EQ(c.Request(SET_ARM_STATE, Bytes{0}).payload, Bytes{0});
    EXPECT_EQ(c.Request(GET_DRIVER_VERSION_INFO).payload, U32s({2, 7, 2, 0}));
}

TEST_F(ClientServer, BoardRecordsAnswerTheBoardCommands)
{
    dml_set_board_count(2);
    SetBoard(0, BOARD_TYPE_STANDARD, 12);
    SetBoard(1, BOARD_TYPE_TRIGGER, 4);
    BoardRecord* r = dml_lock_board(0);
    r->channel_flags[2] = 1;
    // A flag of 3 still sets a single bit in the board status. Channels 2 and 11 give 4 + 2048 =
    // 2052 in its third word.
    r->channel_flags[11] = 3;
    std::strcpy(r->sw_info, "SW 1.2");
    // Without a terminator the answer has to end at the size of the field; the check below expects
    // exactly 64 bytes.
    std::memset(r->fpga_info, 'F', sizeof r->fpga_info); // no terminator
    dml_unlock_board();
    dml_set_board_serial(1, "SN-0042");

    Client c;
    EXPECT_EQ(c.Request(GET_STATUS).payload, U32s({0, 2}));
    EXPECT_EQ(c.Request(GET_BOARD_STATUS, U32s({0})).payload, U32s({0, 12, (1u << 2) | (1u << 11), 0}));
    EXPECT_EQ(c.Request(GET_BOARD_STATUS, U32s({1})).payload, U32s({BOARD_IS_TRIG_BOARD, 4, 0, 0}));
    // There are only two boards, so index 4 gets a status of the usual 16 bytes, all zero.
    EXPECT_EQ(c.Request(GET_BOARD_STATUS, U32s({4})).payload, Bytes(16, 0));
    EXPECT_EQ(c.Request(GET_NUMBER_OF_CHANNELS).U32(), 16u);

    Answer sw = c.Request(GET_BOARD_SW_VERSION, U32s({0}));
    EXPECT_EQ(std::string(sw.payload.begin(), sw.payload.end()), "SW 1.2");
    EXPECT_EQ(c.Request(GET_BOARD_FPGA_VERSION, U32s({0})).payload.size(), 64u);
    Answer serial = c.Request(GET_BOARD_SERIAL, U32s({1}));
    EXPECT_EQ(std::string(serial.payload.begin(), serial.payload.end()), "SN-0042");
    EXPECT_TRUE(c.Request(GET_BOARD_SERIAL, U32s({2})).payload.empty());

    // Board tests for a board index beyond the configured boards fail without a board.
    EXPECT_EQ(c.Request(TEST_SET_REGISTER, U32s({2, 1, 2})).payload, U32s({0}));
    EXPECT_EQ(c.Request(TEST_GET_REGISTER, U32s({9, 1})).payload, U32s({0, 0}));
    EXPECT_EQ(c.Request(GET_SAMPLE_INTERVAL).payload.size(), 4u); // still in step
}

// The standard boards have 12 + 12 = 24 channels, so the trigger board's four channels, 0 to 3,
// are numbered 24 to 27 although that board sits between the other two. Anything else gives -1.
TEST_F(ClientServer, ReferenceChannelIsCountedAfterTheStandardBoards)
{
    SetBoard(0, BOARD_TYPE_STANDARD, 12);
    SetBoard(1, BOARD_TYPE_TRIGGER, 4);
    SetBoard(2, BOARD_TYPE_STANDARD, 12);
    Client c;
    EXPECT_EQ(c.Request(GET_REFERENCE_CHANNEL, U32s({0})).I32(), 24);
    EXPECT_EQ(c.Request(GET_REFERENCE_CHANNEL, U32s({3})).I32(), 27);
    EXPECT_EQ(c.Request(GET_REFERENCE_CHANNEL, U32s({4})).I32(), -1);
    EXPECT_EQ(c.Request(GET_REFERENCE_CHANNEL, U32s({0xFFFFFFFFu})).I32(), -1);
    EXPECT_EQ(c.Request(GET_REFERENCE_CHANNEL, Bytes{0, 0, 0}).I32(), -1);
    // With its type changed there is no trigger board left, so even channel 0 has no number.
    SetBoard(1, BOARD_TYPE_STANDARD, 4);
    EXPECT_EQ(c.Request(GET_REFERENCE_CHANNEL, U32s({0})).I32(), -1);
}

// Each answer is the current noise minus the value seen at the previous request: 40 - 0 = 40, then
// 40 - 40 = 0, and after the noise drops to 25, 25 - 40 = -15.
TEST_F(ClientServer, ChannelSampleAnswersTheChangeOfTheNoise)
{
    SetBoard(0, BOARD_TYPE_STANDARD, 12);
    dml_set_channel_noise(5, 40);
    Client c;
    EXPECT_EQ(c.Request(GET_CHANNEL_SAMPLE, U32s({5})).I32(), 40);
    EXPECT_EQ(c.Request(GET_CHANNEL_SAMPLE, U32s({5})).I32(), 0);
    dml_set_channel_noise(5, 25);
    EXPECT_EQ(c.Request(GET_CHANNEL_SAMPLE, U32s({5})).I32(), -15);
    c.Request(SET_SAMPLING_STATE, Bytes{1}); // clears the table
    EXPECT_EQ(c.Request(GET_CHANNEL_SAMPLE, U32s({5})).I32(), 25);
    // Indexes outside the table, 384 as well as 0xFFFFFFFF, answer 0, and so does a payload that
    // is too short.
    EXPECT_EQ(c.Request(GET_CHANNEL_SAMPLE, U32s({384})).I32(), 0);
    EXPECT_EQ(c.Request(GET_CHANNEL_SAMPLE, U32s({0xFFFFFFFFu})).I32(), 0);
    EXPECT_EQ(c.Request(GET_CHANNEL_SAMPLE, Bytes{5, 0}).payload, U32s({0}));

    // With this setting the difference is not taken: the same noise of 25 is answered twice in a
    // row.
    primary_settings().disable_extra_noise_filtering = 1;
    EXPECT_EQ(c.Request(GET_CHANNEL_SAMPLE, U32s({5})).I32(), 25);
    EXPECT_EQ(c.Request(GET_CHANNEL_SAMPLE, U32s({5})).I32(), 25);
}

TEST_F(ClientServer, IntervalInfoAndCalibrationComeFromTheBoards)
{
    Client c;
    // Without interval entries to search, the answer keeps its 16 bytes and is all zero.
    EXPECT_EQ(c.Request(GET_SAMPLE_INTERVAL_INFO, U32s({1000})).payload, Bytes(16, 0));
    SetBoard(0, BOARD_TYPE_STANDARD, 12);
    BoardRecord* r = dml_lock_board(0);
    r->interval_count = 3;
    r->intervals[0] = {100, 1.0f, 400, 12, 5};
    r->intervals[1] = {1000, 0.5f, 40, 24, 6};
    r->intervals[2] = {4000, 0.25f, 10, 36, 7};
    dml_unlock_board();
    struct Case {
        std::uint32_t us, cutoff;
    } cases[] = {{20, 400}, {100, 400}, {999, 400}, {1000, 40}, {3999, 40}, {4000, 10}, {0xFFFFFFFFu, 10}};
    for (const Case& k : cases) {
        Answer a = c.Request(GET_SAMPLE_INTERVAL_INFO, U32s({k.us}));
        ASSERT_EQ(a.payload.size(), 16u);
        EXPECT_EQ(a.U32(0), k.cutoff) << k.us;
    }
    // 2000 us falls to the 1000 us entry. The answer orders the fields differently from the
    // record: third field first, then the fourth, the float, and the fifth.
    Answer mid = c.Request(GET_SAMPLE_INTERVAL_INFO, U32s({2000}));
    EXPECT_EQ(mid.U32(4), 24u);
    EXPECT_EQ(le::GetF32(mid.payload.data() + 8), 0.5f);
    EXPECT_EQ(mid.U32(12), 6u);

    dml_set_calibration_offset(3, 2, 1, -77);
    dml_set_calibration_scale(3, 2, 1, 1.25);
    Answer cal = c.Request(GET_CHANNEL_CALIBRATION, U32s({3, 2, 1}));
    ASSERT_EQ(cal.payload.size(), 8u);
    EXPECT_EQ(cal.I32(0), -77);
    EXPECT_EQ(le::GetF32(cal.payload.data() + 4), 1.25f);
    // An index out of range gives the neutral calibration, offset 0 and scale 1.0, which leaves a
    // sample as it is.
    Answer outside = c.Request(GET_CHANNEL_CALIBRATION, U32s({3, 0xFFFFFFFFu, 1}));
    EXPECT_EQ(outside.I32(0), 0);
    EXPECT_EQ(le::GetF32(outside.payload.data() + 4), 1.0f);
}

} // namespace
