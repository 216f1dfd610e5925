/*
 * Builds the modal About box. A sunken panel holds the picture, a bold italic title, the version
 * line and a grid of the system version and memory size, with an Ok button centred below it. The
 * constructor lays everything out with empty fact labels. Run calls FillSystemInfo first, which
 * fills those labels and the picture, and then shows the box.
 */
#include "ui/dialogs/about_dialog.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/system_info.h"

// The images live in this library's resources, which a static library must
// register itself.
static void InitImages() {
  // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this helper stays outside
  // `lockmere`.
  Q_INIT_RESOURCE(images);
}

// The version of the project, given by the build.
#ifndef LOCKMERE_VERSION
#error "LOCKMERE_VERSION must name the project's version"
#endif

namespace lockmere {
namespace {

// The build must define LOCKMERE_VERSION, otherwise the #error above stops compilation.
constexpr char kVersion[] = LOCKMERE_VERSION;
constexpr int kPictureSize = 48;

// Creates a label owned by `parent` and gives it an object name, so it can be found by name with
// findChild.
QLabel* NamedLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

}  // namespace

TAbout::TAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TAbout"));
  setWindowTitle(QStringLiteral("About Lockmere 95"));
  setModal(true);

  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Sunken);

  Image1 = NamedLabel(QString(), "Image1", panel);
  Image1->setFixedSize(kPictureSize, kPictureSize);

  Label1 = NamedLabel(QStringLiteral("Lockmere 95 IDEA"), "Label1", panel);
  QFont title = Label1->font();
  title.setBold(true);
  title.setItalic(true);
  // The title is 1.8 times the label's normal point size.
  title.setPointSizeF(title.pointSizeF() * 1.8);
  Label1->setFont(title);
  Label12 = NamedLabel(QStringLiteral("Version ") + QLatin1String(kVersion), "Label12", panel);

  Label5 = NamedLabel(QStringLiteral("OS version:"), "Label5", panel);
  Label6 = NamedLabel(QString(), "Label6", panel);
  Total_Label = NamedLabel(QStringLiteral("Total memory , Kb:"), "Total_Label", panel);
  Label9 = NamedLabel(QString(), "Label9", panel);
  // Selectable by mouse so that the system version and memory size can be copied.
  Label6->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Label9->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* heading = new QVBoxLayout;
  heading->addWidget(Label1);
  heading->addWidget(Label12);
  auto* top = new QHBoxLayout;
  top->addWidget(Image1, 0, Qt::AlignTop);
  top->addSpacing(12);
  top->addLayout(heading, 1);
  auto* facts = new QGridLayout;
  facts->addWidget(Label5, 0, 0);
  facts->addWidget(Label6, 0, 1);
  facts->addWidget(Total_Label, 1, 0);
  facts->addWidget(Label9, 1, 1);
  facts->setColumnStretch(1, 1);
  auto* panelBox = new QVBoxLayout(panel);
  panelBox->addLayout(top);
  panelBox->addSpacing(16);
  panelBox->addLayout(facts);

  Ok_Button = new QPushButton(QStringLiteral("Ok"), this);
  Ok_Button->setObjectName(QStringLiteral("Ok_Button"));
  Ok_Button->setDefault(true);
  connect(Ok_Button, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  // The dialog takes the size of its contents and cannot be resized; it grows again when
  // FillSystemInfo sets the label texts.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(panel);
  layout->addWidget(Ok_Button, 0, Qt::AlignHCenter);
}

void TAbout::FillSystemInfo() {
  Label6->setText(SystemVersionText());
  Label9->setText(QString::number(PhysicalMemoryKb()));
  // The program's picture, read when the box is shown: by then the
  // application has its window icon.
  QIcon icon = QApplication::windowIcon();
  // Falls back to the bundled picture when no application window icon has been set.
  if (icon.isNull()) icon = ProgramIcon();
  Image1->setPixmap(icon.pixmap(kPictureSize, kPictureSize));
}

QIcon ProgramIcon() {
  InitImages();
  return QIcon(QStringLiteral(":/lockmere/images/lockmere.svg"));
}

void TAbout::Run() {
  // The facts are read each time the box is shown, so every showing has current values.
  FillSystemInfo();
  exec();
}

}  // namespace lockmere
