// Takes the address of every member function with a definition that belongs
// to the records of the interface headers, so that one declared and never
// defined fails the build rather than its first call. The interface headers
// themselves declare no function but pure virtual ones (the layer check
// layers.sources refuses any other); what the records need lives in their
// subsystems' files below.
#include "documents/document_services.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "logs/log_services.h"
#include "logs/socket_address_list.h"
#include "monitor/monitor_services.h"
#include "printengine/print_engine_services.h"
#include "printers/load_balancing.h"
#include "printers/printer_services.h"
#include "service/service_runner_files.h"

#include <type_traits>

namespace tkr {

// Every interface is a pure interface.
static_assert(std::is_abstract_v<FileListServices>);
static_assert(std::is_abstract_v<PrinterServices>);
static_assert(std::is_abstract_v<LogServices>);
static_assert(std::is_abstract_v<PrintEngineServices>);
static_assert(std::is_abstract_v<MonitorServices>);
static_assert(std::is_abstract_v<DocumentServices>);

// The records the main window holds by value.
static_assert(std::is_aggregate_v<PrinterSettings> && std::is_aggregate_v<SeparatorSetup> &&
              std::is_aggregate_v<LoadBalancingSetup> && std::is_aggregate_v<LogFileOptions> &&
              std::is_aggregate_v<MonitorSetup> && std::is_aggregate_v<EmailSetup> &&
              std::is_aggregate_v<BalancedPrinterTable> &&
              std::is_aggregate_v<PrintLogCheckOptions>);

auto kBalancedPrintersText = &ToBalancedPrintersString;
auto kColorListDeleteAll = &ColorListCtrl::DeleteAllItems;
auto kSocketListRoom = &SocketAddressList::Room;
auto kSocketListSize = &SocketAddressList::Size;
auto kSocketListAdd = &SocketAddressList::Add;
auto kSocketListClear = &SocketAddressList::Clear;

}  // namespace tkr
