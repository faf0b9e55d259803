// Service.cpp - the HTTP side: request limits, the caller's address, and the answers.
#include "Service.h"

#include "Acceptor.h"
#include "SocketAddress.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <thread>
#include <vector>

#include "Prober.h"
#include "Relay.h"

namespace velmora::server {
namespace {

std::string AddressText(const sockaddr* sa) {
    char buf[INET6_ADDRSTRLEN] = "";
    if (!sa) return "";
    if (sa->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
    } else if (sa->sa_family == AF_INET6) {
        const auto* a6 = reinterpret_cast<const sockaddr_in6*>(sa);
        if (IN6_IS_ADDR_V4MAPPED(&a6->sin6_addr)) {
            inet_ntop(AF_INET, &a6->sin6_addr.s6_addr[12], buf, sizeof buf);
        } else {
            inet_ntop(AF_INET6, &a6->sin6_addr, buf, sizeof buf);
        }
    }
    return buf;
}

// Writes an address the way the list shows it: IPv4-mapped IPv6 as plain IPv4.
std::string CanonicalAddress(std::string_view text) {
    std::string s(text);
    in6_addr a6{};
    in_addr a4{};
    char buf[INET6_ADDRSTRLEN] = "";
    if (inet_pton(AF_INET, s.c_str(), &a4) == 1) {
        inet_ntop(AF_INET, &a4, buf, sizeof buf);
        return buf;
    }
    if (inet_pton(AF_INET6, s.c_str(), &a6) == 1) {
        if (IN6_IS_ADDR_V4MAPPED(&a6)) {
            inet_ntop(AF_INET, &a6.s6_addr[12], buf, sizeof buf);
        } else {
            inet_ntop(AF_INET6, &a6, buf, sizeof buf);
        }
        return buf;
    }
    return "";
}

std::string Trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return "";
    auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}


void LogMhdError(void* cls, const char* fmt, va_list ap) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    std::string line = "- - mhd ";
    line += AccessLog::Quote(Trim(text));
    static_cast<AccessLog*>(cls)->Write(line);
}

// A decoded value of the query string; nullopt when the key is absent.
std::optional<std::string_view> QueryValue(MHD_Connection* connection, std::string_view key) {
    const char* value = nullptr;
    std::size_t size = 0;
    if (MHD_lookup_connection_value_n(connection, MHD_GET_ARGUMENT_KIND, key.data(), key.size(), &value, &size) !=
        MHD_YES) {
        return std::nullopt;
    }
    return value ? std::string_view(value, size) : std::string_view();
}

template <class Number>
void AppendNumber(std::string& out, Number n) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

// The request's state between calls: set once its head has arrived.
char kHeadSeen;

// A query with more arguments than this is refused with the error answer. libmicrohttpd keeps
// every argument in the connection's memory, sized for a request head; a query of a hundred
// arguments or so used up that memory and was never answered.
constexpr std::size_t kMaxArguments = 32;

// Sees each request line before libmicrohttpd splits its query string, which is then cut off
// when it holds too many arguments: the request goes on without any, and is answered as a query
// without its fields.
void* OnRequestLine(void*, const char* uri, MHD_Connection*) {
    const char* question = std::strchr(uri, '?');
    if (!question) return nullptr;
    std::size_t arguments = 1;
    for (const char* c = question + 1; *c; ++c) arguments += *c == '&';
    // The line is in the connection's own buffer, which libmicrohttpd splits in place next.
    if (arguments > kMaxArguments) const_cast<char*>(question)[1] = '\0';
    return nullptr;
}

// Whether the request announces a body (queries have none).
bool HasBody(MHD_Connection* connection) {
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (length && std::string_view(length) != "0") return true;
    return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr;
}

MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                     const char*, std::size_t* uploadSize, void** state) {
    auto* self = static_cast<Service*>(cls);
    std::string_view m(method);
    const bool query = m == MHD_HTTP_METHOD_GET || m == MHD_HTTP_METHOD_HEAD;
    if (*state == nullptr) Service::HeadComplete(connection);
    // A query is answered once the whole request has been read, so that the connection can be
    // kept open; anything else (another method, a body) is answered at once and the connection
    // closed without reading further.
    if (*state == nullptr && query && !HasBody(connection)) {
        *state = &kHeadSeen;
        return MHD_YES;
    }
    return static_cast<MHD_Result>(self->Handle(connection, url, method, *uploadSize));
}

