#include "ui/help_window.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace lockmere {

HelpWindow::HelpWindow(QWidget* owner) : QDialog(owner, Qt::Window), owner_(owner) {
  setObjectName(QStringLiteral("Help_Window"));
  setWindowTitle(QStringLiteral("Lockmere Help"));
  setModal(false);
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("Help_Browser"));
  browser_->setOpenExternalLinks(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(browser_, 1);
  layout->addWidget(buttons);
  resize(760, 620);
}

QString HelpWindow::FindPage() const {
  for (const QString& path : candidates_) {
    if (!path.isEmpty() && QFileInfo(path).isFile()) return QFileInfo(path).absoluteFilePath();
  }
  return QString();
}

bool HelpWindow::ShowTopic(int context) {
  const QString page = FindPage();
  if (page.isEmpty()) return false;
  // A modal dialog blocks every window but its own children: the help window
  // becomes one of them while such a dialog is open.
  QWidget* parent = QApplication::activeModalWidget();
  if (!parent || parent == this) parent = owner_;
  if (parentWidget() != parent) {
    const bool shown = isVisible();
    setParent(parent, Qt::Window);
    if (shown) show();
  }
  QUrl url = QUrl::fromLocalFile(page);
  const QString anchor = QStringLiteral("context-%1").arg(context);
  url.setFragment(anchor);
  show();
  raise();
  activateWindow();
  // The page is read once; another topic of it only scrolls.
  browser_->setSource(url);
  // Once the window has its size the page is laid out anew; the topic stays
  // at the top.
  QTimer::singleShot(0, browser_, [b = browser_, anchor] { b->scrollToAnchor(anchor); });
  return true;
}

QStringList HelpPageCandidates(const QString& fromSettings) {
  QStringList paths;
  if (!fromSettings.isEmpty()) paths << fromSettings;
  paths << QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/lockmere/") +
                           QLatin1String(HelpWindow::kPageName));
#ifdef LOCKMERE_SOURCE_HELP_DIR
  paths << QStringLiteral(LOCKMERE_SOURCE_HELP_DIR "/") + QLatin1String(HelpWindow::kPageName);
#endif
  paths.removeDuplicates();
  return paths;
}

}  // namespace lockmere
