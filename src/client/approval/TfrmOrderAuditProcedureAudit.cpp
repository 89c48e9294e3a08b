/*
 * Shows a document's approval steps as cards and lets the logged-in employee act on them. prepare
 * binds the single dialog instance to a document window. repaintSteps copies that window's steps
 * into `steps`, lays out one TApprovalCard per step with its arrow and approved mark, and tags the
 * current step. It shows the approve and reject controls only to the current step's auditor while
 * the document is unaudited. Approve, reject and cancel share act, which calls the server,
 * refreshes the document window and the pending count, then closes or repaints. The edit button
 * hands the document to the step editor, and the record link shows the approval history in a grid.
 */
#include "client/approval/TfrmOrderAuditProcedureAudit.h"

#include "client/app/LoginState.h"
#include "client/app/Modules.h"
#include "client/approval/ApprovalSteps.h"
#include "client/approval/PendingApprovals.h"
#include "client/approval/TfrmOrderAuditProcedureEdit.h"
#include "client/approval/TfrmShowDataGrid.h"
#include "client/documents/TfrmBaseOrder.h"
#include "client/remote/HintTable.h"
#include "client/remote/ServerConnection.h"
#include "client/remote/ServerMethodWrappers.h"
#include "client/windows/base/ClickLabel.h"
#include "client/windows/base/TranslateText.h"
#include "client/windows/messages/MessageOperations.h"
#include "core/data/Packet.h"
#include "core/metadata/ModuleClass.h"
#include "core/metadata/ModuleRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessaro {

namespace {

constexpr int ClientWidth = 1120;
constexpr int OperatingHeight = 160;
const QColor ApprovedColour(0xC0, 0xFF, 0xC0);   // colour value 12648384
const QColor PendingColour(0xC8, 0xC8, 0xC8);    // colour value 13158600

// QPointer turns null when the dialog is destroyed, so instance() builds a new one and exists()
// reports false.
QPointer<TfrmOrderAuditProcedureAudit> &slot()
{
    static QPointer<TfrmOrderAuditProcedureAudit> form;
    return form;
}

QPixmap approvedMark()
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(0, 160, 60));
    g.setPen(Qt::NoPen);
    g.drawEllipse(1, 1, 30, 30);
    g.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.drawPolyline(QPolygonF({QPointF(8, 16.5), QPointF(14, 22.5), QPointF(24, 10)}));
    return p;
}

QPixmap employeeIcon()
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(70, 110, 160));
    g.drawEllipse(10, 3, 12, 12);
    g.drawRoundedRect(QRectF(5, 17, 22, 13), 6, 6);
    return p;
}

// `down` is used for the last card of a row, whose next card starts the next line; otherwise the
// arrow points right toward the next card.
QPixmap arrowIcon(bool down)
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(90, 90, 90), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (down) {
        g.drawLine(16, 4, 16, 27);
        g.drawPolyline(QPolygonF({QPointF(8, 19), QPointF(16, 27), QPointF(24, 19)}));
    } else {
        g.drawLine(4, 16, 27, 16);
        g.drawPolyline(QPolygonF({QPointF(19, 8), QPointF(27, 16), QPointF(19, 24)}));
    }
    return p;
}

// The same rule as the step functions use: the login state's line break, else CR LF.
QString br()
{
    const QString &b = loginState().LineBreak;
    return b.isEmpty() ? QStringLiteral("\r\n") : b;
}

}

TApprovalCard::TApprovalCard(QWidget *parent) : QFrame(parent)
{
    // The card paints only a rounded shape, so the background must be translucent for the corners
    // to show the area behind.
    setAttribute(Qt::WA_TranslucentBackground);
}

void TApprovalCard::setApproved(bool approved)
{
    m_approved = approved;
    update();
}

// The whole card is one rounded rectangle of radius 32, green when approved and grey when pending.
// The half-pixel inset keeps the antialiased edge inside the widget.
void TApprovalCard::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 32, 32);
    g.fillPath(path, m_approved ? ApprovedColour : PendingColour);
}

TfrmOrderAuditProcedureAudit *TfrmOrderAuditProcedureAudit::instance()
{
    if (!slot())
        slot() = new TfrmOrderAuditProcedureAudit();
    return slot();
}

bool TfrmOrderAuditProcedureAudit::exists()
{
    return !slot().isNull();
}

