/*
 * Looks entries up in a menu front to back and hands out pointers and references into the menu's
 * own entries, so a result lives only as long as they do.
 */
#include "analysis/menus.h"

#include "core/contract.h"

namespace errscope {

const MenuEntry* EntryWithReference(const Menu& menu, int reference) {
  for (const MenuEntry& entry : menu.entries)
    if (entry.reference == reference) return &entry;
  return nullptr;
}

const MenuEntry* EntryWithValue(const Menu& menu, double value) {
  // The comparison is exact: 0.1 finds .10, while 0.1001 finds nothing.
  for (const MenuEntry& entry : menu.entries)
    if (entry.value == value) return &entry;
  return nullptr;
}

const MenuEntry& ChosenEntry(const Menu& menu, int reference) {
  const MenuEntry* entry = EntryWithReference(menu, reference);
  ERRSCOPE_EXPECTS(entry != nullptr);
  return *entry;
}

// The ends are the extremes only because entries stand in ascending order; an empty menu has
// neither.
int FirstReference(const Menu& menu) { return menu.entries.front().reference; }
int LastReference(const Menu& menu) { return menu.entries.back().reference; }

std::string ListLevels(const Menu& menu) {
  std::string list;
  for (const MenuEntry& entry : menu.entries) {
    if (!list.empty()) list += ", ";
    list += entry.text;
  }
  return list;
}

}  // namespace errscope
