// What the main window's records need from their subsystems: the list
// control, the socket address lists and the Balanced Printers text.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidgetItem>

#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "logs/socket_address_list.h"
#include "printers/load_balancing.h"

namespace tkr {
namespace {

// The three defaults are read from a freshly built control, before the test sets anything, so they
// must come from its constructor.
TEST(ColorListCtrl, SelectsWholeRowsEditsNothingAndEmptiesCompletely) {
  ColorListCtrl list;
  EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_TRUE(list.verticalHeader()->isHidden());

  // Both counts are set before the items because QTableWidget ignores an item for a cell outside
  // its current rows and columns. Once placed, an item belongs to the table, which deletes it.
  list.setColumnCount(col::kColumnCount);
  list.setRowCount(3);
  for (int row = 0; row < 3; ++row)
    list.setItem(row, col::kFilename, new QTableWidgetItem(QString("/docs/%1.pdf").arg(row)));
  list.DeleteAllItems();
  EXPECT_EQ(list.rowCount(), 0);
  EXPECT_EQ(list.columnCount(), col::kColumnCount);  // the columns stay
  list.DeleteAllItems();  // an empty list stays empty
  EXPECT_EQ(list.rowCount(), 0);
}

TEST(SocketAddressList, TakesPairsUpToItsRoomAndFindsThemBySocketAndIndex) {
  // Room for two pairs: the third Add returns false and leaves the first two as they were.
  SocketAddressList peers(2);
  EXPECT_EQ(peers.Room(), 2u);
  EXPECT_TRUE(peers.Add(7, 0x0100007F));
  EXPECT_TRUE(peers.Add(9, 0x0200007F));
  EXPECT_FALSE(peers.Add(11, 0x0300007F));
  EXPECT_EQ(peers.Size(), 2u);
  // KeyAt and ValueAt go by position from 0, ValueOf by socket: socket 9 was added second, so it
  // is at index 1.
  EXPECT_EQ(peers.KeyAt(1), 9);
  EXPECT_EQ(peers.ValueAt(0), 0x0100007Fu);
  EXPECT_EQ(peers.ValueOf(9), 0x0200007Fu);
  // A miss is an empty optional, not a zero that could pass for a socket or an address.
  EXPECT_FALSE(peers.KeyAt(2).has_value());
  EXPECT_FALSE(peers.ValueOf(11).has_value());
  peers.Clear();
  EXPECT_EQ(peers.Size(), 0u);
  // The pair refused above now fits, so Clear gives the room back.
  EXPECT_TRUE(peers.Add(11, 0x0300007F));

  SocketAddressList none(0);
  EXPECT_FALSE(none.Add(7, 0x0100007F));
  EXPECT_EQ(none.Size(), 0u);
}

TEST(LoadBalancing, BalancedPrintersTextHasTenSlotsThenTheRoundRobinFlag) {
  // One slot is name, path and number, each followed by a blank and a bar; an empty slot still
  // writes its 0.
  std::string emptySlot = " | |0 |";
  std::string allEmpty;
  for (int i = 0; i < 10; ++i) allEmpty += emptySlot;
  EXPECT_EQ(ToBalancedPrintersString(LoadBalancingSetup{}), allEmpty + "0");

  LoadBalancingSetup setup;
  setup.slots[0] = {"Office Laser", "/home/u/laser.prs", 5};
  setup.slots[9] = {"Back Room", "", 12};
  setup.roundRobin = 1;
  std::string middle;
  for (int i = 1; i < 9; ++i) middle += emptySlot;
  EXPECT_EQ(ToBalancedPrintersString(setup),
            "Office Laser |/home/u/laser.prs |5 |" + middle + "Back Room | |12 |1");
}

}  // namespace
}  // namespace tkr