TfrmOrderAuditProcedureAudit::TfrmOrderAuditProcedureAudit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOrderAuditProcedureAudit"));
    resize(ClientWidth, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    OperatingPanel = new QWidget(this);
    OperatingPanel->setObjectName(QStringLiteral("OperatingPanel"));
    OperatingPanel->setFixedHeight(OperatingHeight);
    layout->addWidget(OperatingPanel);

    // The kind label takes its caption from the registry field AuditProcedureTypeName when one
    // exists, with the last match winning; otherwise it uses the default caption.
    const ModuleRegistry *registry = CurrentModuleRegistry();
    QString kindCaption = QStringLiteral("审批类型");
    if (registry)
        for (const auto &f : registry->approvalProcedureFields())
            if (f->FieldName == QLatin1String("AuditProcedureTypeName"))
                kindCaption = f->FieldCaption;
    AuditProcedureTypeControlLabel = new QLabel(TranslateText(kindCaption), OperatingPanel);
    AuditProcedureTypeControlLabel->setGeometry(16, 16, 96, 28);
    AuditProcedureTypeControl = new QLineEdit(OperatingPanel);
    AuditProcedureTypeControl->setObjectName(QStringLiteral("AuditProcedureTypeControl"));
    AuditProcedureTypeControl->setReadOnly(true);
    AuditProcedureTypeControl->setGeometry(112, 16, 200, 28);
    NotesControlLabel = new QLabel(TranslateText("注意事项"), OperatingPanel);
    NotesControlLabel->setGeometry(16, 56, 96, 28);
    NotesControl = new QLineEdit(OperatingPanel);
    NotesControl->setObjectName(QStringLiteral("NotesControl"));
    NotesControl->setReadOnly(true);
    NotesControl->setGeometry(112, 56, 200, 28);
    NotesControl->setStyleSheet(QStringLiteral("background: palette(button);"));
    MemoRemarkLabel = new QLabel(TranslateText("审批意见"), OperatingPanel);
    MemoRemarkLabel->setGeometry(336, 16, 80, 28);
    MemoRemark = new QPlainTextEdit(OperatingPanel);
    MemoRemark->setObjectName(QStringLiteral("MemoRemark"));
    MemoRemark->setGeometry(416, 16, 320, 112);
    btnApprove = new QPushButton(TranslateText("批准"), OperatingPanel);
    btnApprove->setObjectName(QStringLiteral("btnApprove"));
    btnApprove->setGeometry(752, 16, 112, 48);
    btnReject = new QPushButton(TranslateText("驳回"), OperatingPanel);
    btnReject->setObjectName(QStringLiteral("btnReject"));
    btnReject->setGeometry(872, 16, 112, 48);
    btnCancelApprove = new QPushButton(TranslateText("取消【批准】"), OperatingPanel);
    btnCancelApprove->setObjectName(QStringLiteral("btnCancelApprove"));
    btnCancelApprove->setGeometry(752, 80, 112, 48);
    btnEditOrderAuditProcedure = new QPushButton(TranslateText("修改【审核流程】"), OperatingPanel);
    btnEditOrderAuditProcedure->setObjectName(QStringLiteral("btnEditOrderAuditProcedure"));
    btnEditOrderAuditProcedure->setGeometry(872, 80, 136, 48);
    lblAuditRecord = new TClickLabel(TranslateText("【审核】记录"), OperatingPanel);
    lblAuditRecord->setObjectName(QStringLiteral("lblAuditRecord"));
    lblAuditRecord->setStyleSheet(QStringLiteral("color: #1f4e8c; text-decoration: underline;"));
    lblAuditRecord->setCursor(Qt::PointingHandCursor);
    lblAuditRecord->setGeometry(1020, 100, 96, 24);
    for (QPushButton *b : {btnApprove, btnReject, btnCancelApprove, btnEditOrderAuditProcedure})
        b->setAutoDefault(false);
    connect(btnApprove, &QPushButton::clicked, this, [this] { btnApproveClick(); });
    connect(btnReject, &QPushButton::clicked, this, [this] { btnRejectClick(); });
    connect(btnCancelApprove, &QPushButton::clicked, this, [this] { btnCancelApproveClick(); });
    connect(btnEditOrderAuditProcedure, &QPushButton::clicked, this, [this] { btnEditOrderAuditProcedureClick(); });
    connect(lblAuditRecord, &TClickLabel::clicked, this, [this] { showHistory(); });

    ScrollContainer = new QScrollArea(this);
    ScrollContainer->setObjectName(QStringLiteral("ScrollContainer"));
    layout->addWidget(ScrollContainer);
    // Not widget-resizable, so CardArea keeps the height that repaintSteps sets from scrollRange,
    // and the scroll area scrolls it.
    ScrollContainer->setWidgetResizable(false);
    CardArea = new QWidget();
    CardArea->setObjectName(QStringLiteral("CardArea"));
    CardArea->resize(ClientWidth - 24, 16);
    ScrollContainer->setWidget(CardArea);

    // The pending tag is a child of CardArea so that it scrolls with the cards. It stays hidden
    // until a current step exists.
    ApprovalPendingControl = new QLabel(TranslateText("待审批"), CardArea);
    ApprovalPendingControl->setObjectName(QStringLiteral("ApprovalPendingControl"));
    ApprovalPendingControl->setAlignment(Qt::AlignCenter);
    ApprovalPendingControl->setStyleSheet(QStringLiteral("background: #e02020; color: white; border-radius: 12px; font-weight: bold;"));
    ApprovalPendingControl->resize(72, 24);
    ApprovalPendingControl->hide();
}

