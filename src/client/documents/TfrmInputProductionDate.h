#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;
class QSlider;

namespace tessaro {

// Asks for the production date of goods with a shelf life: the production date starts at today,
// the expiration date follows it by the shelf-life days and the other way round; the bar shows the
// days from the production date to the server's date. Enter confirms, Esc cancels.
class TfrmInputProductionDate : public QDialog
{
    Q_OBJECT
public:
    TfrmInputProductionDate(int shelfLifeDays, const QDate &today, QWidget *parent = nullptr);

    QDate productionDate() const;
    QDate expirationDate() const;
    void setProductionDate(const QDate &date);
    void setExpirationDate(const QDate &date);

    int ShelfLifeDays = 0;
    bool IsOK = false;
    QDateEdit *dtpProductionDate = nullptr;
    QDateEdit *dtpExpirationDate = nullptr;
    QSlider *trbDays = nullptr;
    QLabel *lblDays = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void follow();

    QDate m_today;
    bool m_updating = false;
};

}
