/*
 * Writes a text snapshot of the visible GUI for an outside driver. WindowProbeText writes a window
 * line for each visible top-level widget, then one line for each visible descendant that belongs
 * to that window, and ends with a focus line. InstallWindowProbe runs only when the environment
 * variable is set. It starts a single 200 ms timer that rewrites the file through QSaveFile. The
 * line helper cleans each field and joins the fields with tabs; callers chop its newline so they
 * can append the place columns.
 */
#include "client/windows/base/WindowProbe.h"

#include "client/windows/base/ClickLabel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTableView>
#include <QTimer>

namespace tessaro {

namespace {

QString clean(QString text)
{
    // Tabs and line breaks become blanks, so a text cannot split a field or a line of the
    // tab-separated format.
    text.replace(u'\t', u' ');
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

QString place(const QWidget *w)
{
    // The place is the widget's top-left corner mapped to screen coordinates, followed by its
    // width and height.
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return QStringLiteral("%1\t%2\t%3\t%4").arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height());
}

QString line(std::initializer_list<QString> parts)
{
    QStringList cleaned;
    for (const QString &p : parts)
        cleaned << clean(p);
    return cleaned.join(u'\t') + u'\n';
}

void describeWindow(QWidget *window, QString &out)
{
    out += line({QStringLiteral("window"), window->objectName(), QString::fromLatin1(window->metaObject()->className()),
                 window->isActiveWindow() ? QStringLiteral("1") : QStringLiteral("0"),
                 window->isModal() ? QStringLiteral("1") : QStringLiteral("0"), window->windowTitle()})
               .chopped(1)
        + u'\t' + place(window) + u'\n';
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Hidden widgets are skipped, and so are widgets inside a nested top-level window; such
        // windows are listed on their own as top-level widgets.
        if (!w->isVisible() || w->window() != window)
            continue;
        const QString name = w->objectName();
        const QString cls = QString::fromLatin1(w->metaObject()->className());
        // The checks run in a fixed order: buttons, click labels, line inputs, combo boxes, item
        // views, then message memos. A widget that matches none of them produces no line.
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            out += line({QStringLiteral("button"), name, cls, b->text()}).chopped(1) + u'\t' + place(w) + u'\n';
        } else if (auto *l = qobject_cast<TClickLabel *>(w)) {
            out += line({QStringLiteral("link"), name, cls, l->text()}).chopped(1) + u'\t' + place(w) + u'\n';
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // A line edit inside a combo box is skipped, because the combo box reports its current
            // text itself.
            if (qobject_cast<QComboBox *>(e->parentWidget()))
                continue;
            // Inputs with any echo mode other than Normal report an empty text.
            const QString text = e->echoMode() == QLineEdit::Normal ? e->text() : QString();
            out += line({QStringLiteral("input"), name, cls, text}).chopped(1) + u'\t' + place(w) + u'\t'
                + clean(e->placeholderText()) + u'\n';
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            out += line({QStringLiteral("input"), name, cls, c->currentText()}).chopped(1) + u'\t' + place(w) + u'\t'
                + clean(c->placeholderText()) + u'\n';
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            const QModelIndex current = view->currentIndex();
            // A view with no current cell, or with no model, produces no line. Hidden columns of a
            // table view are left out of the joined cells.
            if (!current.isValid() || !view->model())
                continue;
            auto *table = qobject_cast<QTableView *>(view);
            QStringList cells;
            for (int column = 0; column < view->model()->columnCount(); ++column) {
                if (table && table->isColumnHidden(column))
                    continue;
                cells << view->model()->index(current.row(), column).data().toString();
            }
            // A row line has no class field. Its place is the viewport's, so it covers only the
            // rows' area.
            out += QStringLiteral("row\t") + clean(name) + u'\t' + place(view->viewport()) + u'\t'
                + clean(cells.join(QStringLiteral(" | "))) + u'\n';
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w);
                   memo && memo->isReadOnly() && window->objectName() == QLatin1String("frmMessageDialog")) {
            out += line({QStringLiteral("message"), memo->toPlainText()});
        }
    }
}

}

QString WindowProbeText()
{
    QString out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isWindow())
            describeWindow(w, out);
    }
    QWidget *focus = QApplication::focusWidget();
    out += line({QStringLiteral("focus"), focus ? focus->objectName() : QString(),
                 focus ? QString::fromLatin1(focus->metaObject()->className()) : QString()});
    return out;
}

void InstallWindowProbe()
{
    const QString file = qEnvironmentVariable("TESSARO_WINDOW_PROBE");
    if (file.isEmpty() || !qApp)
        return;
    // The static timer makes any later call return without starting a second timer.
    static QTimer *timer = nullptr;
    if (timer)
        return;
    timer = new QTimer(qApp);
    timer->setInterval(200);
    QObject::connect(timer, &QTimer::timeout, qApp, [file] {
        QSaveFile out(file);
        // If the file cannot be opened, this tick is skipped. commit replaces the old file with
        // the whole new text in one step.
        if (!out.open(QIODevice::WriteOnly))
            return;
        out.write(WindowProbeText().toUtf8());
        out.commit();
    });
    timer->start();
}

}
