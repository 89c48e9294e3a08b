#pragma once

#include <QString>
#include <QStringView>

namespace tessaro::sql {

// Helpers for composing condition texts on the client.
namespace ConditionText {

// Drops blanks and one leading "and" (texts are often composed as " and x=1").
QString trimmed(QStringView condition);

// Joins an existing condition X and a new one Y with "and". Both are trimmed (and lose a
// leading "and"); an empty Y leaves X; an empty X gives "(" + Y + ")"; otherwise each side is
// put in parentheses, "(X) and (Y)", so an "or" inside either side keeps its meaning.
QString join(QStringView existing, QStringView added);

}

}
