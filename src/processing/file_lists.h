// The two file lists of the main window: the plain files of the shown
// directory ("Available for encryption") and its encrypted files ("Crypted
// files"), as Qt Core item models that the window puts views on, plus the
// logic that fills them, moves items between them and sorts them.
#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QMimeDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace lockmere {

class TKV_PrgState;
class TKV_Pwd;
struct ProgramOptions;

enum class ListKind { Source, Crypted };

// One list entry. An item without details ("bare", or a file that could not
// be read) carries only its caption and path.
struct FileListItem {
  QString Caption;  // column 1; for the Crypted list without ".cry" unless shown
  QString Path;     // full path of the item's file on disk
  bool HasDetails = false;
  qint64 Size = -1;     // bytes
  QDateTime LastWrite;  // last write time, UTC
  QString DateText;     // LastWrite in the locale's short date format and hh:mm:ss
  QString Attributes;   // "A", "H", "R", "S" or "-" in this order
  QString TypeText;     // file type (Source) or cipher name (Crypted)
};

// One list: five columns (name, size, date, attributes, file type or cipher).
class FileListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumnCount = 5;
  // The full path on disk of the item's file, for icons and hand-overs.
  static constexpr int FilePathRole = Qt::UserRole + 1;

  explicit FileListModel(ListKind kind, QObject* parent = nullptr);

  ListKind Kind() const { return kind_; }
  // The designed width of a column in pixels.
  static int ColumnWidth(ListKind kind, int column);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  QString Caption(int row) const { return items_[static_cast<size_t>(row)].Caption; }
  QStringList Captions() const;
  // The row of the first item whose caption equals `caption` exactly, or -1.
  int FindCaption(const QString& caption) const;
  const FileListItem& Item(int row) const { return items_[static_cast<size_t>(row)]; }

  // The selection of this list, shared with the window's view.
  QItemSelectionModel& Selection() { return selection_; }
  const QItemSelectionModel& Selection() const { return selection_; }

  // Storage operations used by FileLists; each emits the matching model signals.
  void Clear();
  // Returns the new row.
  int Append(FileListItem item);
  void RemoveRow(int row);
  void SetItem(int row, FileListItem item);
  // Reorders the items by `less` (stable); selection and other persistent
  // indexes follow their items.
  void Reorder(const std::function<bool(const FileListItem&, const FileListItem&)>& less);

  // The column and direction the items were last sorted by.
  void MarkSorted(int column, bool descending);
  int SortedColumn() const { return sortedColumn_; }
  bool SortedDescending() const { return sortedDescending_; }

 signals:
  void sortMarked(int column, bool descending);

 private:
  ListKind kind_;
  int sortedColumn_ = 0;
  bool sortedDescending_ = false;
  std::vector<FileListItem> items_;
  QItemSelectionModel selection_;
};

// Both lists of the shown directory and their shared sort state.
class FileLists {
 public:
  FileLists(TKV_PrgState& state, const TKV_Pwd& pwd, const ProgramOptions& options,
            std::function<void(const QString&)> updateStatus);
  FileLists(const FileLists&) = delete;
  FileLists& operator=(const FileLists&) = delete;

  FileListModel Source{ListKind::Source};
  FileListModel Crypted{ListKind::Crypted};
  FileListModel& List(ListKind kind) { return kind == ListKind::Source ? Source : Crypted; }

  // Shared by both lists: the column sorted by and its direction.
  int SortColumn = 0;
  bool SortDescending = false;

  // Called with the new directory whenever ShowDirectory has changed it.
  std::function<void(const QString&)> onDirectoryShown;

  // Makes `dir` the process's current directory and the directory the lists
  // show, and reads both lists. False, with nothing changed, when the
  // directory cannot be entered.
  bool ShowDirectory(const QString& dir);
  // The shown directory: absolute, no trailing "/" except for "/" itself.
  QString ShownDir() const { return shownDir_; }

  // Reads both lists anew from the shown directory.
  void ReadFLists();
  // Brings both lists in line with the shown directory without reading them
  // anew: items of files that are gone are removed, new files are added, and
  // items of files that changed (or all, with rereadAll) get their details
  // again. Selection and order are kept. True when a list changed.
  bool Resync(bool rereadAll);
  // Appends an item, with its details unless a directory run adds bare items.
  void AddListItem(ListKind kind, const QString& caption);
  // Fills the detail columns of one item from its file.
  void GetFileInfo(ListKind kind, int row);
  // Moves a processed file between the lists: `name` is its list-form name in
  // the list it comes from; towards the Crypted list after an encryption,
  // towards the Source list after a decryption. With keepSource the item
  // stays in the list it comes from.
  void UpdateFLists(const QString& name, bool toCrypted, bool keepSource);
  // Removes the first item whose caption is exactly `caption`, if any.
  void RemoveListItem(ListKind kind, const QString& caption);

  // A click on a column header of a list: sorts that list by the column,
  // flipping the direction on every click. Ignored while items are bare.
  void Source_ListViewColumnClick(ListKind kind, int column);
  // Negative, 0 or positive as `a` sorts before, with or after `b` under the
  // current sort state.
  int Source_ListViewCompare(const FileListItem& a, const FileListItem& b) const;
  void SortList(ListKind kind);

  // The subdirectories of the shown directory, sorted by name without regard
  // to case; hidden ones included, links to directories left out.
  QStringList Subdirectories() const;

 private:
  // True while a directory run goes on without prompting: items come bare.
  bool AddingBare() const;
  // The names of the files the lists show, in name order.
  QStringList ListedNames() const;
  // The list a file belongs in, and its caption there.
  static ListKind ListOf(const QString& fileName);
  QString CaptionOf(const QString& fileName) const;
  void AddItem(ListKind kind, const QString& caption, const QString& fileName);
  void Status(const QString& text) const;

  TKV_PrgState& state_;
  const TKV_Pwd& pwd_;
  const ProgramOptions& options_;
  std::function<void(const QString&)> updateStatus_;
  QString shownDir_;
  QMimeDatabase mimeTypes_;
};

}  // namespace lockmere