void OnConnection(void* cls, MHD_Connection* connection, void** socketContext, MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<Service*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        self->ConnectionStarted(connection, socketContext);
    } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
        self->ConnectionClosed(socketContext);
    }
}

void OnCompleted(void* cls, MHD_Connection* connection, void**, MHD_RequestTerminationCode) {
    static_cast<Service*>(cls)->RequestDone(connection);
}

std::int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::uint64_t RandomSeed() {
    std::uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, 0) != sizeof seed) {
        seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return seed | 1;
}

// Cuts the candidates to `room`. When more wait than fit, every address gets a place in turn
// (its first entry in the list's order, then its second, ...), so that the players of one
// address cannot take the whole answer; those kept stay in the list's order.
void KeepFairShare(std::vector<const Entry*>& others, std::size_t room) {
    if (others.size() <= room) return;
    std::unordered_map<std::string_view, std::size_t> turns;
    std::vector<std::pair<std::size_t, std::size_t>> order;  // (turn of its address, position)
    order.reserve(others.size());
    for (std::size_t i = 0; i < others.size(); ++i) order.emplace_back(turns[others[i]->host]++, i);
    std::sort(order.begin(), order.end());
    order.resize(room);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<const Entry*> kept;
    kept.reserve(room);
    for (const auto& o : order) kept.push_back(others[o.second]);
    others.swap(kept);
}

int Rank(Reach reach) { return reach == Reach::Reachable ? 0 : reach == Reach::Unknown ? 1 : 2; }

unsigned WorkerThreads(const Config& config) {
    if (config.threads > 0) return static_cast<unsigned>(config.threads);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // A Redis answer blocks its worker for a round trip, so that store gets several per processor.
    if (config.store == StoreKind::Redis) return 4 * cores;
    // A list answer from memory costs a worker 15 to 20 us, most of it in the kernel's TCP code:
    // one worker answers about 50,000 queries a second. The other processors are left to what runs
    // beside the service (the proxy in front of it, the kernel's network work): with a worker
    // on every processor the workers wait behind those for the processor, and answers with them.
    return std::max(1u, cores / 2);
}

}  // namespace

// What the service keeps about a connection a worker holds (its libmicrohttpd socket context).
struct Service::OpenConnection {
    std::string peer;
    int fd = -1;
    // Steady-clock ms by which the current request's head must have arrived; 0: none awaited.
    std::atomic<std::int64_t> headDeadline{0};
};

std::int64_t WallClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Service::Service(Config config, std::unique_ptr<WaitingStore> store, Clock clock)
    : config_(std::move(config)), store_(std::move(store)), clock_(std::move(clock)),
      limiter_(config_.rateLimit, config_.rateBurst), log_(std::make_unique<AccessLog>(config_.logPath)),
      newestVersion_(config_.newestVersion.empty() ? VELMORA_VERSION_SHORT : config_.newestVersion),
      registrationSeed_(RandomSeed()) {}

Service::~Service() { Stop(); }

