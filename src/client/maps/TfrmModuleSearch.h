#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;

namespace tessaro {

// "搜索【模块】": picks one of the visible business modules (number above 9999, module type
// number at most 10) by typing part of its name or code.
class TfrmModuleSearch : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmModuleSearch(QWidget *parent = nullptr);

    QLineEdit *edtSearch = nullptr;
    QListWidget *lstModules = nullptr;

    // The chosen module number; 0 when cancelled.
    static int choose(QWidget *parent);
    int chosenModuleNo() const;

private:
    void filter(const QString &text);
};

}
