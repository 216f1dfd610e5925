/*
 * Builds the two file lists of the shown directory. FileLists reads its entries, sends each name
 * to the source or the encrypted list by its extension, and fills the items of a flat
 * FileListModel table with size, time, attributes and type. Details are left out while a directory
 * run uses one password per list or per session; state_.DetailsFilled records whether the latest
 * item got them, and sorting by any column but the name waits on it. ShowDirectory changes the
 * process's current directory and rereads, while Resync brings the lists in line with the disk
 * without rebuilding them.
 */
#include "processing/file_lists.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeType>
#include <QSet>
#include <algorithm>
#include <numeric>

#include "engine/crypt_unit.h"
#include "engine/method.h"
#include "engine/temp_output.h"
#include "platform/paths.h"
#include "platform/program_options.h"
#include "processing/list_names.h"
#include "processing/prg_state.h"

namespace lockmere {

namespace {

const char* const kSourceHeaders[FileListModel::kColumnCount] = {"Name", "Size", "Date",
                                                                 "Attributes", "File Type"};
const char* const kCryptedHeaders[FileListModel::kColumnCount] = {"Name", "Size", "Date",
                                                                  "Attributes", "Encrypted by"};
constexpr int kSourceWidths[FileListModel::kColumnCount] = {100, 80, 120, 70, 120};
constexpr int kCryptedWidths[FileListModel::kColumnCount] = {100, 80, 120, 70, 80};

constexpr int kSizeColumn = 1;
const int kSizeAlignment = static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);

// Reduces a 64-bit difference to -1, 0 or 1, so a size difference such as 5000000000 bytes is not
// cut down to an int with the wrong sign.
int Sign(qint64 v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// "A" for a regular file (Linux keeps no archive flag), "H" for a dot name,
// "R" when the owner may not write, never "S".
QString AttributesText(const QString& fileName, mode_t mode) {
  // Four positions, the last always "-": a regular file .profile with mode 0444 gives "AHR-", a
  // link, whose lstat mode is neither regular nor read-only, gives "----".
  QString text = QStringLiteral("----");
  if (S_ISREG(mode)) text[0] = QLatin1Char('A');
  if (fileName.startsWith(QLatin1Char('.'))) text[1] = QLatin1Char('H');
  if ((mode & S_IWUSR) == 0) text[2] = QLatin1Char('R');
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// FileListModel

FileListModel::FileListModel(ListKind kind, QObject* parent)
    : QAbstractTableModel(parent), kind_(kind), selection_(this) {}

int FileListModel::ColumnWidth(ListKind kind, int column) {
  // Any column outside 0..kColumnCount-1 gets width 0.
  if (column < 0 || column >= kColumnCount) return 0;
  return kind == ListKind::Source ? kSourceWidths[column] : kCryptedWidths[column];
}

int FileListModel::rowCount(const QModelIndex& parent) const {
  // A flat table: no item has children.
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  // Indexes of another model, or with a parent, give no data.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  const FileListItem& item = items_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      if (index.column() == 0) return item.Caption;
      // An item without details shows only its caption; every other column is empty.
      if (!item.HasDetails) return QString();
      switch (index.column()) {
        case 1:
          return QLocale().toString(item.Size);  // with the locale's digit grouping
        case 2:
          return item.DateText;
        case 3:
          return item.Attributes;
        default:
          return item.TypeText;
      }
    case Qt::TextAlignmentRole:
      // Sizes are right-aligned, in the cells and in the header alike.
      return index.column() == kSizeColumn ? QVariant(kSizeAlignment) : QVariant();
    case FilePathRole:
      return item.Path;
    default:
      return {};
  }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole) {
    return QString::fromLatin1(kind_ == ListKind::Source ? kSourceHeaders[section]
                                                         : kCryptedHeaders[section]);
  }
  if (role == Qt::TextAlignmentRole && section == kSizeColumn) return kSizeAlignment;
  return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
         Qt::ItemNeverHasChildren;
}

QStringList FileListModel::Captions() const {
  QStringList captions;
  captions.reserve(static_cast<qsizetype>(items_.size()));
  for (const FileListItem& item : items_) captions << item.Caption;
  return captions;
}

// The first row with exactly this caption, or -1; RemoveRow ignores -1, so removing an unknown
// caption does nothing.
int FileListModel::FindCaption(const QString& caption) const {
  for (size_t row = 0; row < items_.size(); ++row) {
    if (items_[row].Caption == caption) return static_cast<int>(row);
  }
  return -1;
}

void FileListModel::Clear() {
  beginResetModel();
  items_.clear();
  endResetModel();
}

// Returns the new row so the caller can fill in its details at once.
int FileListModel::Append(FileListItem item) {
  const int row = static_cast<int>(items_.size());
  beginInsertRows(QModelIndex(), row, row);
  items_.push_back(std::move(item));
  endInsertRows();
  return row;
}

void FileListModel::RemoveRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  beginRemoveRows(QModelIndex(), row, row);
  items_.erase(items_.begin() + row);
  endRemoveRows();
}

