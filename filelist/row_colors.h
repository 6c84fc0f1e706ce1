#pragma once
// Row background colours by document state: every row colour comes with black
// text and flags 0xF0 on each cell, so the cell's own colours are final.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tkr {

class ColorListCtrl;

namespace rowcolor {
inline constexpr uint32_t kMissing = 0xD2FFFF;
inline constexpr uint32_t kProcessing = 0xF6889F;
inline constexpr uint32_t kDirective = 0xFFFFD2;
inline constexpr uint32_t kSeparator = 0x64F4AF;
inline constexpr uint32_t kPortfolio = 0xDDDFEE;
inline constexpr uint32_t kError = 0xFFD2FF;
inline constexpr uint32_t kPlain = 0xFFFFFF;
}  // namespace rowcolor

// What colouring needs of the rest of the window.
struct RowColorHooks {
  // The colour of the file-name profile titled so, if there is one.
  std::function<std::optional<uint32_t>(const std::string& profileTitle)> profileColor;
  // Called when a failed row is coloured while the stop-on-error directive is
  // in force ("onerrorstop.control").
  std::function<bool()> stopOnError;
  std::function<void()> stop;
  std::function<void()> pumpMessages;
};

// Every cell of the row: background `color`, black text, flags 0xF0.
void SetRowBackground(ColorListCtrl& list, int row, uint32_t color);

// The colour a row's state asks for, then the profile colour over it.
void ColorRowByState(ColorListCtrl& list, int row, const std::string& fileName, const std::string& status,
                     const RowColorHooks& hooks);

}  // namespace tkr
