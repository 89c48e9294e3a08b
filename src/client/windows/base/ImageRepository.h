#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QVector>

namespace tessaro {

// The shared image repository: every ImageIndex of the system (of a module record, a field
// record, a button) indexes one list of 32 x 32 icons; a 16 x 16 picture per index is made on
// first use (the 32-pixel icon scaled into a cleared 16-pixel picture) and kept for the life of
// the program. An index outside the list yields a null picture.
//
// The icons are our own, drawn in code: the indexes the windows name (OK, cancel, the message
// types, save, folder, calendar ...) get a glyph of their kind, every other index a numbered
// coloured tile, so every index draws something recognisable.
class TfrmBaseImage
{
public:
    // Number of entries of the list; valid indexes are 0 .. count() - 1.
    static constexpr int ImageCount = 400;

    // Glyphs of the named indexes.
    enum Glyph {
        Tile,       // numbered tile
        Check,      // OK / confirm
        Cross,      // cancel / error
        Info,       // information
        Question,   // question
        Save,
        Add,
        Delete,
        Edit,
        Print,
        Folder,
        Search,
        Refresh,
        Design,
        Calendar,
        Document,
        Close,
        ArrowUp,
        ArrowDown,
        Chart,
        Gear,
        Map,
        Export,
        Import,
        Audit,
        Person,
    };

    static TfrmBaseImage &instance();

    int count() const { return ImageCount; }
    bool isValidIndex(int index) const { return index >= 0 && index < ImageCount; }
    // ImageListBase32 entry; null for an index outside the list.
    QPixmap image32(int index);
    // The lazily made 16 x 16 picture of an index; null outside the list.
    QPixmap image16(int index);
    // Both sizes in one icon; a null icon outside the list.
    QIcon icon(int index);
    // The glyph drawn for an index.
    static Glyph glyphOf(int index);

private:
    TfrmBaseImage() = default;
    QPixmap draw(int index) const;

    QHash<int, QPixmap> m_images32;
    QHash<int, QPixmap> m_images16;
};

}
