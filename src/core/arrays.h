#pragma once
// Bounds-checked arrays with lower bound 0.  They are the one place that knows
// the storage limit: one array holds at most 65,536 bytes of 4-byte elements.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/arith.h"
#include "core/fatal_error.h"

namespace errscope {

inline constexpr std::size_t MaxArrayBytes = 65536;
inline constexpr std::size_t ElementBytes = 4;  // single values and text descriptors alike

// A one-dimensional array 0..upper of T (float or std::string).  Created
// absent (no elements); create() discards old contents and fills with T{}.
template <typename T>
class Array {
 public:
  void create(Ext upperBound, SourceLocation where = SourceLocation::current()) {
    const int upper = ToWhole16(upperBound, where);
    if (upper < 0 || (static_cast<std::size_t>(upper) + 1) * ElementBytes > MaxArrayBytes)
      Fail(msg::SubscriptOutOfRange, where);
    cells_.assign(static_cast<std::size_t>(upper) + 1, T{});
  }
  bool exists() const { return !cells_.empty(); }
  int upper() const { return static_cast<int>(cells_.size()) - 1; }

  T& operator()(int index, SourceLocation where = SourceLocation::current()) {
    check(index, where);
    return cells_[static_cast<std::size_t>(index)];
  }
  const T& operator()(int index, SourceLocation where = SourceLocation::current()) const {
    check(index, where);
    return cells_[static_cast<std::size_t>(index)];
  }
  // Index given as a program number: rounded half to even first.
  T& at(Ext index, SourceLocation where = SourceLocation::current()) {
    return (*this)(ToWhole16(index, where), where);
  }
  const T& at(Ext index, SourceLocation where = SourceLocation::current()) const {
    return (*this)(ToWhole16(index, where), where);
  }

  T* data() { return cells_.data(); }
  const T* data() const { return cells_.data(); }

  // Elements 1..count as a span (element 0 is not used by the series);
  // "Subscript out of range" when the array does not hold them.
  std::span<T> oneTo(Ext count, SourceLocation where = SourceLocation::current()) {
    const int n = ToWhole16(count, where);
    if (n < 1) return {};
    check(n, where);
    return {cells_.data() + 1, static_cast<std::size_t>(n)};
  }
  std::span<const T> oneTo(Ext count, SourceLocation where = SourceLocation::current()) const {
    return const_cast<Array*>(this)->oneTo(count, where);
  }

 private:
  void check(int index, const SourceLocation& where) const {
    if (index < 0 || index > upper()) Fail(msg::SubscriptOutOfRange, where);
  }
  std::vector<T> cells_;
};

using SingleArray = Array<float>;
using TextArray = Array<std::string>;

// A two-dimensional single array 0..rows by 0..cols.
class SingleMatrix {
 public:
  void create(Ext rowBound, Ext colBound, SourceLocation where = SourceLocation::current()) {
    const int rows = ToWhole16(rowBound, where);
    const int cols = ToWhole16(colBound, where);
    if (rows < 0 || cols < 0) Fail(msg::SubscriptOutOfRange, where);
    const std::size_t count = (static_cast<std::size_t>(rows) + 1) * (static_cast<std::size_t>(cols) + 1);
    if (count * ElementBytes > MaxArrayBytes) Fail(msg::SubscriptOutOfRange, where);
    rows_ = rows;
    cols_ = cols;
    cells_.assign(count, 0.0f);
  }
  void release() {
    cells_.clear();
    cells_.shrink_to_fit();
    rows_ = cols_ = -1;
  }
  bool exists() const { return !cells_.empty(); }
  int rowUpper() const { return rows_; }
  int colUpper() const { return cols_; }

  float& operator()(int row, int col, SourceLocation where = SourceLocation::current()) {
    check(row, col, where);
    return cells_[index(row, col)];
  }
  float operator()(int row, int col, SourceLocation where = SourceLocation::current()) const {
    check(row, col, where);
    return cells_[index(row, col)];
  }

 private:
  std::size_t index(int row, int col) const {
    return static_cast<std::size_t>(row) * (static_cast<std::size_t>(cols_) + 1) + static_cast<std::size_t>(col);
  }
  void check(int row, int col, const SourceLocation& where) const {
    if (row < 0 || row > rows_ || col < 0 || col > cols_) Fail(msg::SubscriptOutOfRange, where);
  }
  int rows_ = -1, cols_ = -1;
  std::vector<float> cells_;
};

}  // namespace errscope