// Replaces the whole item and reports all its columns changed; a row out of range is ignored.
void FileListModel::SetItem(int row, FileListItem item) {
  if (row < 0 || row >= rowCount()) return;
  items_[static_cast<size_t>(row)] = std::move(item);
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void FileListModel::Reorder(
    const std::function<bool(const FileListItem&, const FileListItem&)>& less) {
  // An already ordered list emits no layout signals at all.
  if (std::is_sorted(items_.begin(), items_.end(), less)) return;

  std::vector<int> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorts row numbers rather than items, so the mapping from old to new rows is at hand for
  // persistent indexes; stable, so equal items keep their order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return less(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
  });

  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<FileListItem> sorted;
  sorted.reserve(items_.size());
  // Maps an old row to its new one: captions c, a, b sorted by name give order 1, 2, 0 and
  // newRowOf 2, 0, 1, so a selected "c" moves from row 0 to row 2.
  std::vector<int> newRowOf(items_.size());
  for (size_t i = 0; i < order.size(); ++i) {
    sorted.push_back(std::move(items_[static_cast<size_t>(order[i])]));
    newRowOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
  }
  items_ = std::move(sorted);

  // Persistent indexes, such as the selection's, move to the rows their items now hold.
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& old : from) {
    to << index(newRowOf[static_cast<size_t>(old.row())], old.column());
  }
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FileListModel::MarkSorted(int column, bool descending) {
  // sortMarked is emitted only when the column or the direction changes.
  if (column == sortedColumn_ && descending == sortedDescending_) return;
  sortedColumn_ = column;
  sortedDescending_ = descending;
  emit sortMarked(column, descending);
}

// ---------------------------------------------------------------------------
// FileLists

FileLists::FileLists(TKV_PrgState& state, const TKV_Pwd& pwd, const ProgramOptions& options,
                     std::function<void(const QString&)> updateStatus)
    : state_(state),
      pwd_(pwd),
      options_(options),
      updateStatus_(std::move(updateStatus)),
      shownDir_(QDir::currentPath()) {}

void FileLists::Status(const QString& text) const {
  if (updateStatus_) updateStatus_(text);
}

bool FileLists::ShowDirectory(const QString& dir) {
  // An empty path, a path that is not a directory or a failed change of the current directory
  // returns false and leaves the lists as they are.
  if (dir.isEmpty() || !QFileInfo(dir).isDir() || !QDir::setCurrent(dir)) return false;
  // Taken from the current directory after the change, so a relative dir is stored in absolute
  // form.
  shownDir_ = QDir::currentPath();
  ReadFLists();
  if (onDirectoryShown) onDirectoryShown(shownDir_);
  return true;
}

void FileLists::ReadFLists() {
  Status(QStringLiteral("Retrieving directory contents..."));
  Source.Clear();
  Crypted.Clear();
  // Empty lists carry no bare items; the first item added decides anew.
  state_.DetailsFilled = !AddingBare();

  for (const QString& name : ListedNames()) {
    AddItem(ListOf(name), CaptionOf(name), name);
  }

  Status(QStringLiteral("Idle."));
  SortList(ListKind::Source);
  SortList(ListKind::Crypted);
}

QStringList FileLists::ListedNames() const {
  // Regular files and links that do not lead to a directory (a link is shown
  // but never processed through), hidden ones included.
  QStringList names;
  const QFileInfoList entries = QDir(shownDir_).entryInfoList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : entries) {
    // A dangling link is listed too, since isDir is false for it.
    const bool listed = entry.isSymLink() ? !entry.isDir() : entry.isFile();
    if (!listed) continue;
    // The program's own temporary outputs are never offered for processing.
    if (IsTempOutputName(QFile::encodeName(entry.fileName()).toStdString())) continue;
    names << entry.fileName();
  }
  return names;
}

ListKind FileLists::ListOf(const QString& fileName) {
  return HasCryExtension(fileName) ? ListKind::Crypted : ListKind::Source;
}

