#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QStyledItemDelegate>
#include <vector>

#include "line_list.h"

namespace forms {

// The lines of a memo as a list model. Edits made in the view stay in the model, over the
// lines, until the lines are next reloaded.
class MemoModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  sheaf::LineList& lines() { return lines_; }
  // Shows the lines as they are now, in one reset.
  void Reload();
  // A few rows with the longest lines, which decide the width of the list.
  const std::vector<int>& LongestRows() const { return longest_rows_; }
  int generation() const { return generation_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  sheaf::LineList lines_;
  int rows_ = 0;
  std::vector<int> longest_rows_;
  int generation_ = 0;
  QHash<int, QString> edits_;
};

// With uniform item sizes the view measures one row for all; this makes that row as wide as
// the widest line, so the horizontal scroll bar reaches the end of every line.
class MemoDelegate : public QStyledItemDelegate {
 public:
  MemoDelegate(const MemoModel* model, QObject* parent)
      : QStyledItemDelegate(parent), model_(model) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const MemoModel* model_;
  mutable int measured_generation_ = -1;
  mutable int widest_ = 0;
};

}  // namespace forms
