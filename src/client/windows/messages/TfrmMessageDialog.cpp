/*
 * Builds and runs the program's modal message dialog. The constructor creates every child widget
 * once and hides the optional ones. prepare fills them from a Request, sizes the dialog in two
 * passes through messageDialogLayout and centres the button row. run calls prepare, runs the
 * dialog modally and returns ReturnResult. showEvent starts the one-second countdown and moves the
 * pointer onto OK, and run puts the pointer back afterwards. okClicked and cancelClicked set
 * ReturnResult by dialog type before closing, and a countdown that reaches zero clicks OK itself.
 */
#include "client/windows/messages/TfrmMessageDialog.h"

#include "client/windows/base/GeneralFormObject.h"
#include "client/windows/base/ImageRepository.h"
#include "client/windows/base/RunAfterDelay.h"
#include "client/windows/base/TranslateText.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>

namespace tessaro {

namespace {

// Always adds the normal 32-pixel image. The hot image (Active mode) and the disabled image are
// added only when their index is valid, so the default -1 leaves that mode unset.
QIcon buttonIcon(int imageIndex, int hotIndex, int disabledIndex = -1)
{
    TfrmBaseImage &images = TfrmBaseImage::instance();
    QIcon icon;
    icon.addPixmap(images.image32(imageIndex), QIcon::Normal);
    if (images.isValidIndex(hotIndex))
        icon.addPixmap(images.image32(hotIndex), QIcon::Active);
    if (images.isValidIndex(disabledIndex))
        icon.addPixmap(images.image32(disabledIndex), QIcon::Disabled);
    return icon;
}

// A fixed 32x32 label holding one image, created hidden. prepare shows at most the one that
// matches the dialog type.
QLabel *makeIcon(QWidget *parent, int imageIndex)
{
    auto *label = new QLabel(parent);
    label->setPixmap(TfrmBaseImage::instance().image32(imageIndex));
    label->setFixedSize(32, 32);
    label->hide();
    return label;
}

// CRLF is replaced before lone CR, otherwise each CRLF would turn into two LFs and add a blank
// line. The detail line count in prepare relies on LF being the only separator.
QString normalisedLines(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

}

// The buttons and the title memo are children of the panels, so the panel geometry set in prepare
// carries them along.
TfrmMessageDialog::TfrmMessageDialog(QWidget *parent)
    : QDialog(parent)
    , pnlTop(new QWidget(this))
    , pnlBottom(new QWidget(this))
    , btnOK(new QPushButton(pnlBottom))
    , btnCancel(new QPushButton(pnlBottom))
    , Timer1(new QTimer(this))
    , txtTitle(new QPlainTextEdit(pnlTop))
    , txtDetail(new QPlainTextEdit(this))
    , imgHint(makeIcon(pnlTop, 224))
    , imgAsk(makeIcon(pnlTop, 152))
    , imgError(makeIcon(pnlTop, 48))
{
    setObjectName(QStringLiteral("frmMessageDialog"));
    setWindowTitle(TranslateText("对话框"));
    resize(506, 284);

    QFont okFont = font();
    okFont.setPixelSize(19);
    okFont.setBold(true);
    btnOK->setFont(okFont);
    btnOK->setIconSize(QSize(32, 32));
    btnOK->setToolTip(QStringLiteral("Enter"));
    QFont cancelFont = font();
    cancelFont.setPixelSize(16);
    cancelFont.setBold(true);
    btnCancel->setFont(cancelFont);
    btnCancel->setIconSize(QSize(32, 32));
    btnCancel->setToolTip(QStringLiteral("Esc"));
    // Cancel's icon is fixed here, while OK's icon is chosen per request in prepare.
    btnCancel->setIcon(buttonIcon(48, 49, 50));
    // Stays hidden until prepare shows it for the two question types.
    btnCancel->hide();
    connect(btnOK, &QPushButton::clicked, this, &TfrmMessageDialog::okClicked);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMessageDialog::cancelClicked);

    txtTitle->setReadOnly(true);
    txtTitle->setFrameShape(QFrame::NoFrame);
    // No scroll bars, because prepare gives the memo the height of its wrapped line count.
    txtTitle->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtTitle->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtTitle->setFocusPolicy(Qt::NoFocus);
    txtTitle->setContextMenuPolicy(Qt::NoContextMenu);
    QFont titleFont = font();
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    txtTitle->setFont(titleFont);
    // With no document margin, the text has the whole titleRect width that prepare measures the
    // wrapping against.
    txtTitle->document()->setDocumentMargin(0);

