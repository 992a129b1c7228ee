// HttpServer.cpp - the search pages over libmicrohttpd, with a bounded pool of workers.
#include "search/HttpServer.h"

#include "platform/Server.h"
#include "platform/System.h"
#include "search/WorkerPool.h"

#include <microhttpd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace tolvane::search {

void TLog::Line(const std::string& Text) {
  char Time[32];
  const std::time_t Now = std::time(nullptr);
  const std::lock_guard Lock(FMutex);
  std::strftime(Time, sizeof Time, "%Y-%m-%dT%H:%M:%SZ ", std::gmtime(&Now));
  const std::string Whole = Time + Text + "\n";
  sys::StdErrorWrite(Whole.data(), Whole.size());
}

namespace {

// A request's state from its first line to its end.
struct TRequest {
  std::string Uri; // as the client sent it, for the log
  std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
  enum class TPhase { Headers, Working, Done } Phase = TPhase::Headers;
  bool Started = false; // the first call of the handler has been made
  bool Held = false;    // set aside for a worker, and not yet taken up again
  THttpResponse Response;
  std::vector<std::string> Log;
};

// The connections of a worker thread to every searchd.
thread_local std::unique_ptr<TMariaDbLinks> GLinks;

} // namespace

struct THttpServer::TState {
  const TSearchPages& Pages;
  TLog& Log;
  THttpOptions Options;
  TWorkerPool Pool;
  MHD_Daemon* Daemon = nullptr;
  std::atomic<std::size_t> Suspended{0};

  TState(const TSearchPages& P, const std::vector<TSphinxQLAddress>& Searchds, THttpOptions O, TLog& L)
      : Pages(P), Log(L), Options(O), Pool(
                                          O.Threads, O.Queue,
                                          [Searchds, Timeouts = O.Timeouts] {
                                            TMariaDbLink::StartThread();
                                            GLinks = std::make_unique<TMariaDbLinks>(Searchds, Timeouts);
                                          },
                                          [] {
                                            GLinks.reset();
                                            TMariaDbLink::EndThread();
                                          }) {}

  static void* Begin(void* Self, const char* Uri, MHD_Connection*) {
    static_cast<void>(Self);
    auto* Request = new TRequest;
    Request->Uri = Uri;
    return Request;
  }

  // A request set aside is taken up again: its answer has come, or its connection has ended.
  void Release(TRequest& Request) {
    if (Request.Held)
      Suspended.fetch_sub(1);
    Request.Held = false;
  }

  static MHD_Result Queue(MHD_Connection* Connection, THttpResponse Response) {
    TSearchPages::AddCommonHeaders(Response);
    MHD_Response* Answer =
        MHD_create_response_from_buffer(Response.Body.size(), Response.Body.data(), MHD_RESPMEM_MUST_COPY);
    if (Answer == nullptr) // GCOVR_EXCL_BR_LINE: only when memory has run out
      return MHD_NO;       // GCOVR_EXCL_LINE: only when memory has run out
    MHD_add_response_header(Answer, "Content-Type", Response.ContentType.c_str());
    for (const auto& [Name, Value] : Response.Headers)
      MHD_add_response_header(Answer, Name.c_str(), Value.c_str());
    const MHD_Result Queued = MHD_queue_response(Connection, static_cast<unsigned>(Response.Status), Answer);
    MHD_destroy_response(Answer);
    return Queued;
  }

  static MHD_Result Parameter(void* Into, MHD_ValueKind, const char* Key, std::size_t KeySize, const char* Value,
                              std::size_t ValueSize) {
    static_cast<THttpRequest*>(Into)->Parameters.emplace_back(std::string(Key, KeySize),
                                                              Value != nullptr ? std::string(Value, ValueSize) : "");
    return MHD_YES;
  }

  // The library's own messages, as lines of the log.
  static void Said(void* Self, const char* Format, va_list Arguments) {
    char Text[512];
    std::vsnprintf(Text, sizeof Text, Format, Arguments);
    std::string Line = std::string("http: ") + Text;
    Line.erase(Line.find_last_not_of('\n') + 1);
    static_cast<TState*>(Self)->Log.Line(LogMessage(Line));
  }