bool Service::Start(std::string* error) {
    if (!log_->Ok()) {
        *error = "cannot open the log file " + config_.logPath;
        return false;
    }
    sockaddr_storage addr;
    if (SocketAddress(config_.listen, config_.port, addr) == 0) {
        *error = "not an IP address: " + config_.listen;
        return false;
    }
    // The workers never accept: the listening socket is taken from them once bound (see below),
    // and an inter-thread channel lets them take the connections handed to them.
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TURBO | MHD_USE_ERROR_LOG | MHD_USE_ITC;
    if (addr.ss_family == AF_INET6) flags |= MHD_USE_IPv6;
    const unsigned threads = WorkerThreads(config_);
    std::vector<MHD_OptionItem> options = {
        {MHD_OPTION_SOCK_ADDR, 0, &addr},
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(config_.idleTimeoutSeconds), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(config_.headLimitBytes), nullptr},
        // The limit is kept when connections are accepted (below). libmicrohttpd's own must never
        // be reached: a connection handed to a worker at that limit locks the worker up. A pool
        // gives each worker its part of the limit and hands it connections by socket number, so
        // each worker's part is made the whole of ours.
        {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(config_.maxConnections) * threads + 64, nullptr},
        {MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024, nullptr},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&OnConnection), this},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&OnCompleted), this},
        {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&OnRequestLine), this},
        {MHD_OPTION_LISTENING_ADDRESS_REUSE, 1, nullptr},
    };
    // One worker is libmicrohttpd's own thread; a pool of one would only be warned about.
    if (threads > 1) options.push_back({MHD_OPTION_THREAD_POOL_SIZE, threads, nullptr});
    options.push_back({MHD_OPTION_END, 0, nullptr});
    if (config_.relayPort != 0) {
        relay_ = std::make_unique<Relay>(RelayLimits{config_.relayWaitSeconds, config_.relayIdleSeconds,
                                                     config_.relayBytesPerPair, config_.relayPairsPerAddress,
                                                     config_.relayMaxPairs, config_.relayBufferBytes});
        const std::string& where = config_.relayListen.empty() ? config_.listen : config_.relayListen;
        if (!relay_->Start(where, config_.relayPort, error)) return false;
    }
    if (config_.probe != ProbeMode::Off) {
        prober_ = std::make_unique<Prober>(config_.probeTimeoutMs, static_cast<std::size_t>(config_.probeQueue),
                                           [this](const Prober::Job& job, Reach reach) {
                                               try {
                                                   store_->SetReach(job.key, job.registration, reach);
                                               } catch (const StoreUnavailable&) {
                                                   // The entry stays "unknown": listed after the reachable ones, never
                                                   // relayed.
                                               }
                                               log_->Write("- - probe " + EntryAddress(job.host, job.port) +
                                                           (reach == Reach::Reachable ? " reachable" : " unreachable"));
                                           });
    }
    MHD_LogCallback logger = &LogMhdError;
    daemon_ = MHD_start_daemon(flags, 0, nullptr, nullptr, &OnRequest, this, MHD_OPTION_EXTERNAL_LOGGER, logger,
                               log_.get(), MHD_OPTION_ARRAY, options.data(), MHD_OPTION_END);
    if (!daemon_) {
        *error = "cannot listen on " + EntryAddress(config_.listen, config_.port);
        return false;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : config_.port;
    // The acceptor takes the bound socket over; the workers answer what it hands them.
    const int listenFd = MHD_quiesce_daemon(daemon_);
    if (listenFd == MHD_INVALID_SOCKET) {
        *error = "cannot take over the listening socket";
        Stop();
        return false;
    }
    headWatch_ = std::thread([this] { WatchHeads(); });
    if (relay_) seatRenewer_ = std::thread([this] { RenewSeats(); });
    acceptor_ = std::make_unique<Acceptor>(listenFd, [this](int fd, const sockaddr* address, socklen_t length) {
        // Counted here, where connections arrive one at a time, so that the counts are exact
        // when the next one is judged; refused connections are closed unread.
        std::string peer = AddressText(address);
        if (!AdmitConnection(peer)) {
            close(fd);
            return;
        }
        if (MHD_add_connection(daemon_, fd, address, length) != MHD_YES) {
            // libmicrohttpd has closed the socket.
            std::lock_guard lock(connectionsMutex_);
            ReleaseConnection(peer);
        }
    });
    if (!acceptor_->Start(error)) {
        Stop();
        return false;
    }
    log_->Write("- - start " + EntryAddress(config_.listen, port_) + " threads=" + std::to_string(threads) +
                (relay_ ? " relay=" + std::to_string(relay_->Port()) : std::string(" relay=off")) +
                (config_.store == StoreKind::Redis ? " store=redis" : " store=memory"));
    return true;
}

