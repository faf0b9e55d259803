// Service.h - the matchmaking HTTP service: libmicrohttpd in front, a waiting store behind.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "AccessLog.h"
#include "Config.h"
#include "HeapTrimmer.h"
#include "Protocol.h"
#include "RateLimiter.h"
#include "Store.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace velmora::server {

class Acceptor;
class Prober;
class Relay;

// Milliseconds on the wall clock (shared by every instance on one Redis).
using Clock = std::function<std::int64_t()>;
std::int64_t WallClockMs();

class Service {
public:
    Service(Config config, std::unique_ptr<WaitingStore> store, Clock clock = WallClockMs);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Binds and starts the worker threads (and the relay and the prober when enabled).
    bool Start(std::string* error);
    void Stop();

    int Port() const { return port_; }
    int RelayPort() const;
    const Config& Settings() const { return config_; }
    WaitingStore& Store() { return *store_; }

    struct Answer {
        int status = 200;
        std::string body;
        std::string outcome;  // for the log
    };
    // Answers one query; `client` is the caller's address, `relayHost` the host part of the
    // address the caller used for this service.
    Answer Respond(const QueryLookup& lookup, const std::string& client, const std::string& relayHost);

    // Answers one request that libmicrohttpd delivered; returns libmicrohttpd's result code.
    int Handle(MHD_Connection* connection, const char* url, const char* method, std::size_t uploadSize);

    // Connections are admitted by the accepting thread, before the workers see them: false
    // (nothing counted) when the service holds --max-connections or the peer address holds its
    // share. Every admitted connection is counted until ConnectionClosed.
    bool AdmitConnection(const std::string& peer);
    // The worker took an admitted connection over; `socketContext` is libmicrohttpd's.
    void ConnectionStarted(MHD_Connection* connection, void** socketContext);
    void ConnectionClosed(void** socketContext);
    // A request's head has arrived whole / a request was answered (the next head is awaited).
    static void HeadComplete(MHD_Connection* connection);
    void RequestDone(MHD_Connection* connection);

    struct OpenConnection;

    // The service's counters, in the Prometheus text format (GET /metrics).
    std::string MetricsText();

private:
    Answer ListAction(const Request& request, const std::string& client, const std::string& relayHost);
    // A relay seat for `self` (already held, or a new pair with another player nobody can
    // reach); empty when there is none.
    // Ends the relay pairs of seats whose holder left (a pair already carrying a game stays).
    void DropSeats(const std::vector<std::string>& tokens);
    // Keeps the seats this process handed out good in a shared store while their pair is open
    // at its relay, so that seats of a process that died are soon taken back.
    void RenewSeats();
    std::string RelayField(const Entry& self, const std::vector<const Entry*>& others, const std::string& relayHost,
                           std::int64_t now);
    std::string ClientAddress(MHD_Connection* connection, const std::string& peer) const;
    void ReleaseConnection(const std::string& peer);  // under connectionsMutex_
    void Count(MHD_Connection* connection, bool query, const std::string& outcome);
    // Closes connections whose request head is overdue.
    void WatchHeads();
    std::int64_t HeadDeadline() const;

    Config config_;
    std::unique_ptr<WaitingStore> store_;
    Clock clock_;
    RateLimiter limiter_;
    std::unique_ptr<AccessLog> log_;
    std::mutex connectionsMutex_;
    std::unordered_map<std::string, int> connections_;  // admitted connections per peer address
    int openConnections_ = 0;                           // admitted connections in all
    std::unordered_set<OpenConnection*> started_;       // those the workers hold
    std::condition_variable headsWake_;
    bool headsStop_ = false;
    std::thread headWatch_;

    // Requests by query (the action asked for) and answer; see MetricsText.
    static constexpr int kQueryKinds = 9, kAnswerKinds = 6;
    std::atomic<std::uint64_t> requests_[kQueryKinds][kAnswerKinds] = {};
    std::atomic<std::uint64_t> refusedOverLimit_{0}, refusedOverShare_{0}, headTimeouts_{0}, storeErrors_{0};
    HeapTrimmer trimmer_;
    std::unique_ptr<Prober> prober_;
    std::unique_ptr<Relay> relay_;
    std::mutex seatsMutex_;
    std::condition_variable seatsWake_;
    bool seatsStop_ = false;
    std::unordered_map<std::string, std::string> seats_;  // token -> address of its holder
    std::thread seatRenewer_;
    MHD_Daemon* daemon_ = nullptr;
    std::unique_ptr<Acceptor> acceptor_;
    int port_ = 0;
    std::string newestVersion_;
    std::atomic<std::uint64_t> registrationSeed_;
};

}  // namespace velmora::server
