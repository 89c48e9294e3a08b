#pragma once

#include "client/cache/LoadProgress.h"

#include <QProgressDialog>

namespace tessaro::cache {

// The progress window of long loads: a small window with one progress bar, no cancel button.
// begin() shows it with the title as BaseCaption; every step() advances the bar by one and sets
// the caption to BaseCaption + " " + position + " / " + maximum + " " + the translated step text;
// end() fills the bar and closes the window.
class TfrmPublicProgressBar : public QProgressDialog, public LoadProgress
{
public:
    explicit TfrmPublicProgressBar(QWidget *parent = nullptr);

    void begin(const QString &title, int maximum, int position = 0) override;
    void step(const QString &text) override;
    void end() override;

    QString BaseCaption() const { return m_baseCaption; }

private:
    QString m_baseCaption;
};

}