void Service::Stop() {
    if (acceptor_) acceptor_->StopAccepting();  // no new connections for the workers
    if (daemon_) {
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }
    acceptor_.reset();  // the listening socket, now that no worker watches it
    if (headWatch_.joinable()) {
        {
            std::lock_guard lock(connectionsMutex_);
            headsStop_ = true;
        }
        headsWake_.notify_all();
        headWatch_.join();
    }
    if (seatRenewer_.joinable()) {
        {
            std::lock_guard lock(seatsMutex_);
            seatsStop_ = true;
        }
        seatsWake_.notify_all();
        seatRenewer_.join();
    }
    prober_.reset();  // before the store it writes to
    relay_.reset();
}

int Service::RelayPort() const { return relay_ ? relay_->Port() : 0; }

std::string Service::ClientAddress(MHD_Connection* connection, const std::string& peer) const {
    if (std::find(config_.trustedProxies.begin(), config_.trustedProxies.end(), peer) == config_.trustedProxies.end()) {
        return peer;
    }
    // The proxy writes the address it saw: X-Real-IP, or the last item of X-Forwarded-For.
    if (const char* real = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-Real-IP")) {
        auto a = CanonicalAddress(Trim(real));
        if (!a.empty()) return a;
    }
    if (const char* fwd = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-Forwarded-For")) {
        std::string_view list(fwd);
        auto comma = list.rfind(',');
        auto a = CanonicalAddress(Trim(comma == std::string_view::npos ? list : list.substr(comma + 1)));
        if (!a.empty()) return a;
    }
    return peer;
}

bool Service::AdmitConnection(const std::string& peer) {
    std::lock_guard lock(connectionsMutex_);
    if (openConnections_ >= config_.maxConnections) {
        refusedOverLimit_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    int& count = connections_[peer];
    if (config_.perAddressConnections > 0 && count >= config_.perAddressConnections) {
        if (count == 0) connections_.erase(peer);
        refusedOverShare_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    ++count;
    ++openConnections_;
    return true;
}

void Service::ReleaseConnection(const std::string& peer) {
    --openConnections_;
    auto it = connections_.find(peer);
    if (it != connections_.end() && --it->second <= 0) connections_.erase(it);
}

std::int64_t Service::HeadDeadline() const { return SteadyMs() + config_.headTimeoutSeconds * 1000LL; }

void Service::ConnectionStarted(MHD_Connection* connection, void** socketContext) {
    trimmer_.Activity();
    auto* open = new OpenConnection;
    const MHD_ConnectionInfo* ci = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    open->peer = AddressText(ci ? ci->client_addr : nullptr);
    const MHD_ConnectionInfo* fi = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    open->fd = fi ? fi->connect_fd : -1;
    open->headDeadline.store(HeadDeadline(), std::memory_order_relaxed);
    *socketContext = open;
    bool first = false;
    {
        std::lock_guard lock(connectionsMutex_);
        first = started_.empty();
        started_.insert(open);
    }
    if (first) headsWake_.notify_all();
}

void Service::ConnectionClosed(void** socketContext) {
    auto* open = static_cast<OpenConnection*>(*socketContext);
    if (!open) return;
    *socketContext = nullptr;
    {
        // Also keeps the head watch off this socket from here on: it is closed after this.
        std::lock_guard lock(connectionsMutex_);
        started_.erase(open);
        ReleaseConnection(open->peer);
    }
    delete open;
}

void Service::HeadComplete(MHD_Connection* connection) {
    const MHD_ConnectionInfo* sc = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    if (sc && sc->socket_context) {
        static_cast<OpenConnection*>(sc->socket_context)->headDeadline.store(0, std::memory_order_relaxed);
    }
}

void Service::RequestDone(MHD_Connection* connection) {
    const MHD_ConnectionInfo* sc = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    if (sc && sc->socket_context) {
        static_cast<OpenConnection*>(sc->socket_context)->headDeadline.store(HeadDeadline(), std::memory_order_relaxed);
    }
}

void Service::WatchHeads() {
    // The idle time-out counts only silence; this bounds the time a whole request head may take,
    // so that a client sending a byte now and then cannot hold a connection for ever.
    std::unique_lock lock(connectionsMutex_);
    while (!headsStop_) {
        if (started_.empty()) {
            // Nothing to watch: sleep without a timer until a connection comes.
            headsWake_.wait(lock, [this] { return headsStop_ || !started_.empty(); });
            continue;
        }
        const std::int64_t now = SteadyMs();
        for (OpenConnection* open : started_) {
            const std::int64_t due = open->headDeadline.load(std::memory_order_relaxed);
            if (due != 0 && due <= now && open->fd >= 0) {
                // The worker sees the end of the stream and closes the connection; the socket stays
                // open until then (ConnectionClosed, under this lock), so it is this connection's.
                shutdown(open->fd, SHUT_RDWR);
                open->headDeadline.store(0, std::memory_order_relaxed);
                headTimeouts_.fetch_add(1, std::memory_order_relaxed);
            }
        }
        headsWake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return headsStop_; });
    }
}