// The six lists run in parallel, so index i in each belongs to step i. They only grow;
// repaintSteps hides the cards it does not use.
void TfrmOrderAuditProcedureAudit::ensureCards(int count)
{
    // Cards are made as needed and kept; unused ones hide.
    while (RecordPanelList.size() < count) {
        const int i = int(RecordPanelList.size());
        auto *card = new TApprovalCard(CardArea);
        card->setObjectName(QStringLiteral("RecordPanel%1").arg(i + 1));
        card->resize(PanelWidth, PanelHeight);
        auto *department = new QLabel(card);
        department->setGeometry(16, 8, PanelWidth - 64, 20);
        auto *icon = new QLabel(card);
        icon->setPixmap(employeeIcon());
        icon->setGeometry(16, 32, 32, 32);
        auto *auditor = new QLabel(card);
        QFont bold = auditor->font();
        bold.setBold(true);
        bold.setPointSize(bold.pointSize() + 2);
        auditor->setFont(bold);
        auditor->setGeometry(56, 36, PanelWidth - 72, 24);
        auto *remark = new QPlainTextEdit(card);
        remark->setReadOnly(true);
        remark->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        remark->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        remark->setGeometry(16, 68, PanelWidth - 32, PanelHeight - 80);
        remark->setStyleSheet(QStringLiteral("background: rgba(255,255,255,160); border: none;"));
        // The mark and the arrow are children of CardArea, not of the card, so they can sit over
        // the card's edge and in the gap between cards.
        auto *mark = new QLabel(CardArea);
        mark->setPixmap(approvedMark());
        mark->resize(32, 32);
        auto *arrow = new QLabel(CardArea);
        arrow->resize(32, 32);
        RecordPanelList << card;
        DepartmentControlList << department;
        AuditorControlList << auditor;
        RemarkControlList << remark;
        AuditFlagControlList << mark;
        ArrowControlList << arrow;
    }
}

// Expects a document window whose document has a number, as OpenApprovalOfDocument checks. The
// remark and lastMessage are cleared so text from the previous document does not carry over.
void TfrmOrderAuditProcedureAudit::prepare(TfrmBaseOrder *orderForm)
{
    OrderForm = orderForm;
    MP = orderForm->module();
    OrderNo = orderForm->document()->orderNo();
    setWindowTitle(QStringLiteral("【") + TranslateText(MP->ModuleName) + QStringLiteral("】 ") + QString::number(OrderNo)
                   + QStringLiteral(" - ") + TranslateText("审核流程"));
    MemoRemark->clear();
    lastMessage.clear();
    repaintSteps();
}