QString FileLists::CaptionOf(const QString& fileName) const {
  if (ListOf(fileName) == ListKind::Source || options_.ShowCry) return fileName;
  // With the extension hidden, the caption drops the last four characters of the encrypted file's
  // name.
  return fileName.left(fileName.size() - 4);
}

bool FileLists::Resync(bool rereadAll) {
  // Starts with every listed name; each name an item still stands for is taken out below, so what
  // remains has no item yet.
  QSet<QString> onDisk;
  for (const QString& name : ListedNames()) onDisk.insert(name);
  bool changed = false;
  for (ListKind kind : {ListKind::Source, ListKind::Crypted}) {
    FileListModel& list = List(kind);
    bool resort = false;
    // Walks from the last row so that removing one does not shift the rows still to be visited.
    for (int row = list.rowCount() - 1; row >= 0; --row) {
      const FileListItem& item = list.Item(row);
      const QString name = QFileInfo(item.Path).fileName();
      // An item whose file is gone, or that stands for another file than its
      // caption says now, leaves the list.
      if (!onDisk.remove(name) || ListOf(name) != kind || CaptionOf(name) != item.Caption) {
        list.RemoveRow(row);
        changed = true;
        continue;
      }
      struct stat st {};
      const bool statted = ::lstat(QFile::encodeName(item.Path).constData(), &st) == 0;
      const qint64 lastWrite =
          static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
      // A failed lstat, or an item never described, counts as stale.
      const bool stale = !item.HasDetails || !statted || item.Size != st.st_size ||
                         item.LastWrite.toMSecsSinceEpoch() != lastWrite;
      // While items are added bare, stale ones are not described again; rereadAll describes every
      // kept item, but only stale ones count as a change.
      if (rereadAll || (stale && !AddingBare())) {
        GetFileInfo(kind, row);
        changed = changed || stale;
        resort = resort || stale;  // its sort key may have changed
      }
    }
    if (resort) SortList(kind);
  }
  // The files that no item stands for, in name order.
  QStringList fresh(onDisk.begin(), onDisk.end());
  // A QSet has no defined order, hence the sort before adding.
  std::sort(fresh.begin(), fresh.end());
  for (const QString& name : fresh) {
    AddItem(ListOf(name), CaptionOf(name), name);
    changed = true;
  }
  if (!fresh.isEmpty()) {
    SortList(ListKind::Source);
    SortList(ListKind::Crypted);
  }
  return changed;
}

bool FileLists::AddingBare() const {
  // Items go in bare only during a directory run with one password per list or per session.
  return state_.Has(paDirectoryRun) && (pwd_.OnePerList || pwd_.OnePerSession);
}

void FileLists::AddListItem(ListKind kind, const QString& caption) {
  // When ShowCry is off, a caption of the encrypted list lacks the extension, so CryptedFileName
  // rebuilds the file's name from it.
  const QString fileName = kind == ListKind::Crypted && !options_.ShowCry
                               ? CryptedFileName(shownDir_, caption, false)
                               : caption;
  AddItem(kind, caption, fileName);
}

void FileLists::AddItem(ListKind kind, const QString& caption, const QString& fileName) {
  FileListItem item;
  item.Caption = caption;
  item.Path = MakePath(shownDir_, fileName);
  const int row = List(kind).Append(std::move(item));
  const bool bare = AddingBare();
  // DetailsFilled follows the item added last.
  state_.DetailsFilled = !bare;
  if (!bare) GetFileInfo(kind, row);
}