int Service::Handle(MHD_Connection* connection, const char* url, const char* method, std::size_t uploadSize) {
    Service* self = this;
    auto started = std::chrono::steady_clock::now();
    trimmer_.Activity();
    const MHD_ConnectionInfo* ci = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    std::string peer = AddressText(ci ? ci->client_addr : nullptr);
    std::string client = self->ClientAddress(connection, peer);
    std::string_view m(method);

    Answer answer;
    bool query = false;  // a query of the service's own path, answered by Respond
    if (m != MHD_HTTP_METHOD_GET && m != MHD_HTTP_METHOD_HEAD) {
        answer = {405, "Use GET", "method"};
    } else if (uploadSize != 0 || HasBody(connection)) {
        answer = {400, "Sem corpo", "body"};
    } else if (std::string_view(url) == "/healthz") {
        // For whoever runs the service: never slowed down like the players' queries.
        bool storeOk = true;
        try {
            (void)store_->Size();
        } catch (const StoreUnavailable&) {
            storeOk = false;
        }
        answer = storeOk ? Answer{200, "ok\n", "health"} : Answer{503, "store unavailable\n", "health"};
    } else if (std::string_view(url) == "/metrics") {
        answer = {200, MetricsText(), "metrics"};
    } else if (std::string_view(url) != kQueryPath) {
        answer = {404, "Nao encontrado", "path"};
    } else if (!self->limiter_.Allow(client, self->clock_())) {
        answer = {200, std::string(kTryAgain), "limited"};
    } else {
        auto lookup = [connection](std::string_view key) -> std::optional<std::string> {
            auto value = QueryValue(connection, key);
            return value ? std::optional<std::string>(*value) : std::nullopt;
        };
        // Where the partner is told to connect is the service's to say, never the caller's.
        answer = self->Respond(lookup, client, RelayHost(self->config_));
        query = true;
    }

    MHD_Response* response =
        MHD_create_response_from_buffer(answer.body.size(), answer.body.data(), MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    if (answer.outcome == "limited" || answer.outcome == "store-down") {
        MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER, "4");
    }
    auto queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    MHD_destroy_response(response);

    auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    // Built in a buffer this thread keeps, so that a request allocates nothing for its log line.
    thread_local std::string line;
    line.clear();
    line += client;
    line += ' ';
    AccessLog::AppendQuoted(line, m.substr(0, 16));
    line += ' ';
    AccessLog::AppendQuoted(line, std::string_view(url).substr(0, 64));
    line += " acao=";
    if (query && QueryValue(connection, "getip")) {
        line += "getip";
    } else if (auto acao = query ? QueryValue(connection, "Acao") : std::nullopt) {
        AccessLog::AppendQuoted(line, *acao);
    } else {
        line += '-';
    }
    line += " nick=";
    if (auto nick = QueryValue(connection, "NomeUsuario")) {
        AccessLog::AppendQuoted(line, nick->substr(0, 64));
    } else {
        line += '-';
    }
    line += " status=";
    AppendNumber(line, answer.status);
    line += " result=";
    line += answer.outcome;
    line += " us=";
    AppendNumber(line, micros);
    self->log_->Write(line);
    Count(connection, query, answer.outcome);
    return queued;
}

