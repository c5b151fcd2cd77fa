#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::run {

// The ID_EMPRESA codes for which an item's unit has a source variant.
class Variants {
  public:
    constexpr Variants(std::initializer_list<int> codes) {
        for (int code : codes)
            mask_ |= static_cast<std::uint16_t>(1u << code);
    }
    constexpr bool has(int code) const { return code >= 0 && code < 16 && (mask_ >> code) & 1u; }
    // `idEmpresa` as held in Config.ini; compared exactly, so "02" has no variant.
    bool has(std::string_view idEmpresa) const;
    std::vector<int> codes() const;

  private:
    std::uint16_t mask_ = 0;
};

struct CatalogueItem {
    int number;                      // 1-based screen position
    std::string_view caption;        // check box caption
    std::string_view flag;           // item flag: check box hint and central catalogue identifier
    std::string_view monitorColumn;  // column of the monitor row set to 'S' on success
    std::string_view unit;           // entity synchronizer unit
    Variants variants;
    std::string_view successLine;  // logged when the item succeeds
    bool checkedByDefault;
};

inline constexpr std::size_t kItemCount = 36;

// The items in screen order, which is also the order a run processes them in.
const std::array<CatalogueItem, kItemCount>& catalogueItems();

// The item with exactly this flag, or nullptr.
const CatalogueItem* findItem(std::string_view flag);

enum class BoxState { Checked, Unchecked, Unavailable };

// The state of the 36 item check boxes. Unavailable boxes are greyed and disabled: only the
// central catalogue can bring them back.
class ItemSelection {
  public:
    ItemSelection();  // the defaults of the catalogue table

    BoxState state(std::size_t index) const { return states_.at(index); }
    BoxState state(std::string_view flag) const;

    // A click on a box; ignored when the box is unavailable.
    void setChecked(std::size_t index, bool checked);

    void selectAll();  // every available box checked
    void invert();     // every available box flipped

    // Every box becomes unavailable, then each box whose flag equals one of the identifiers
    // (exact, case-sensitive) becomes checked and enabled. Unknown identifiers are ignored.
    void applyCatalogue(const std::vector<std::string>& identifiers);

    std::vector<std::string_view> checkedFlags() const;  // in screen order
    std::size_t checkedCount() const;

  private:
    std::array<BoxState, kItemCount> states_;
};

// The "A"-mode query of the items contracted by the client for the year or the year before.
// Throws std::invalid_argument (with a message for the log) when the year or the client code
// could not be pasted into SQL safely.
std::string catalogueQuery(std::string_view yearText, std::string_view clientCode);

// Header texts of the synchronization screen.
std::string empresaCaption(std::string_view idEmpresa);
std::string origemCaption(std::string_view banco, std::string_view idEmpresa);
std::string periodoCaption(std::string_view monthText, std::string_view yearText);

}  // namespace orvane::run