    txtDetail->setReadOnly(true);
    txtDetail->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // See eventFilter: the detail text is selected whenever it gains focus.
    txtDetail->installEventFilter(this);
    txtDetail->hide();

    // Started only in showEvent and only when SecondsCountdown is above zero.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMessageDialog::countdownTick);

    // The dialog's keys go through the shared key handler: Enter presses OK (its caption ends
    // with "(Enter)"), N the No button of the three-way question, Esc closes.
    setKeyPreview(this, true);
}

int TfrmMessageDialog::wrappedLines(const QString &text, const QFont &font, int width) const
{
    return wrappedLineCount(text, font, width);
}

void TfrmMessageDialog::prepare(const Request &request)
{
    // Stops a countdown left over from an earlier request before the state is replaced.
    Timer1->stop();
    DialogType = request.dialogType;
    // A negative request counts as 0, and 0 means no countdown at all.
    SecondsCountdown = std::max(0, request.countdownSeconds);
    setWindowTitle(TranslateText(request.caption));

    const QString message = normalisedLines(request.message);
    const QString detail = normalisedLines(request.detail);
    txtTitle->setPlainText(message);
    QPalette titlePalette = txtTitle->palette();
    // The read-only memo takes the dialog's button colour as its background.
    titlePalette.setColor(QPalette::Base, palette().color(QPalette::Button));
    titlePalette.setColor(QPalette::Text, request.messageColour.isValid() ? request.messageColour
                                                                         : palette().color(QPalette::WindowText));
    txtTitle->setPalette(titlePalette);
    txtDetail->setPlainText(detail);
    // An empty detail stays hidden and counts as zero lines in the sizing below.
    txtDetail->setVisible(!detail.isEmpty());

    // Buttons and results.
    const bool withCancel = DialogType == Question || DialogType == YesNoCancel;
    QString okCaption = TranslateText(request.okCaption.isEmpty() ? QStringLiteral("确定") : request.okCaption);
    btnOK->setText(okCaption + QStringLiteral(" (Enter)"));
    // The hot image is always the next index after the normal one, e.g. 16 and 17 by default.
    const int okImage = request.okImageIndex < 0 ? 16 : request.okImageIndex;
    btnOK->setIcon(buttonIcon(okImage, okImage + 1));
    btnOK->setVisible(true);
    btnOK->setEnabled(true);
    btnCancel->setVisible(withCancel);
    btnCancel->setEnabled(true);
    // YesNoCancel starts at "-1", so closing without either button (Esc or the window's close)
    // returns "-1". All other types start empty, and only Question's OK changes that.
    if (DialogType == YesNoCancel) {
        ReturnResult = QStringLiteral("-1");
        btnCancel->setText(TranslateText("否") + QStringLiteral(" (N)"));
    } else {
        ReturnResult.clear();
        btnCancel->setText(TranslateText("取消") + QStringLiteral(" (Esc)"));
    }

    // Sizes.
    const int detailLines = detail.isEmpty() ? 0 : int(detail.split(u'\n').size());
    // First pass: the layout for a single title line gives the title width. The wrapped line count
    // at that width then decides the final layout.
    MessageDialogLayout first = messageDialogLayout(1, detailLines, withCancel);
    const int titleLines = wrappedLines(message, txtTitle->font(), first.titleRect.width());
    m_layout = messageDialogLayout(titleLines, detailLines, withCancel);
    setFixedSize(m_layout.width, m_layout.clientHeight);
    pnlTop->setGeometry(0, 0, m_layout.width, m_layout.topPanelHeight);
    txtTitle->setGeometry(m_layout.titleRect);
    txtDetail->setGeometry(0, m_layout.topPanelHeight, m_layout.width, m_layout.detailHeight);
    pnlBottom->setGeometry(0, m_layout.topPanelHeight + m_layout.detailHeight, m_layout.width,
                           m_layout.bottomPanelHeight);
    // Every button shows its whole caption: a longer one widens, the row stays centred and the
    // dialog grows when the row does not fit.
    QRect ok = m_layout.okRect;
    ok.setWidth(std::max(ok.width(), btnOK->sizeHint().width() + 16));
    QRect cancel = m_layout.cancelRect;
    if (withCancel) {
        cancel.setWidth(std::max(cancel.width(), btnCancel->sizeHint().width() + 16));
        // right() is inclusive, so this is the number of empty pixels between the buttons. For
        // example, okRect spanning 100..199 and cancelRect starting at 210 give a gap of 10.
        const int gap = m_layout.cancelRect.left() - m_layout.okRect.right() - 1;
        const int row = ok.width() + gap + cancel.width();
        // Keeps 8 pixels on each side. Only the width grows: the panels and the detail memo widen,
        // but titleRect does not, so the title keeps the wrap it was measured with.
        if (row + 16 > m_layout.width) {
            m_layout.width = row + 16;
            setFixedSize(m_layout.width, m_layout.clientHeight);
            pnlTop->resize(m_layout.width, pnlTop->height());
            txtDetail->resize(m_layout.width, txtDetail->height());
            pnlBottom->resize(m_layout.width, pnlBottom->height());
        }
        // Centres the whole row. For example, width 400 and row 300 put OK at x 50 and Cancel at
        // 50 + OK's width + gap.
        ok.moveLeft((m_layout.width - row) / 2);
        cancel.moveLeft(ok.right() + 1 + gap);
    } else {
        ok.moveLeft((m_layout.width - ok.width()) / 2);
    }
    btnOK->setGeometry(ok);
    if (withCancel)
        btnCancel->setGeometry(cancel);

    // Icon of the type.
    imgHint->setVisible(DialogType == Information);
    imgAsk->setVisible(DialogType == Question);
    imgError->setVisible(DialogType == Error);
    for (QLabel *icon : {imgHint, imgAsk, imgError})
        icon->setGeometry(m_layout.iconRect);
}

QString TfrmMessageDialog::run(const Request &request)
{
    // Hides a dialog that is still showing so exec starts from a fresh show.
    if (isVisible())
        hide();
    prepare(request);
    // The pointer is restored after exec only if showEvent's delayed move really happened and the
    // pointer is not already back in place.
    m_pointerBefore = QCursor::pos();
    m_pointerMoved = false;
    exec();
    if (m_pointerMoved && QCursor::pos() != m_pointerBefore)
        QCursor::setPos(m_pointerBefore);
    return ReturnResult;
}

void TfrmMessageDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The timer is stopped again in hideEvent, so it runs only while the dialog is showing.
    if (SecondsCountdown > 0)
        Timer1->start();
    btnOK->setFocus();
    // Bring the pointer to OK once the dialog is painted.
    RunAfterDelay(10, this, [this] {
        if (!isVisible())
            return;
        QCursor::setPos(btnOK->mapToGlobal(btnOK->rect().center()));
        m_pointerMoved = true;
    });
}