namespace {
constexpr const char* kQueryNames[] = {"greeting", "register", "refresh", "renew", "leave",
                                       "connected", "getip", "unknown", "other"};
constexpr const char* kAnswerNames[] = {"ok", "invalid", "limited", "full", "store_down", "refused"};

int AnswerKind(std::string_view outcome) {
    if (outcome == "invalid") return 1;
    if (outcome == "limited") return 2;
    if (outcome == "full" || outcome == "address-full") return 3;
    if (outcome == "store-down") return 4;
    if (outcome == "method" || outcome == "body" || outcome == "path") return 5;
    return 0;
}
}  // namespace

void Service::Count(MHD_Connection* connection, bool query, const std::string& outcome) {
    int kind = 8;  // not a query of the service's path
    if (query) {
        kind = 7;
        if (QueryValue(connection, "getip")) {
            kind = 6;
        } else if (auto acao = QueryValue(connection, "Acao")) {
            static constexpr std::string_view kActions[] = {"ValidarX", "Adicionar", "",
                                                            "Atualizar", "Deletar", "Deletar_Conectado"};
            for (int i = 0; i < 6; ++i) {
                if (*acao == kActions[i]) kind = i;
            }
        }
    }
    requests_[kind][AnswerKind(outcome)].fetch_add(1, std::memory_order_relaxed);
}

std::string Service::MetricsText() {
    std::string out;
    auto metric = [&out](const char* name, const char* type, const char* help) {
        out += "# HELP ";
        out += name;
        out += ' ';
        out += help;
        out += "\n# TYPE ";
        out += name;
        out += ' ';
        out += type;
        out += '\n';
    };
    auto value = [&out](const std::string& series, std::uint64_t v) {
        out += series;
        out += ' ';
        out += std::to_string(v);
        out += '\n';
    };
    metric("velmora_requests_total", "counter", "Requests answered, by query (the action asked for) and answer.");
    for (int q = 0; q < kQueryKinds; ++q) {
        for (int a = 0; a < kAnswerKinds; ++a) {
            const std::uint64_t n = requests_[q][a].load(std::memory_order_relaxed);
            if (n != 0) {
                value(std::string("velmora_requests_total{query=\"") + kQueryNames[q] + "\",answer=\"" +
                          kAnswerNames[a] + "\"}",
                      n);
            }
        }
    }
    int open = 0;
    {
        std::lock_guard lock(connectionsMutex_);
        open = openConnections_;
    }
    metric("velmora_connections_open", "gauge", "Connections open now.");
    value("velmora_connections_open", static_cast<std::uint64_t>(open));
    metric("velmora_connections_refused_total", "counter",
           "Connections closed unread: the service's limit or the address's share was reached.");
    value("velmora_connections_refused_total{reason=\"limit\"}", refusedOverLimit_.load());
    value("velmora_connections_refused_total{reason=\"address\"}", refusedOverShare_.load());
    metric("velmora_head_timeouts_total", "counter", "Connections closed because a request head came too slowly.");
    value("velmora_head_timeouts_total", headTimeouts_.load());
    try {
        const std::size_t waiting = store_->Size();
        metric("velmora_waiting_players", "gauge", "Players on the list.");
        value("velmora_waiting_players", waiting);
    } catch (const StoreUnavailable&) {
        storeErrors_.fetch_add(1, std::memory_order_relaxed);
    }
    metric("velmora_store_errors_total", "counter", "Store operations that failed (the store could not be reached).");
    value("velmora_store_errors_total", storeErrors_.load());
    if (relay_) {
        const Relay::Stats stats = relay_->Snapshot();
        metric("velmora_relay_pairs", "gauge", "Relay pairs waiting for their players or running.");
        value("velmora_relay_pairs", stats.pairs);
        metric("velmora_relay_pairs_running", "gauge", "Relay pairs running.");
        value("velmora_relay_pairs_running", stats.spliced);
        metric("velmora_relay_bytes_total", "counter", "Bytes the relay carried, both directions.");
        value("velmora_relay_bytes_total", stats.bytes);
    }
    metric("velmora_log_lines_dropped_total", "counter", "Request log lines dropped because the log fell behind.");
    value("velmora_log_lines_dropped_total", log_->Dropped());
    return out;
}

