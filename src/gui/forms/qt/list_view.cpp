/*
 * Shows a TListView as a Qt table whose cells are never stored. RowsModel keeps only the row count
 * and the column captions, and asks the list's OnData for each cell's text as the view paints it.
 * ListViewBox sets the table up for whole-row selection with rows of one fixed height, and passes
 * header clicks, selection changes and Ctrl+C to the list. Selected turns Qt's selection ranges
 * into sorted runs that neither overlap nor touch.
 */
#include "gui/forms/qt/list_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <algorithm>

#include "gui/forms/qt/peer.h"

namespace forms {

void RowsModel::SetCaptions(QStringList captions) {
  // A reset makes attached views drop their rows and selection and ask for every count and cell
  // again.
  beginResetModel();
  captions_ = std::move(captions);
  endResetModel();
}

void RowsModel::SetCount(size_t count) {
  beginResetModel();
  // Qt counts rows in int: a larger count shows only the first INT_MAX rows.
  count_ = static_cast<int>(std::min<size_t>(count, INT_MAX));
  endResetModel();
}

// A valid parent would be a row's child; rows have none, so the model stays a flat table.
int RowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

int RowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
  // Only display text is given; with no OnData handler every cell is empty.
  if (role != Qt::DisplayRole || !index.isValid() || !list_.OnData) return {};
  const std::string text = list_.OnData(static_cast<size_t>(index.row()), index.column());
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= captions_.size()) {
    return {};
  }
  return captions_[section];
}

ListViewBox::ListViewBox(TListView& list, QWidget* parent)
    : QTableView(parent), list_(list), rows_(new RowsModel(list, this)) {
  setModel(rows_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setShowGrid(false);
  setWordWrap(false);
  // Tab leaves the table instead of moving between cells.
  setTabKeyNavigation(false);
  // Rows of the one height of a line: the view then measures no row's text.
  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  // A line's height plus 4 pixels: a font 16 pixels high gives rows of 20.
  rows->setDefaultSectionSize(fontMetrics().height() + 4);
  QHeaderView* columns = horizontalHeader();
  columns->setSectionsClickable(true);
  columns->setHighlightSections(false);
  columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QObject::connect(columns, &QHeaderView::sectionClicked,
                   [&list](int column) { Dispatch(list.OnColumnClick, &list, column); });
  QObject::connect(selectionModel(), &QItemSelectionModel::selectionChanged,
                   [&list] { Dispatch(list.OnSelectItem, &list); });
}

void ListViewBox::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    // The key is taken here and not passed on to QTableView, so its own copy never runs.
    QGuiApplication::clipboard()->setText(QString::fromStdString(list_.SelectedText("\n")));
    return;
  }
  QTableView::keyPressEvent(event);
}

namespace {

ListViewBox* Box(const TListView& list) { return static_cast<ListViewBox*>(WidgetOf(list)); }

}  // namespace

TListView::TListView(TForm& parent)
    : TControl(&parent, std::make_unique<WidgetPeer>(new ListViewBox(*this, WidgetOf(parent)))) {}

void TListView::SetColumns(const std::vector<Column>& columns) {
  QStringList captions;
  for (const Column& column : columns) captions << ShownQString(column.caption);
  ListViewBox* box = Box(*this);
  box->Rows().SetCaptions(captions);
  for (size_t i = 0; i < columns.size(); ++i) {
    // Widths are set after the reset, once the columns exist.
    box->setColumnWidth(static_cast<int>(i), columns[i].width);
  }
  box->horizontalHeader()->setStretchLastSection(true);
}

void TListView::SetMultiSelect(bool multi) {
  Box(*this)->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection
                                     : QAbstractItemView::SingleSelection);
}

void TListView::SetItemCount(size_t count) { Box(*this)->Rows().SetCount(count); }

size_t TListView::ItemCount() const { return static_cast<size_t>(Box(*this)->Rows().rowCount()); }

void TListView::Select(size_t row) {
  ListViewBox* box = Box(*this);
  // ClearAndSelect with Rows replaces any selection with that whole row, in multi-select as well.
  const QModelIndex index = box->Rows().index(static_cast<int>(row), 0);
  box->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  box->scrollTo(index);
}

std::vector<TListView::Run> TListView::Selected() const {
  std::vector<Run> runs;
  for (const QItemSelectionRange& range : Box(*this)->selectionModel()->selection()) {
    runs.push_back({static_cast<size_t>(range.top()), static_cast<size_t>(range.bottom())});
  }
  // Qt's ranges come in no set order; sorted by first row, runs that touch become neighbours.
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.first < b.first; });
  // Runs that touch are one.
  std::vector<Run> joined;
  for (const Run& run : runs) {
    // Runs {0,2}, {3,5}, {8,9}: 3 ≤ 2+1 joins the first two into {0,5}; 8 > 6 starts {8,9}.
    if (!joined.empty() && run.first <= joined.back().last + 1) {
      // max keeps a run that lies inside the previous one, such as {2,4} after {0,9}, from
      // shortening it.
      joined.back().last = std::max(joined.back().last, run.last);
    } else {
      joined.push_back(run);
    }
  }
  return joined;
}

}  // namespace forms