void TfrmOrderAuditProcedureAudit::repaintSteps()
{
    if (!OrderForm)
        return;
    // Steps are copied from the document window on each call, so refreshing that window first
    // makes this show the server's state.
    steps = OrderForm->document()->steps;
    OrderAuditFlag = OrderForm->document()->isAudited();
    const int n = steps.rowCount();
    ensureCards(n);
    const int current = ApprovalSteps::currentStep(steps);
    for (int i = 0; i < RecordPanelList.size(); ++i) {
        TApprovalCard *card = RecordPanelList[i];
        const bool used = i < n;
        card->setVisible(used);
        // Marks and arrows are hidden first and shown again only for cards in use, so leftovers
        // from a longer step list disappear.
        AuditFlagControlList[i]->setVisible(false);
        ArrowControlList[i]->setVisible(false);
        if (!used)
            continue;
        const QPoint at = ApprovalSteps::cardPosition(i);
        card->move(at);
        const bool approved = ApprovalSteps::isApproved(steps, i);
        card->setApproved(approved);
        DepartmentControlList[i]->setText(ApprovalSteps::textOf(steps, i, "AuditorDepartmentName"));
        AuditorControlList[i]->setText(ApprovalSteps::textOf(steps, i, "AuditorName"));
        QString comment = ApprovalSteps::cardComment(steps, i);
        // cardComment opens every event with a line break; the first one is dropped so the text
        // starts at the top of the box.
        if (comment.startsWith(br()))
            comment = comment.mid(br().size());
        RemarkControlList[i]->setPlainText(comment);
        // The mark sits on the card's top-right corner, 24 pixels in from the right edge and 8
        // pixels above the top.
        AuditFlagControlList[i]->move(at.x() + PanelWidth - 24, at.y() - 8);
        AuditFlagControlList[i]->setVisible(approved);
        AuditFlagControlList[i]->raise();
        // Arrows go only between steps. Card i = 3 ends a row, so its arrow points down from x +
        // 96, y + 120. Other arrows sit at x + 232 in the 48-pixel gap, where 232 + 32 = 264 is
        // still before the next card at 272.
        if (i < n - 1) {
            const bool rowEnd = (i + 1) % PanelCountPerRow == 0;
            QLabel *arrow = ArrowControlList[i];
            arrow->setPixmap(arrowIcon(rowEnd));
            arrow->move(rowEnd ? QPoint(at.x() + PanelWidth / 2 - 16, at.y() + PanelHeight - 8)
                               : QPoint(at.x() + PanelWidth + 8, at.y() + PanelHeight / 2 - 16));
            arrow->setVisible(true);
            arrow->raise();
        }
    }
    // A fixed height lets the non-resizing scroll area scroll over every line of cards.
    CardArea->setFixedHeight(ApprovalSteps::scrollRange(n));
    if (current >= 0) {
        const QPoint at = ApprovalSteps::cardPosition(current);
        ApprovalPendingControl->move(at.x() + PanelWidth - 64, at.y() - 8);
        ApprovalPendingControl->show();
        ApprovalPendingControl->raise();
    } else {
        ApprovalPendingControl->hide();
    }

    const int me = loginState().EmployeeNo;
    // isCurrentApprover is true only when a current step exists, so `current` is at least 0 inside
    // the block below.
    const bool mine = !OrderAuditFlag && ApprovalSteps::isCurrentApprover(steps, me);
    for (QWidget *w : {static_cast<QWidget *>(AuditProcedureTypeControlLabel), static_cast<QWidget *>(AuditProcedureTypeControl),
                       static_cast<QWidget *>(NotesControlLabel), static_cast<QWidget *>(NotesControl),
                       static_cast<QWidget *>(MemoRemarkLabel), static_cast<QWidget *>(MemoRemark),
                       static_cast<QWidget *>(btnApprove), static_cast<QWidget *>(btnReject)})
        w->setVisible(mine);
    if (mine) {
        const QString kind = ApprovalSteps::textOf(steps, current, "AuditProcedureTypeName");
        AuditProcedureTypeControl->setText(kind);
        const QString colourText = ApprovalSteps::textOf(steps, current, "BackgroundColor");
        if (!colourText.isEmpty()) {
            // The stored colour text is converted from its byte order to RGB, and the text colour
            // is picked by lightness. Without a colour the style is cleared so the previous step's
            // colour does not remain.
            const QColor back = QColor::fromRgb(ApprovalSteps::rgbOfColourValue(colourText.toLongLong()));
            const QColor text = back.lightness() < 128 ? Qt::white : Qt::black;
            AuditProcedureTypeControl->setStyleSheet(QStringLiteral("background: %1; color: %2;").arg(back.name(), text.name()));
        } else {
            AuditProcedureTypeControl->setStyleSheet(QString());
        }
        // The approve button takes the step kind's name as its caption, falling back to "批准". act
        // later puts that caption into the success message.
        btnApprove->setText(kind.isEmpty() ? TranslateText("批准") : kind);
        NotesControl->setText(ApprovalSteps::textOf(steps, current, "Remark"));
    }
    // The cancel button is shown only to the last approved step's auditor; the edit button is
    // shown whenever the document is unaudited.
    btnCancelApprove->setVisible(ApprovalSteps::canCancel(steps, me, OrderAuditFlag));
    btnEditOrderAuditProcedure->setVisible(!OrderAuditFlag);
}