void FileLists::GetFileInfo(ListKind kind, int row) {
  FileListModel& list = List(kind);
  if (row < 0 || row >= list.rowCount()) return;
  FileListItem item = list.Item(row);
  const QByteArray native = QFile::encodeName(item.Path);

  // The file must open for reading, else the item keeps only its caption. A
  // link is described by itself and never read through.
  struct stat st {};
  bool isLink = false;
  // O_NOFOLLOW makes opening a link fail with ELOOP, after which lstat describes the link itself;
  // O_NONBLOCK keeps opening a FIFO from waiting for a writer.
  const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    const bool statted = ::fstat(fd, &st) == 0;
    ::close(fd);
    // When the file cannot be opened or described, the item is left as it was, without details.
    if (!statted) return;
  } else if (errno == ELOOP && ::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
    isLink = true;
  } else {
    return;
  }

  item.HasDetails = true;
  item.Size = static_cast<qint64>(st.st_size);
  item.LastWrite = QDateTime::fromMSecsSinceEpoch(
      static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
  // The time as the file system keeps it, in UTC, not turned into local time.
  const QLocale locale;
  // Formatted with the locale's short date and a 24-hour time with seconds.
  item.DateText = locale.toString(
      item.LastWrite, locale.dateFormat(QLocale::ShortFormat) + QStringLiteral(" hh:mm:ss"));
  item.Attributes = AttributesText(QFileInfo(item.Path).fileName(), st.st_mode);
  if (kind == ListKind::Crypted) {
    // An encrypted file's type column shows what ReadMethodName reports for it; a link shows "-".
    item.TypeText =
        isLink ? QStringLiteral("-") : QString::fromStdString(ReadMethodName(native.toStdString()));
  } else {
    // A link is described by the generic symlink MIME type, never by its target.
    item.TypeText = isLink ? mimeTypes_.mimeTypeForName(QStringLiteral("inode/symlink")).comment()
                           : mimeTypes_.mimeTypeForFile(item.Path).comment();
  }
  list.SetItem(row, std::move(item));
}

// name is the item's caption in the other list; with ShowCry, encrypting adds kCryExtension to the
// new caption and decrypting drops the last four characters, while without it both lists use the
// same caption.
void FileLists::UpdateFLists(const QString& name, bool toCrypted, bool keepSource) {
  const ListKind target = toCrypted ? ListKind::Crypted : ListKind::Source;
  const ListKind other = toCrypted ? ListKind::Source : ListKind::Crypted;
  QString caption = name;
  if (options_.ShowCry) {
    caption = toCrypted ? name + QLatin1String(kCryExtension) : name.left(name.size() - 4);
  }
  AddListItem(target, caption);
  SortList(target);
  // With keepSource the item the file came from stays in its list.
  if (!keepSource) RemoveListItem(other, name);
}

void FileLists::RemoveListItem(ListKind kind, const QString& caption) {
  FileListModel& list = List(kind);
  list.RemoveRow(list.FindCaption(caption));
}

void FileLists::Source_ListViewColumnClick(ListKind kind, int column) {
  // Clicks are ignored while items lack details; each accepted click flips the direction, even
  // when the column changes.
  if (!state_.DetailsFilled) return;
  if (column < 0 || column >= FileListModel::kColumnCount) return;
  SortColumn = column;
  SortDescending = !SortDescending;
  SortList(kind);
}

int FileLists::Source_ListViewCompare(const FileListItem& a, const FileListItem& b) const {
  int result = 0;
  switch (SortColumn) {
    case 0:
      result = a.Caption.compare(b.Caption, Qt::CaseInsensitive);
      break;
    case 1:
      result = Sign(a.Size - b.Size);
      break;
    case 2: {
      // Items without a time sort before every dated one.
      const qint64 ta = a.LastWrite.isValid() ? a.LastWrite.toMSecsSinceEpoch() : INT64_MIN;
      const qint64 tb = b.LastWrite.isValid() ? b.LastWrite.toMSecsSinceEpoch() : INT64_MIN;
      result = ta < tb ? -1 : ta > tb ? 1 : 0;
      break;
    }
    case 3:
      result = a.Attributes.compare(b.Attributes, Qt::CaseInsensitive);
      break;
    case 4:
      result = a.TypeText.compare(b.TypeText, Qt::CaseInsensitive);
      break;
    default:
      break;
  }
  // Clamped to -1, 0 or 1 before negation, so the descending order simply reverses the result.
  result = result < 0 ? -1 : result > 0 ? 1 : 0;
  return SortDescending ? -result : result;
}

void FileLists::SortList(ListKind kind) {
  // Bare items have nothing to sort by but their names: keep their order.
  if (SortColumn != 0 && !state_.DetailsFilled) return;
  List(kind).Reorder([this](const FileListItem& a, const FileListItem& b) {
    return Source_ListViewCompare(a, b) < 0;
  });
  // Marks the header even when Reorder found the list already in order.
  List(kind).MarkSorted(SortColumn, SortDescending);
}

QStringList FileLists::Subdirectories() const {
  QStringList names = QDir(shownDir_).entryList(
      QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
  // Case-insensitive order with ties broken case-sensitively: B, a, b sort as a, B, b.
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int blind = a.compare(b, Qt::CaseInsensitive);
    return blind != 0 ? blind < 0 : a < b;
  });
  return names;
}

}  // namespace lockmere
