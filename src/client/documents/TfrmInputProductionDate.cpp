/*
 * Asks for a production date and keeps an expiration date exactly ShelfLifeDays later, with each
 * date edit moving the other one. m_updating stops the two dateChanged handlers from echoing each
 * other. follow sets a disabled slider to the number of days from the production date to m_today,
 * held within 0 to the shelf life. Return, Enter and Space confirm with IsOK set.
 */
#include "client/documents/TfrmInputProductionDate.h"

#include "client/windows/base/TranslateText.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace tessaro {

TfrmInputProductionDate::TfrmInputProductionDate(int shelfLifeDays, const QDate &today, QWidget *parent)
    : QDialog(parent), ShelfLifeDays(std::max(shelfLifeDays, 0)), m_today(today)
{
    setObjectName(QStringLiteral("frmInputProductionDate"));
    setWindowTitle(TranslateText("请输入") + QStringLiteral("【") + TranslateText("生产日期") + QStringLiteral("】"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    lblDays = new QLabel(QString::number(ShelfLifeDays), this);
    form->addRow(TranslateText("保质期（天）:"), lblDays);
    dtpProductionDate = new QDateEdit(this);
    dtpExpirationDate = new QDateEdit(this);
    for (QDateEdit *d : {dtpProductionDate, dtpExpirationDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    form->addRow(TranslateText("生产日期"), dtpProductionDate);
    form->addRow(TranslateText("到期日期"), dtpExpirationDate);
    layout->addLayout(form);
    trbDays = new QSlider(Qt::Horizontal, this);
    trbDays->setRange(0, ShelfLifeDays);
    trbDays->setEnabled(false);
    layout->addWidget(trbDays);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        IsOK = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Without the guard, setting the expiration date would fire its own handler and set the
    // production date back again.
    connect(dtpProductionDate, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        if (m_updating)
            return;
        m_updating = true;
        dtpExpirationDate->setDate(d.addDays(ShelfLifeDays));
        m_updating = false;
        follow();
    });
    // Moving the expiration date one day later moves the production date one day later as well.
    connect(dtpExpirationDate, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        if (m_updating)
            return;
        m_updating = true;
        dtpProductionDate->setDate(d.addDays(-ShelfLifeDays));
        m_updating = false;
        follow();
    });
    setProductionDate(today);
}

QDate TfrmInputProductionDate::productionDate() const
{
    return dtpProductionDate->date();
}

QDate TfrmInputProductionDate::expirationDate() const
{
    return dtpExpirationDate->date();
}

void TfrmInputProductionDate::setProductionDate(const QDate &date)
{
    // Setting a date equal to the current one emits no dateChanged, so the expiration date and the
    // slider are also set explicitly below to cover that case.
    dtpProductionDate->setDate(date);
    m_updating = true;
    dtpExpirationDate->setDate(date.addDays(ShelfLifeDays));
    m_updating = false;
    follow();
}

void TfrmInputProductionDate::setExpirationDate(const QDate &date)
{
    // Not guarded, so the expiration handler moves the production date and updates the slider; an
    // unchanged date does nothing.
    dtpExpirationDate->setDate(date);
}

void TfrmInputProductionDate::follow()
{
    // Example: with a shelf life of 30 days, a production date 10 days before today gives 10, a
    // future date gives 0, and a date 40 days back gives 30.
    trbDays->setValue(int(std::clamp<qint64>(productionDate().daysTo(m_today), 0, ShelfLifeDays)));
}

void TfrmInputProductionDate::keyPressEvent(QKeyEvent *event)
{
    // Space confirms as well; every other key, including Esc, goes to QDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        IsOK = true;
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}
