#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>

#include "gui/forms/controls.h"

namespace forms {

// The rows of a TListView, asked of it as the view draws them.
class RowsModel : public QAbstractTableModel {
 public:
  RowsModel(TListView& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {}

  void SetCaptions(QStringList captions);
  void SetCount(size_t count);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  TListView& list_;
  QStringList captions_;
  int count_ = 0;
};

// A table of rows of one height, so that it measures none, chosen whole; Ctrl+C copies the
// chosen rows' lines.
class ListViewBox : public QTableView {
 public:
  ListViewBox(TListView& list, QWidget* parent);
  RowsModel& Rows() { return *rows_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TListView& list_;
  RowsModel* rows_;
};

}  // namespace forms
