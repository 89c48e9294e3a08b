/*
 * Shows and stores a picture held in a dataset cell, raw in a blob column or as base64 text in a
 * text column. PictureBytes reads either form back for display. A click on the 32 x 32 box asks
 * for a file; loadPictureFile checks its extension against the field's FileType list, reads the
 * whole file, stores it in the column's form, reports the write and redisplays.
 */
#include "client/windows/controls/edit/TImageFieldControl.h"

#include "client/windows/controls/FieldControlHooks.h"
#include "client/windows/controls/TDataSource.h"
#include "client/windows/controls/widgets/TPictureBox.h"
#include "core/data/DataSet.h"
#include "core/metadata/ModuleFieldClass.h"

#include <QFile>
#include <QFileInfo>

namespace tessaro {

QByteArray PictureBytes(const DataSet &ds, int row, int column)
{
    // A NULL cell, and any kind other than blob or text, gives empty bytes.
    if (ds.isNull(row, column))
        return QByteArray();
    switch (ds.kind(column)) {
    case FieldKind::Blob: return ds.blob(row, column);
    // Base64 text is pure ASCII, so the Latin-1 conversion keeps every character before decoding.
    case FieldKind::Text: return QByteArray::fromBase64(ds.text(row, column).toLatin1());
    default: return QByteArray();
    }
}

TImageFieldControl::TImageFieldControl(const TModuleFieldClass &field, QWidget *panel)
    : TEditFieldControl(field, panel)
{
}

void TImageFieldControl::buildEditInputs(FieldBuildContext &ctx)
{
    m_box = new TPictureBox(ctx.panel);
    m_box->setGeometry(ctx.left, ctx.top, 32, 32);
    registerInput(m_box, ctx);
    connect(m_box, &TPictureBox::clicked, this, [this] {
        // Clicks are ignored when read-only, and a cancelled dialog (empty name) stores nothing.
        if (isReadOnly())
            return;
        const QString file = ChoosePictureFile(m_box, allowedExtensions());
        if (!file.isEmpty())
            loadPictureFile(file);
    });
}

QStringList TImageFieldControl::allowedExtensions() const
{
    QStringList out;
    // Entries are trimmed, lowercased and stripped of one leading dot; e.g. " .JPG, png,," gives
    // "jpg" and "png", while a lone "." is dropped.
    for (const QString &e : field().FileType.split(u',', Qt::SkipEmptyParts)) {
        QString t = e.trimmed().toLower();
        if (t.startsWith(u'.'))
            t.remove(0, 1);
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

bool TImageFieldControl::loadPictureFile(const QString &fileName)
{
    // The suffix is lowercased, so "photo.PNG" matches "png"; an empty FileType list refuses every
    // file, and a file without a suffix never matches.
    if (isReadOnly() || !allowedExtensions().contains(QFileInfo(fileName).suffix().toLower()))
        return false;
    const int c = column();
    if (c < 0 || !dataSource()->hasRow())
        return false;
    DataSet &ds = *dataSource()->dataSet();
    const FieldKind kind = ds.kind(c);
    // Only blob and text columns can hold the picture; any other kind refuses before the file is
    // opened.
    if (kind != FieldKind::Blob && kind != FieldKind::Text)
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // A blob gets the bytes as read, a text column their base64 form; a refused set returns false
    // without reporting a write.
    const bool stored = kind == FieldKind::Blob ? ds.setBlob(dataSource()->row(), c, bytes)
                                                : ds.setText(dataSource()->row(), c, QString::fromLatin1(bytes.toBase64()));
    if (!stored)
        return false;
    written(c);
    display();
    return true;
}

void TImageFieldControl::display()
{
    if (!m_box)
        return;
    const int c = column();
    // With no bound column or no current row the box is cleared with empty bytes.
    m_box->setPictureBytes(c >= 0 && dataSource()->hasRow() ? PictureBytes(*dataSource()->dataSet(), dataSource()->row(), c)
                                                            : QByteArray());
}

}