Service::Answer Service::Respond(const QueryLookup& lookup, const std::string& client, const std::string& relayHost) {
    auto parsed = ParseRequest(lookup);
    if (auto* error = std::get_if<std::string>(&parsed)) return {200, *error, "invalid"};
    const Request& r = std::get<Request>(parsed);
    try {
        switch (r.action) {
        case Action::OwnAddress: return {200, AddressAnswer(client), "address"};
        case Action::Greeting: {
            std::optional<Notice> notice;
            if (!config_.notice.empty()) notice = Notice{config_.notice, config_.noticeBlocking};
            return {200, GreetingAnswer(r.nick, notice, config_.suggestedPort, newestVersion_), "greeting"};
        }
        case Action::Register:
        case Action::Refresh:
        case Action::Renew: return ListAction(r, client, relayHost);
        case Action::Leave: {
            std::vector<std::string> seats;
            int n = store_->RemoveOwn(client, r.nick, &seats);
            DropSeats(seats);
            return {200, "OK", "removed=" + std::to_string(n)};
        }
        case Action::Connected: {
            std::vector<std::string> seats;
            // The opponent goes too only if this service put the two together.
            int n = store_->RemovePair(client, r.nick, r.opponent, &seats);
            DropSeats(seats);
            return {200, "OK", "removed=" + std::to_string(n)};
        }
        }
    } catch (const StoreUnavailable& e) {
        storeErrors_.fetch_add(1, std::memory_order_relaxed);
        log_->Write("- - store " + AccessLog::Quote(e.what()));
        return {200, std::string(kTryAgain), "store-down"};
    }
    return {200, std::string(kMissingData), "invalid"};
}

Service::Answer Service::ListAction(const Request& r, const std::string& client, const std::string& relayHost) {
    Entry caller;
    caller.host = client;
    caller.port = r.port;
    caller.key = EntryAddress(client, r.port);
    caller.nick = r.nick;
    caller.compat = r.compat;
    caller.localAddr = r.localAddr;
    caller.relayCapable = r.relay;
    caller.registration = registrationSeed_.fetch_add(0x9E3779B97F4A7C15ull);
    const std::int64_t now = clock_();
    const bool renew = r.action != Action::Refresh;
    auto scan = static_cast<std::size_t>(config_.listMax) * 2;
    TouchResult touched = store_->Touch(caller, renew, now, config_.ExpiryMs(), scan,
                                        static_cast<std::size_t>(config_.maxWaiting),
                                        static_cast<std::size_t>(config_.entriesPerAddress));
    if (touched.full) return {200, std::string(kTryAgain), "full"};
    if (touched.addressFull) return {200, std::string(kTryAgain), "address-full"};

    if (touched.newRegistration && prober_ && (config_.probe == ProbeMode::All || r.relay)) {
        // Only ever the address this request came from, on the port it listens on.
        prober_->Enqueue({touched.self.key, touched.self.registration, client, r.port});
    }
    // The others, at most `scan` of them, the newest first, without the caller's own entry.
    std::vector<const Entry*> others;
    others.reserve(std::min(scan, touched.newest->size()));
    for (const Entry& e : *touched.newest) {
        if (others.size() == scan) break;
        if (e.key != touched.self.key) others.push_back(&e);
    }
    std::string extra;
    if (relay_ && r.relay) extra = RelayField(touched.self, others, relayHost, now);

    // Players already given a relay seat are about to play each other.
    std::erase_if(others, [&](const Entry* e) { return e->compat != r.compat || e->ticket.LiveAt(now); });
    std::stable_sort(others.begin(), others.end(),
                     [](const Entry* a, const Entry* b) { return Rank(a->reach) < Rank(b->reach); });
    KeepFairShare(others, static_cast<std::size_t>(config_.listMax));
    if (!others.empty()) {
        std::vector<std::string> given;
        given.reserve(others.size());
        for (const Entry* e : others) given.push_back(e->key);
        store_->NoteGiven(caller.key, given, now, config_.ExpiryMs());
    }
    std::string body = ListAnswerHead(caller.key, 24 * others.size() + extra.size());
    for (const Entry* e : others) {
        // Two players behind one public address reach each other on their own network.
        if (e->host == client && !e->localAddr.empty()) {
            AppendListEntry(body, EntryAddress(e->localAddr, e->port));
        } else {
            AppendListEntry(body, e->key);
        }
    }
    std::string outcome = "list=" + std::to_string(others.size());
    if (r.pauseHint) AppendListField(body, "@@Pausa:" + std::to_string(config_.pauseSeconds));
    if (!extra.empty()) {
        AppendListField(body, extra);
        outcome += " relay";
    }
    return {200, std::move(body), std::move(outcome)};
}