bool TfrmOrderAuditProcedureAudit::act(QPushButton *button, int (*call)(int, qint64, int, const QString &), bool closeAfter)
{
    // Refuses when no module is bound or the button is hidden, so a direct call cannot run an
    // action the window does not offer.
    if (!MP || !button->isVisible())
        return false;
    const QString caption = button->text();
    const int code = call(MP->ModuleNo, OrderNo, loginState().EmployeeNo, MemoRemark->toPlainText().trimmed());
    // A non-zero code is an error. Its hint text is shown only when the connection reports that
    // the call itself went through; for a failed call nothing more is shown here.
    if (code != 0) {
        if (remote::clientDataConnection().lastStatus() == remote::CallStatus::Ok) {
            lastMessage = TranslateText(remote::HintTextOf(code));
            ShowErrorMessage(lastMessage);
        }
        return false;
    }
    lastMessage = caption + QStringLiteral("：") + TranslateText("成功。");
    ShowTimedInfoShort(lastMessage);
    // On success the document window is refreshed before the repaint, so repaintSteps reads the
    // new steps.
    if (OrderForm)
        OrderForm->btnRefreshClick();
    RefreshMyPendingApprovals();
    if (closeAfter)
        close();
    else
        repaintSteps();
    return true;
}

bool TfrmOrderAuditProcedureAudit::btnApproveClick()
{
    return act(btnApprove, &remote::InterfaceOrderAuditProcedure_Approve, true);
}

bool TfrmOrderAuditProcedureAudit::btnRejectClick()
{
    return act(btnReject, &remote::InterfaceOrderAuditProcedure_Reject, true);
}

namespace {
// Adapts the cancel call to act's signature; the remark is not sent for a cancel.
int cancelApprove(int moduleNo, qint64 orderNo, int operatorNo, const QString &)
{
    return remote::InterfaceOrderAuditProcedure_CancelApprove(moduleNo, orderNo, operatorNo);
}
}

bool TfrmOrderAuditProcedureAudit::btnCancelApproveClick()
{
    // The window stays open after a cancel, and the repaint shows the withdrawn approval.
    return act(btnCancelApprove, &cancelApprove, false);
}

void TfrmOrderAuditProcedureAudit::btnEditOrderAuditProcedureClick()
{
    if (!OrderForm || OrderAuditFlag)
        return;
    // The document is refreshed before the editor prepares, so the editor starts from the server's
    // current steps; this window closes before the editor shows.
    OrderForm->btnRefreshClick();
    TfrmOrderAuditProcedureEdit *editor = TfrmOrderAuditProcedureEdit::instance();
    editor->prepare(OrderForm);
    close();
    editor->show();
    editor->raise();
    editor->activateWindow();
}

void TfrmOrderAuditProcedureAudit::showHistory()
{
    if (!MP)
        return;
    DataSet records;
    const QByteArray packet = remote::InterfaceGetOrderAuditProcedureRecordData(MP->ModuleNo, OrderNo);
    // A failed call or a decoding error shows nothing.
    if (packet.isEmpty() || !decodePacket(packet, records).isEmpty())
        return;
    QList<const TModuleFieldClass *> fields;
    // The grid's columns come from the registry's approval record fields, and the list stays empty
    // when there is no registry.
    if (const ModuleRegistry *r = CurrentModuleRegistry())
        for (const auto &f : r->approvalRecordFields())
            fields << f.get();
    TfrmShowDataGrid::instance()->showData(TranslateText("【审核】记录"), records, fields, false);
}

}
