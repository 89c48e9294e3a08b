#pragma once

#include "client/windows/base/TfrmBase.h"
#include "core/data/DataSet.h"

class QLineEdit;
class QPushButton;

namespace tessaro {

class TDBGrid;

// A small sample of goods rows in Chinese (code, name, colour, size, quantity, unit price, amount,
// finish ratio in percent, date), used by the gallery window and the grid tests.
DataSet makeGalleryDataSet();

// The gallery: a window that shows the window foundation at work without a server — a toolbar
// with hot-key captions, a pair of date edits with the quick range button, and a grid over the
// sample goods with two-level titles, footers, sort markers, an edit button, a painted ratio
// column and the search bar.
class TfrmGallery : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmGallery(QWidget *parent = nullptr);

    TDBGrid *grid() const { return m_grid; }
    QLineEdit *beginDateEdit() const { return m_begin; }
    QLineEdit *endDateEdit() const { return m_end; }

private:
    DataSet m_data;
    TDBGrid *m_grid;
    QLineEdit *m_begin;
    QLineEdit *m_end;
};

// `tessaro --screenshot FILE --gallery`: writes the gallery window to FILE, the message dialog to
// FILE-message.png and the quick date-range chooser to FILE-dates.png. Returns the process exit
// code (0 when every file was written).
int RunGalleryScreenshots(const QString &fileName);

}