void TfrmMessageDialog::hideEvent(QHideEvent *event)
{
    // Every way of closing passes here (OK, cancel, Esc, window close), so no tick can fire after
    // the dialog is gone.
    Timer1->stop();
    QDialog::hideEvent(event);
}

void TfrmMessageDialog::countdownTick()
{
    // The counter drops before it is shown, so a count of 5 first shows "(4s)". At zero the plain
    // caption returns, the timer stops, and the click goes through okClicked.
    --SecondsCountdown;
    btnOK->setText(TranslateText("确定") + QStringLiteral(" (") + QString::number(SecondsCountdown) + QStringLiteral("s)"));
    if (SecondsCountdown < 1) {
        btnOK->setText(TranslateText("确定"));
        Timer1->stop();
        btnOK->click();
    }
}

void TfrmMessageDialog::okClicked()
{
    // Ignores clicks that come from the countdown or the key handler while OK is hidden or
    // disabled.
    if (!btnOK->isVisible() || !btnOK->isEnabled())
        return;
    Timer1->stop();
    btnOK->setText(TranslateText("确定"));
    // Information and Error keep the empty result that prepare set.
    if (DialogType == Question)
        ReturnResult = QStringLiteral("6");
    else if (DialogType == YesNoCancel)
        ReturnResult = QStringLiteral("1");
    accept();
}

void TfrmMessageDialog::cancelClicked()
{
    if (!btnCancel->isVisible() || !btnCancel->isEnabled())
        return;
    // Question's cancel leaves ReturnResult empty.
    if (DialogType == YesNoCancel)
        ReturnResult = QStringLiteral("0");
    reject();
}

bool TfrmMessageDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtDetail && event->type() == QEvent::FocusIn)
        RunAfterDelay(0, txtDetail, [this] { txtDetail->selectAll(); });
    return QDialog::eventFilter(watched, event);
}

}
