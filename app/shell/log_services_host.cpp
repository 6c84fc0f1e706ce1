#include "app/shell/log_services_host.h"

#include <QCoreApplication>
#include <QThread>

#include "app/shell/main_dialog.h"
#include "app/support/support_trace.h"
#include "logs/network_log_services.h"

namespace tkr {

namespace {

bool OnWindowThread(const MainDialog& window) { return QThread::currentThread() == window.thread(); }

}  // namespace

std::unique_ptr<LogServices> MakeLogServices(MainDialog& window) {
  MainDialog* w = &window;
  NetworkLogHost host;
  // The network thread's texts reach the status line through the window's
  // own thread; a text still queued when the window goes is dropped with it.
  host.setStatusText = [w](const std::string& text) {
    if (OnWindowThread(*w))
      w->SetStatusText(text);
    else
      QMetaObject::invokeMethod(w, [w, text] { w->SetStatusText(text); }, Qt::QueuedConnection);
  };
  host.trace = [](const std::string& line) {
    if (SupportTraceOn()) SupportTrace(line);
  };
  host.windowEnded = [w] { return w->Ended(); };
  host.saveControls = [w] {
    if (OnWindowThread(*w)) w->UpdateData(true);
  };
  host.port = [w] { return w->m_GeneralSetup.socketPort; };
  host.allowedPeers = [w] { return w->m_GeneralSetup.socketAllow; };
  return std::make_unique<NetworkLogServices>(window.m_SocketEngine, window.m_LocalAddresses, window.m_ConnectedPeers,
                                              std::move(host));
}

}  // namespace tkr