std::string Service::RelayField(const Entry& self, const std::vector<const Entry*>& others,
                                const std::string& relayHost, std::int64_t now) {
    auto field = [](const RelayTicket& t) {
        return "@@Ponte:" + t.role + ":" + t.token + ":" + std::to_string(t.port) + ":" + t.host;
    };
    const std::int64_t waitMs = config_.relayWaitSeconds * 1000LL;
    if (self.ticket.LiveAt(now)) {
        // The second player of a pair learns its seat now: from here both have the usual wait
        // to meet at the relay. Until then the pairing holds as long as both stay listed.
        if (self.ticket.role == "Cliente" && self.ticket.expiresMs - now > waitMs &&
            store_->ConfirmTicket(self.key, self.ticket.token, now + waitMs) && relay_) {
            relay_->Hold(self.ticket.token, waitMs);
        }
        return field(self.ticket);
    }
    if (self.reach != Reach::Unreachable) return "";
    for (const Entry* candidate : others) {
        const Entry& partner = *candidate;
        if (!partner.relayCapable || partner.reach != Reach::Unreachable || partner.ticket.LiveAt(now) ||
            partner.compat != self.compat) {
            continue;
        }
        // The partner learns its seat at its next list query, which may come as late as the
        // list's expiry; the seat lasts until then (or until one of the two leaves).
        const std::int64_t holdMs = config_.ExpiryMs() + waitMs;
        auto tokens = relay_->Mint(self.host, partner.host, holdMs);
        if (!tokens) return "";
        const std::int64_t expires = now + holdMs;
        RelayTicket mine{tokens->accepting, "Servidor", relayHost, relay_->Port(), expires, partner.key};
        RelayTicket theirs{tokens->connecting, "Cliente", relayHost, relay_->Port(), expires, self.key};
        {
            // Known before the claim, so that the seats are renewed from their first moment.
            std::lock_guard lock(seatsMutex_);
            seats_[tokens->accepting] = self.key;
            seats_[tokens->connecting] = partner.key;
        }
        if (store_->ClaimRelay(self, mine, partner, theirs, now, now - config_.ExpiryMs())) {
            log_->Write("- - relay pair " + self.key + " " + partner.key);
            return field(mine);
        }
        relay_->Forget(*tokens);
        return "";
    }
    return "";
}

void Service::RenewSeats() {
    std::unique_lock lock(seatsMutex_);
    while (!seatsStop_) {
        // Under the lock: a seat recorded now was minted before this look at the relay.
        std::vector<std::string> open = relay_->OpenTokens();
        std::sort(open.begin(), open.end());
        std::vector<std::string> renew;
        std::erase_if(seats_, [&](const auto& seat) {
            if (!std::binary_search(open.begin(), open.end(), seat.first)) return true;
            renew.push_back(seat.second + '\t' + seat.first);
            return false;
        });
        lock.unlock();
        try {
            store_->RenewSeats(renew, kSeatLeaseMs);
        } catch (const StoreUnavailable&) {
            storeErrors_.fetch_add(1, std::memory_order_relaxed);
        }
        lock.lock();
        seatsWake_.wait_for(lock, std::chrono::seconds(1), [this] { return seatsStop_; });
    }
}

void Service::DropSeats(const std::vector<std::string>& tokens) {
    if (!relay_) return;
    for (const auto& token : tokens) relay_->Drop(token);
}

}  // namespace velmora::server
