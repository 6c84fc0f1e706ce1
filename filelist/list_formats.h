#pragma once
// The format records of a list control, apart from any widget: per cell, per
// row and per column, each with a twin for the selected state, and the rules
// that decide which colour and font a cell is drawn with. Colours are
// 0x00BBGGRR values (red in the low byte), as the settings files store them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tkr {

namespace listfmt {
enum : uint32_t {
  kBold = 0x01,
  kItalic = 0x02,
  kUnderline = 0x04,
  kStrikeOut = 0x08,
  kStyleBits = 0x0F,
  kTextColor = 0x10,
  kBackColor = 0x20,
  kNoColumnFormat = 0x40,
  kNoRowFormat = 0x80,
};
}  // namespace listfmt

// A font by its fields; an empty face or a zero size means "as the list font".
struct ListFont {
  std::string face;
  int pointSize = 0;
  int weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  bool operator==(const ListFont&) const = default;
};

struct ListFormat {
  uint32_t flags = 0;
  bool definesFont = false;
  uint32_t textColor = 0;
  uint32_t backColor = 0;
  std::optional<ListFont> font;  // set by a caller
  std::unique_ptr<ListFormat> selected;
};

// What a cell is drawn with.
struct ResolvedCell {
  uint32_t textColor = 0;
  uint32_t backColor = 0;
  std::optional<ListFont> font;  // none: the plain list font
};

// The colours a list starts from.
struct ListPalette {
  uint32_t text = 0x000000;
  uint32_t back = 0xFFFFFF;
  uint32_t highlightText = 0xFFFFFF;
  uint32_t highlightBack = 0xD77800;
  ListFont listFont;
};

enum class FormatState { kNormal, kSelected };

class ListFormats {
 public:
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int ColumnCount() const { return columnCount_; }

  // Keeping step with the list's rows and columns.
  void InsertRows(int at, int count);
  void RemoveRows(int at, int count);
  // Row from + i takes the records of row order[i] (each row of the range once).
  void ReorderRows(int from, const std::vector<int>& order);
  void InsertColumns(int at, int count);
  void RemoveColumns(int at, int count);
  void Clear();

  // The caller's own item data, kept beside the row's formats.
  void SetUserData(int row, int64_t value);
  std::optional<int64_t> UserData(int row) const;

  // Setters of one level; false when the row or column does not exist.
  bool SetCellFlags(int row, int column, uint32_t flags, FormatState state = FormatState::kNormal);
  bool SetCellTextColor(int row, int column, uint32_t color, FormatState state = FormatState::kNormal);
  bool SetCellBkColor(int row, int column, uint32_t color, FormatState state = FormatState::kNormal);
  bool SetCellFont(int row, int column, const ListFont& font, FormatState state = FormatState::kNormal);
  bool SetRowFlags(int row, uint32_t flags, FormatState state = FormatState::kNormal);
  bool SetRowTextColor(int row, uint32_t color, FormatState state = FormatState::kNormal);
  bool SetRowBkColor(int row, uint32_t color, FormatState state = FormatState::kNormal);
  bool SetRowFont(int row, const ListFont& font, FormatState state = FormatState::kNormal);
  bool SetColumnFlags(int column, uint32_t flags, FormatState state = FormatState::kNormal);
  bool SetColumnTextColor(int column, uint32_t color, FormatState state = FormatState::kNormal);
  bool SetColumnBkColor(int column, uint32_t color, FormatState state = FormatState::kNormal);
  bool SetColumnFont(int column, const ListFont& font, FormatState state = FormatState::kNormal);

  // The colours and font of one cell: colours by cell, else row, else column
  // (each behind its flag and the gates 0x40 / 0x80); fonts merged field by
  // field, the cell's over the row's over the column's.
  ResolvedCell Resolve(int row, int column, bool selected, const ListPalette& palette) const;

 private:
  struct Row {
    std::vector<ListFormat> cells;  // none, or one per column, column 0 included
    std::unique_ptr<ListFormat> row;
    std::optional<int64_t> userData;
  };
  ListFormat* Cell(int row, int column, FormatState state);
  ListFormat* RowRecord(int row, FormatState state);
  ListFormat* ColumnRecord(int column, FormatState state);

  std::vector<Row> rows_;
  std::vector<std::unique_ptr<ListFormat>> columns_;  // made on first use
  int columnCount_ = 0;
};

}  // namespace tkr
