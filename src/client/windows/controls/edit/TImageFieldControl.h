#pragma once

#include "client/windows/controls/TFieldControl.h"

namespace tessaro {

class DataSet;
class TPictureBox;

// The picture bytes of a cell: a blob as it is, a text as base64; empty for NULL.
QByteArray PictureBytes(const DataSet &dataSet, int row, int column);

// "Image" in edit mode: a 32 x 32 picture of the field's bytes. A click asks for a picture file;
// a file whose extension is in the field's FileType (a comma list, e.g. "jpg,png") is stored in
// the field, any other is ignored. A blob field holds the file's bytes, a text field (the system
// data has no blob type) their base64 text.
class TImageFieldControl : public TEditFieldControl
{
    Q_OBJECT
public:
    TImageFieldControl(const TModuleFieldClass &field, QWidget *panel);

    TPictureBox *pictureBox() const { return m_box; }

    void display() override;
    // Loads a picture file into the field; false when its extension is not allowed, it cannot be
    // read or the field cannot take it.
    bool loadPictureFile(const QString &fileName);

protected:
    void buildEditInputs(FieldBuildContext &ctx) override;

private:
    QStringList allowedExtensions() const;

    TPictureBox *m_box = nullptr;
};

}
