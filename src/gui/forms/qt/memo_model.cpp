/*
 * Presents a memo's lines as a list model, with edits made in the view kept over them, and widens
 * the view's uniform row to fit the widest line. Reload sets the row count, drops the edits, picks
 * the rows with the most bytes and raises the generation. The delegate measures only those rows,
 * and only once per generation, so a reset costs one pass over the lines and a handful of
 * measurements.
 */
#include "forms/qt/memo_model.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <utility>

#include "forms/qt/peer.h"

namespace forms {

namespace {
// Enough to find the widest line among lines of similar length in a proportional font.
constexpr size_t kMeasuredRows = 16;
}  // namespace

void MemoModel::Reload() {
  beginResetModel();
  // The view counts rows in int, so a list of more than INT_MAX lines shows only its first
  // INT_MAX.
  rows_ = static_cast<int>(std::min<size_t>(lines_.Count(), INT_MAX));
  edits_.clear();
  // The longest lines by bytes, kept as a min-heap of (length, row).
  std::vector<std::pair<size_t, int>> heap;
  // With std::greater the heap keeps its smallest length at the front, so the shortest kept line
  // is the one that is replaced.
  const auto longer = std::greater<>();
  for (int row = 0; row < rows_; ++row) {
    const size_t length = lines_[row].size();
    if (heap.size() < kMeasuredRows) {
      heap.emplace_back(length, row);
      std::push_heap(heap.begin(), heap.end(), longer);
    } else if (length > heap.front().first) {
      std::pop_heap(heap.begin(), heap.end(), longer);
      heap.back() = {length, row};
      std::push_heap(heap.begin(), heap.end(), longer);
    }
  }
  longest_rows_.clear();
  // The rows come out in heap order, not by length; the delegate takes the widest of them all
  // either way.
  for (const auto& entry : heap) longest_rows_.push_back(entry.second);
  // A new generation makes the delegate measure again at its next size hint.
  ++generation_;
  endResetModel();
}

int MemoModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant MemoModel::data(const QModelIndex& index, int role) const {
  const int row = index.row();
  // The lines may already hold the next build's while the view still shows this one's rows.
  if (!index.isValid() || row >= rows_ || static_cast<size_t>(row) >= lines_.Count()) return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const auto edit = edits_.constFind(row);
  // An edit made in the view wins over the line beneath it.
  if (edit != edits_.constEnd()) return *edit;
  return ShownText(lines_[row]);
}

bool MemoModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= rows_ || role != Qt::EditRole) return false;
  // A second edit of a row replaces the first.
  edits_.insert(index.row(), value.toString());
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

Qt::ItemFlags MemoModel::flags(const QModelIndex& index) const {
  return QAbstractListModel::flags(index) | Qt::ItemIsEditable;
}

QSize MemoDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QSize size = QStyledItemDelegate::sizeHint(option, index);
  // measured_generation_ starts at -1 and generation_ at 0, so the first call always measures.
  // Later calls measure with the option of the first call after each reload.
  if (measured_generation_ != model_->generation()) {
    measured_generation_ = model_->generation();
    widest_ = 0;
    for (int row : model_->LongestRows()) {
      widest_ =
          std::max(widest_, QStyledItemDelegate::sizeHint(option, model_->index(row)).width());
    }
  }
  return {std::max(size.width(), widest_), size.height()};
}

}  // namespace forms
