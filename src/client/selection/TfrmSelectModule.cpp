/*
 * Shows a full-screen, dimmed window of module lists and returns the chosen module number, or 0.
 * selectModuleGroups sorts modules by number and splits them into groups, one list box each.
 * resizeEvent places the boxes row by row through selectModuleBoxPositions. execute runs a local
 * event loop that hideEvent ends, so closing the window by any route (clicking an entry, clicking
 * the backdrop, or Esc) returns SelectedModuleNo.
 */
#include "client/selection/TfrmSelectModule.h"

#include "client/windows/base/TranslateText.h"
#include "client/app/Modules.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace tessaro {

namespace {

constexpr int BoxWidth = 192;
constexpr int BoxHeight = 240;
constexpr int Gap = 16;

}

QList<QStringList> selectModuleGroups(QList<ChooserModule> modules)
{
    // A stable sort keeps registry order among modules that share a number.
    std::stable_sort(modules.begin(), modules.end(), [](const ChooserModule &a, const ChooserModule &b) { return a.no < b.no; });
    QList<QStringList> groups;
    for (const ChooserModule &m : std::as_const(modules)) {
        if (m.code == QLatin1String("frmMapSystemNavigation"))
            continue;
        // A group starts at the first module and at each number above 9999 that is a multiple of
        // 100. 10100 starts a group and 10150 joins it, while 9900 never starts one.
        if (groups.isEmpty() || (m.no > 9999 && m.no % 100 == 0))
            groups.append(QStringList());
        // moduleNoOfEntry reads the number back from after the last comma, so a name that contains
        // commas still parses.
        groups.last().append(TranslateText(m.name) + QStringLiteral(", ") + QString::number(m.no));
    }
    return groups;
}

QList<QPoint> selectModuleBoxPositions(int boxCount, int width)
{
    QList<QPoint> positions;
    int x = Gap;
    int y = Gap;
    for (int i = 0; i < boxCount; ++i) {
        // The x > Gap test keeps at least one box per row on a narrow window. At width 640, boxes
        // sit at x 16, 224 and 432, and the fourth wraps to y 272.
        if (x > Gap && x + BoxWidth > width) {
            x = Gap;
            y += BoxHeight + Gap;
        }
        positions.append(QPoint(x, y));
        x += BoxWidth + Gap;
    }
    return positions;
}

int moduleNoOfEntry(const QString &entry)
{
    const qsizetype comma = entry.lastIndexOf(u',');
    // An entry with no comma, or with a non-numeric tail, gives 0, the same as no choice.
    return comma < 0 ? 0 : entry.mid(comma + 1).trimmed().toInt();
}

TfrmSelectModule::TfrmSelectModule(const QList<ChooserModule> &modules, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSelectModule"));
    setAttribute(Qt::WA_TranslucentBackground);
    const QList<QStringList> groups = selectModuleGroups(modules);
    for (const QStringList &group : groups) {
        auto *box = new QListWidget(this);
        box->addItems(group);
        box->setFixedSize(BoxWidth, BoxHeight);
        QPalette p = box->palette();
        p.setColor(QPalette::Text, p.color(QPalette::Highlight));
        box->setPalette(p);
        connect(box, &QListWidget::itemClicked, this, &TfrmSelectModule::entryClicked);
        m_boxes.append(box);
    }
}

void TfrmSelectModule::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QList<QPoint> at = selectModuleBoxPositions(int(m_boxes.size()), width());
    for (int i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->move(at[i]);
}

int TfrmSelectModule::execute()
{
    SelectedModuleNo = 0;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    QEventLoop loop;
    // hideEvent needs this pointer to quit the loop. It is cleared afterwards so that later hides
    // touch no finished loop.
    m_loop = &loop;
    showMaximized();
    activateWindow();
    // The loop runs only if the window actually showed, since otherwise nothing would ever hide it
    // and end the loop.
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    m_loop = nullptr;
    return SelectedModuleNo;
}

void TfrmSelectModule::entryClicked(QListWidgetItem *item)
{
    SelectedModuleNo = item ? moduleNoOfEntry(item->text()) : 0;
    close();
}

void TfrmSelectModule::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The alpha of 200, over the translucent background, dims whatever lies behind the full-screen
    // window.
    p.fillRect(rect(), QColor(0, 0, 0, 200));
}

void TfrmSelectModule::mousePressEvent(QMouseEvent *event)
{
    // A press that reaches the backdrop cancels the choice.
    QWidget::mousePressEvent(event);
    SelectedModuleNo = 0;
    close();
}

void TfrmSelectModule::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        SelectedModuleNo = 0;
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmSelectModule::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_loop)
        m_loop->quit();
}

int SelectModule()
{
    QList<ChooserModule> modules;
    if (const ModuleRegistry *registry = CurrentModuleRegistry()) {
        for (const TModuleClass *m : registry->modules())
            modules.append({m->ModuleNo, m->ModuleCode, m->ModuleName});
    }
    TfrmSelectModule chooser(modules);
    chooser.setWindowModality(Qt::ApplicationModal);
    return chooser.execute();
}

}