  static MHD_Result Handle(void* Self, MHD_Connection* Connection, const char* Url, const char* Method, const char*,
                           const char*, std::size_t* UploadSize, void** Context) {
    auto& State = *static_cast<TState*>(Self);
    auto* Request = static_cast<TRequest*>(*Context);
    if (*UploadSize != 0) {
      *UploadSize = 0; // a body is not read: no page takes one
      return MHD_YES;
    }
    if (!Request->Started) {
      Request->Started = true; // the headers have come; the request ends with the next call
      return MHD_YES;
    }
    if (Request->Phase == TRequest::TPhase::Done) {
      State.Release(*Request);
      return Queue(Connection, Request->Response);
    }
    THttpRequest Http;
    Http.Method = Method;
    Http.Path = Url;
    MHD_get_connection_values_n(Connection, MHD_GET_ARGUMENT_KIND, Parameter, &Http);
    if (auto Immediate = State.Pages.Immediate(Http)) {
      Request->Response = std::move(*Immediate);
      return Queue(Connection, Request->Response);
    }
    if (!State.Pool.Reserve()) {
      Request->Response = State.Pages.Busy();
      return Queue(Connection, Request->Response);
    }
    // Set aside until a worker has the answer; the library's thread serves the other connections meanwhile.
    Request->Phase = TRequest::TPhase::Working;
    Request->Held = true;
    State.Suspended.fetch_add(1);
    MHD_suspend_connection(Connection);
    State.Pool.Submit([&State, Connection, Request, Http = std::move(Http)] {
      Request->Response = State.Pages.Respond(Http, *GLinks, Request->Log);
      Request->Phase = TRequest::TPhase::Done;
      MHD_resume_connection(Connection);
    });
    return MHD_YES;
  }

  static void End(void* Self, MHD_Connection* Connection, void** Context, MHD_RequestTerminationCode Code) {
    auto& State = *static_cast<TState*>(Self);
    auto* Request = static_cast<TRequest*>(*Context);
    if (Request == nullptr) // GCOVR_EXCL_BR_LINE: the library ends only the requests it began (Begin)
      return;               // GCOVR_EXCL_LINE: the library ends only the requests it began (Begin)
    State.Release(*Request);
    const double Milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Request->Start).count();
    // A connection of TCP always has its client's address.
    const MHD_ConnectionInfo* Info = MHD_get_connection_info(Connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    char Took[32];
    std::snprintf(Took, sizeof Took, "%.1f ms", Milliseconds);
    const bool Answered = Request->Started && Code == MHD_REQUEST_TERMINATED_COMPLETED_OK;
    std::string Line = sys::AddressText(Info->client_addr) + " \"" + LogTarget(Request->Uri) + "\" " +
                       (Answered ? std::to_string(Request->Response.Status) : std::string("closed")) + " " + Took;
    for (const std::string& Said : Request->Log)
      Line += "\n  " + LogMessage(Said);
    State.Log.Line(Line);
    delete Request; // GCOVR_EXCL_BR_LINE: delete's test for a null pointer, which it is not here
    *Context = nullptr;
  }
};

THttpServer::THttpServer(const TSearchPages& Pages, const std::vector<TSphinxQLAddress>& Searchds, THttpOptions Options,
                         TLog& Log)
    : FState(std::make_unique<TState>(Pages, Searchds, Options, Log)) {
  // The logger first, so that the library says nothing but through it.
  FState->Daemon = MHD_start_daemon(MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG, 0,
                                    nullptr, nullptr, &TState::Handle, FState.get(), MHD_OPTION_EXTERNAL_LOGGER,
                                    &TState::Said, FState.get(), MHD_OPTION_LISTEN_SOCKET, Options.ListenSocket,
                                    MHD_OPTION_CONNECTION_LIMIT, Options.ConnectionLimit, MHD_OPTION_CONNECTION_TIMEOUT,
                                    Options.IdleSeconds, MHD_OPTION_URI_LOG_CALLBACK, &TState::Begin, FState.get(),
                                    MHD_OPTION_NOTIFY_COMPLETED, &TState::End, FState.get(), MHD_OPTION_END);
  // With a socket that listens, it fails only for want of a thread or of memory.
  if (FState->Daemon == nullptr)                               // GCOVR_EXCL_BR_LINE: see above
    throw std::runtime_error("the HTTP library cannot start"); // GCOVR_EXCL_LINE: see above
}

THttpServer::~THttpServer() { Stop(); }

void THttpServer::Stop() {
  if (FState->Daemon == nullptr)
    return;
  // No new connection; the searches under way are answered before the library stops, which it may not do
  // while a connection is set aside.
  const MHD_socket Listening = MHD_quiesce_daemon(FState->Daemon);
  FState->Pool.Stop();
  // Bounded, should the library never take one up again; a search takes at most its timeouts, far less.
  for (int Wait = 0; FState->Suspended.load() != 0 && Wait < 2000; ++Wait) // GCOVR_EXCL_BR_LINE: see above
    std::this_thread::sleep_for(std::chrono::milliseconds(5));             // GCOVR_EXCL_LINE: it takes them up at once
  MHD_stop_daemon(FState->Daemon);
  FState->Daemon = nullptr;
  sys::FileClose(Listening); // the socket handed over, which the library gives back
}

} // namespace tolvane::search
