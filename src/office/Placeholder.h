#pragma once

#include <QString>

#include <optional>

namespace tessaro::office {

// A template cell "{n:Caption}suffix". The band number says where the value comes from:
//   0 the caption itself, translated          1 a master (document header) value
//   2 a detail value; its row is the band      3 a label value; the used rows form one block
//   4 a barcode of the value, laid over the cell's merged block
// Anything else (another digit, no colon, an empty caption, text before the brace) is plain text.
struct Placeholder
{
    int band = 0;
    QString caption;
    QString suffix;
    friend bool operator==(const Placeholder &, const Placeholder &) = default;
};

std::optional<Placeholder> parsePlaceholder(const QString &text);

}
