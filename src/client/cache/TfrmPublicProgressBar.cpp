/*
 * Shows a modal progress window for long loads: begin sets the range and base caption, each step
 * moves one unit and rewrites the caption, and end fills the bar and closes. Begin and step pump
 * the event loop without user input, so the window repaints while the caller keeps working on the
 * same thread.
 */
#include "client/cache/TfrmPublicProgressBar.h"

#include "client/windows/base/TranslateText.h"

#include <QCoreApplication>

namespace tessaro::cache {

TfrmPublicProgressBar::TfrmPublicProgressBar(QWidget *parent)
    : QProgressDialog(parent)
{
    setObjectName(QStringLiteral("frmPublicProgressBar"));
    setWindowTitle(TranslateText("进度条"));
    setCancelButton(nullptr);
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(0);
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(420);
}

void TfrmPublicProgressBar::begin(const QString &title, int maximum, int position)
{
    m_baseCaption = title;
    setMinimum(0);
    setMaximum(std::max(0, maximum));
    // A negative maximum becomes 0 and the start position is clamped into the range; for example,
    // begin(title, 5, 9) starts at 5.
    setValue(std::clamp(position, 0, std::max(0, maximum)));
    setWindowTitle(m_baseCaption);
    setLabelText(m_baseCaption);
    show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmPublicProgressBar::step(const QString &text)
{
    const int position = std::min(value() + 1, maximum());
    setValue(position);
    const QString caption = m_baseCaption + u' ' + QString::number(position) + QStringLiteral(" / ")
        + QString::number(maximum()) + u' ' + TranslateText(text);
    setWindowTitle(caption);
    setLabelText(caption);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmPublicProgressBar::end()
{
    setValue(maximum());
    close();
}

}
